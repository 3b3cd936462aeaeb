#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace openmoto {

/// Why a link was refused, or empty when it may be opened. Only absolute `http`, `https`
/// and `mailto` addresses in plain printable ASCII pass (anything else must be
/// percent-encoded); `http(s)` needs a host name or address, `mailto` an address with '@'.
std::string CheckUrl(std::string_view url);

/// The one way the game opens links. In System mode an accepted link goes to the desktop's
/// opener (`xdg-open`), started directly with the link as its only argument (no shell).
/// In Record mode (headless runs, tests) accepted links are only remembered. A refused
/// link is logged and opens nothing in either mode.
class UrlOpener {
public:
    enum class Mode { System, Record };

    explicit UrlOpener(Mode mode);
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    /// True when the link was accepted (and, in System mode, the opener started).
    bool OpenUrl(std::string_view url);

    /// Waits until every opener started so far has exited (tests, shutdown).
    void WaitForOpeners();

    Mode GetMode() const { return mMode; }
    /// Links accepted so far in Record mode, oldest first.
    const std::vector<std::string>& GetRecordedUrls() const { return mRecorded; }
    /// Links refused so far (both modes).
    int GetRefusedCount() const { return mRefused; }

private:
    void ReapFinished();

    Mode mMode;
    std::vector<std::string> mRecorded;
    std::vector<pid_t> mChildren;
    int mRefused = 0;
};

}  // namespace openmoto
