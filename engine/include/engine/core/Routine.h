#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class AsyncOperation;
class RoutineScheduler;

/// What a suspended routine is waiting for.
enum class WaitKind : uint8_t {
    None,
    NextFrame,    ///< resumes after Update of a later frame
    GameSeconds,  ///< scaled time; never ends while the time scale is 0
    RealSeconds,  ///< wall-clock time; ends at time scale 0 too
    FixedStep,    ///< resumes after the next physics step
    EndOfFrame,   ///< resumes after the frame is rendered
    Condition,    ///< resumes after Update once the predicate holds
    Operation,    ///< resumes after Update once the operation is done
    Routine,      ///< resumes as soon as another routine ends
};

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double until = 0.0;
    int64_t frame = 0;
    std::function<bool()> condition;
    const AsyncOperation* operation = nullptr;
    uint64_t routine = 0;

    static WaitRequest ForFrameAfter(int64_t frame) {
        WaitRequest wait;
        wait.kind = WaitKind::NextFrame;
        wait.frame = frame;
        return wait;
    }
    static WaitRequest ForTime(WaitKind kind, double until) {
        WaitRequest wait;
        wait.kind = kind;
        wait.until = until;
        return wait;
    }
    static WaitRequest ForRoutine(uint64_t routine) {
        WaitRequest wait;
        wait.kind = WaitKind::Routine;
        wait.routine = routine;
        return wait;
    }
    static WaitRequest Of(WaitKind kind) {
        WaitRequest wait;
        wait.kind = kind;
        return wait;
    }
};

/// A resumable routine: a coroutine that ends each step by awaiting one of the waits below.
/// Started with Component::StartRoutine, it runs at once up to its first wait.
class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint64_t id = 0;
        WaitRequest wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : mHandle(handle) {}
    Routine(Routine&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool IsValid() const { return static_cast<bool>(mHandle); }
    /// Hands the coroutine over to a scheduler.
    Handle Release() { return std::exchange(mHandle, {}); }

    struct NestedAwaiter;
    /// `co_await Child();` starts the child under the same owner and waits until it ends.
    NestedAwaiter operator co_await() &&;

private:
    Handle mHandle;
};

struct Routine::NestedAwaiter {
    Routine child;
    uint64_t childId = 0;
    bool await_ready() const noexcept { return !child.IsValid(); }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
};

inline Routine::NestedAwaiter Routine::operator co_await() && {
    return NestedAwaiter{std::move(*this)};
}

/// Identifies a started routine, for stopping it or waiting on it.
struct RoutineHandle {
    uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;

    bool IsValid() const { return id != 0; }

    struct Awaiter {
        uint64_t id;
        RoutineScheduler* scheduler;
        bool await_ready() const noexcept;
        void await_suspend(Routine::Handle waiting) const noexcept;
        void await_resume() const noexcept {}
    };
    /// `co_await handle;` waits until that routine has ended (at once if it already has).
    Awaiter operator co_await() const { return Awaiter{id, scheduler}; }
};

/// Waits until Update of the next frame has run.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits for an amount of game (scaled) time.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits for an amount of real time; unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return seconds <= 0.0f; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits for the next physics step (resumed right after it and its contact callbacks).
struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits until the current frame has been rendered.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits until the predicate is true; checked at once and then after every Update.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}
};

}  // namespace engine
