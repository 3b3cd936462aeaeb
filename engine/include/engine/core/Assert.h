#pragma once

#include <string_view>

namespace engine {

/// Called when an ENGINE_ASSERT fails. The default handler logs and aborts;
/// tests may install one that throws so a failed assertion becomes a test failure.
using AssertHandler = void (*)(std::string_view condition, std::string_view message,
                               std::string_view file, int line);

/// Replaces the handler; returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

[[noreturn]] void AssertFailed(std::string_view condition, std::string_view message,
                               std::string_view file, int line);

}  // namespace engine

/// Programmer errors only. Data, I/O and platform failures are logged and returned instead.
#define ENGINE_ASSERT(cond, message)                                      \
    do {                                                                  \
        if (!(cond)) {                                                    \
            ::engine::AssertFailed(#cond, (message), __FILE__, __LINE__); \
        }                                                                 \
    } while (false)
