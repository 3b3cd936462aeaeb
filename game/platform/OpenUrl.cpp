/*
 * Checks a link piece by piece and, once it passes, hands it to a desktop opener process or
 * records it. CheckUrl screens the raw bytes first, then splits off the scheme and sends the
 * remainder to the mail check or to the authority and tail checks. Each check returns an empty
 * string for success or a predicate such as "has no host", which the refusal log line completes
 * after the word "it". In System mode the started process ids are kept in a list, and later calls
 * collect the exit status of those that have ended.
 */
#include "game/platform/OpenUrl.h"

#include "engine/log/Log.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It is passed to the spawn call so that the opener
// inherits the game's environment.
extern char** environ;

namespace openmoto {
namespace {

// Counted in bytes. The refusal text in CheckUrl spells the number out, so the two must change
// together.
constexpr size_t kMaxUrlLength = 2048;

// Plain ASCII ranges keep the answer independent of the locale, and a negative char simply fails
// them.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

/// The characters of a path, query or fragment, with %XX escapes checked.
std::string CheckTail(std::string_view tail, std::string_view extra) {
    // A '#' may appear once, as the start of the fragment; '?' may repeat, since it is also
    // allowed inside a query or fragment.
    bool inFragment = false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        if (c == '%') {
            // Both digits must lie inside the text: in "%4" i + 2 is 2, equal to the size, so it
            // is refused before tail[i + 2] is read.
            if (i + 2 >= tail.size() || !IsHex(tail[i + 1]) || !IsHex(tail[i + 2])) {
                return "has a '%' without two hexadecimal digits";
            }
            i += 2;
            continue;
        }
        if (c == '#') {
            if (inFragment) {
                return "has a second '#'";
            }
            inFragment = true;
            continue;
        }
        if (IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?' ||
            extra.find(c) != std::string_view::npos) {
            continue;
        }
        return std::string("has the character '") + c + "', which must be percent-encoded";
    }
    return {};
}

std::string CheckDnsName(std::string_view host) {
    if (host.empty()) {
        return "has no host";
    }
    if (host.size() > 253) {
        return "has a host name longer than 253 characters";
    }
    size_t start = 0;
    // The <= lets a final dot count: for "a." start becomes 2, equal to the size, and the empty
    // label found there refuses the name. Without a final dot, start ends at size + 1 and the loop
    // stops.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos) {
            end = host.size();
        }
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63) {
            return "has an empty or overlong part in its host name";
        }
        if (label.front() == '-' || label.back() == '-') {
            return "has a host name part that starts or ends with '-'";
        }
        for (char c : label) {
            if (!IsAlpha(c) && !IsDigit(c) && c != '-') {
                return std::string("has the character '") + c + "' in its host name";
            }
        }
        start = end + 1;
    }
    return {};
}

std::string CheckAuthority(std::string_view authority) {
    if (authority.empty()) {
        return "has no host";
    }
    if (authority.find('@') != std::string_view::npos) {
        // user@host links mostly serve to disguise the real host.
        return "carries user information before the host";
    }
    // An empty port from here on means that no port was given, because a colon with nothing after
    // it returns early in both branches.
    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        // At least two characters must stand between the brackets, as in "[::]", where close is 3.
        if (close == std::string_view::npos || close < 3) {
            return "has a malformed IPv6 host";
        }
        for (char c : authority.substr(1, close - 1)) {
            if (!IsHex(c) && c != ':' && c != '.') {
                return "has a malformed IPv6 host";
            }
        }
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return "has a malformed IPv6 host";
            }
            port = rest.substr(1);
            if (port.empty()) {
                return "has an empty port";
            }
        }
    } else {
        // The first colon ends the host, so an IPv6 address without brackets such as "::1" leaves
        // an empty host and is refused.
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return "has an empty port";
            }
        }
        if (std::string reason = CheckDnsName(host); !reason.empty()) {
            return reason;
        }
    }
    if (!port.empty()) {
        // At most five digits keeps the value at 99999 or less, so std::stoi can neither throw nor
        // overflow before the range check.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit)) {
            return "has a port that is not a number";
        }
        const int value = std::stoi(std::string(port));
        if (value < 1 || value > 65535) {
            return "has a port outside 1-65535";
        }
    }
    return {};
}

std::string CheckMailto(std::string_view rest) {
    const size_t query = rest.find('?');
    const std::string_view address = rest.substr(0, query);
    // The search for '@' comes first because front() and back() need a non-empty address;
    // "?subject=x" stops there.
    if (address.find('@') == std::string_view::npos || address.front() == '@' ||
        address.back() == '@') {
        return "is a mail link without an address";
    }
    for (size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (c == '%') {
            if (i + 2 >= address.size() || !IsHex(address[i + 1]) || !IsHex(address[i + 2])) {
                return "has a '%' without two hexadecimal digits";
            }
            i += 2;
        } else if (!IsUnreserved(c) && !IsSubDelim(c) && c != '@') {
            return std::string("has the character '") + c + "' in its mail address";
        }
    }
    if (query != std::string_view::npos) {
        std::string_view fields = rest.substr(query + 1);
        // CheckTail would accept one '#', so it has to be ruled out before the call.
        if (fields.find('#') != std::string_view::npos) {
            return "has a fragment, which mail links do not take";
        }
        return CheckTail(fields, "");
    }
    return {};
}

/// The link as it may appear in a log line: printable ASCII only, and not too long.
std::string ForLog(std::string_view url) {
    std::string out;
    // Unsigned bytes make values from 0x80 up compare as large and keep both digit indexes within
    // 0 to 15; 0x1b becomes "\x1b".
    for (unsigned char c : url.substr(0, 160)) {
        if (c < 0x20 || c >= 0x7f) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (url.size() > 160) {
        out += "...";
    }
    return out;
}

}  // namespace

std::string CheckUrl(std::string_view url) {
    if (url.empty()) {
        return "is empty";
    }
    if (url.size() > kMaxUrlLength) {
        return "is longer than 2048 characters";
    }
    // Past this loop only bytes 0x21 to 0x7e remain, so the later checks can quote an offending
    // character in their reason as it is.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) {
            return "holds a control character";
        }
        if (c >= 0x80) {
            return "holds characters outside plain ASCII, which must be percent-encoded";
        }
        if (c == ' ') {
            return "holds a space";
        }
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return "has no scheme";
    }
    // Lowercased in a copy, so "HTTPS:" matches while the link itself keeps its spelling.
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return "has no scheme";
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "mailto") {
        if (rest.empty()) {
            return "is a mail link without an address";
        }
        return CheckMailto(rest);
    }
    if (scheme != "http" && scheme != "https") {
        return "uses the scheme \"" + scheme + "\"; only http, https and mailto are opened";
    }
    if (rest.substr(0, 2) != "//") {
        return "has no '//' after its scheme";
    }
    const std::string_view afterSlashes = rest.substr(2);
    // The delimiter stays with the tail: "example.com:8080/a?b" splits at 16 into
    // "example.com:8080" and "/a?b".
    const size_t authorityEnd = afterSlashes.find_first_of("/?#");
    const std::string_view authority = afterSlashes.substr(0, authorityEnd);
    if (std::string reason = CheckAuthority(authority); !reason.empty()) {
        return reason;
    }
    if (authorityEnd == std::string_view::npos) {
        return {};
    }
    return CheckTail(afterSlashes.substr(authorityEnd), "");
}

UrlOpener::UrlOpener(Mode mode) : mMode(mode) {}

// Does not block: an opener still running is left to carry on. Call WaitForOpeners first when all
// must have exited.
UrlOpener::~UrlOpener() {
    ReapFinished();
}

bool UrlOpener::OpenUrl(std::string_view url) {
    // Collecting here keeps ended openers from piling up as zombies over a long session.
    ReapFinished();
    if (std::string reason = CheckUrl(url); !reason.empty()) {
        ++mRefused;
        engine::log::Warning("Refused to open the link \"{}\": it {}", ForLog(url), reason);
        return false;
    }
    if (mMode == Mode::Record) {
        mRecorded.emplace_back(url);
        engine::log::Info("Link to open (recorded, not opened): {}", url);
        return true;
    }

    // The link is the opener's only argument and no shell sees it, so nothing in it is
    // interpreted on the way.
    std::string program = "xdg-open";
    // argv needs writable, null-terminated strings that live until the spawn call returns.
    // CheckUrl has refused NUL bytes, so the link arrives whole, and it starts with its scheme, so
    // it cannot be taken for an option.
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Gives the opener an empty standard input, so it does not read from the game's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number itself, which is why errno is not
    // used below. Success means only that the process started; its exit status is not examined.
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        engine::log::Error("Could not start xdg-open to open {}: {}", url, std::strerror(error));
        return false;
    }
    mChildren.push_back(pid);
    engine::log::Info("Opening {}", url);
    return true;
}

void UrlOpener::WaitForOpeners() {
    for (pid_t pid : mChildren) {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated; another error, such as the
        // child already being collected, ends it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    mChildren.clear();
}

void UrlOpener::ReapFinished() {
    // waitpid with WNOHANG returns 0 for a running child, which stays listed. ECHILD means there
    // is no such child left to wait for, so its entry is dropped too instead of staying for good.
    std::erase_if(mChildren, [](pid_t pid) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

}  // namespace openmoto
