/*
 * Passes failed assertions to one replaceable handler, which by default prints to standard error,
 * and then ends the program.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

void DefaultHandler(std::string_view condition, std::string_view message, std::string_view file,
                    int line) {
    // A string view need not end in a null character, so each is printed with an explicit length.
    std::fprintf(stderr, "%.*s:%d: assertion failed: %.*s (%.*s)\n", static_cast<int>(file.size()),
                 file.data(), line, static_cast<int>(condition.size()), condition.data(),
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

AssertHandler gHandler = &DefaultHandler;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = gHandler;
    // Null restores the default, so AssertFailed can call the handler without a check.
    gHandler = handler != nullptr ? handler : &DefaultHandler;
    return previous;
}

void AssertFailed(std::string_view condition, std::string_view message, std::string_view file,
                  int line) {
    gHandler(condition, message, file, line);
    // A handler that returns (rather than throwing) still must not let the caller go on.
    std::abort();
}

}  // namespace engine
