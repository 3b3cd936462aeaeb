/*
 * Lets a coroutine pause by leaving a WaitRequest in its own promise, which RoutineScheduler reads
 * later to choose when to resume it. Routine owns the coroutine frame until the scheduler takes it
 * over. Time and frame waits are worked out from the scheduler's clock at the moment of
 * suspending, so the promise must already know its scheduler.
 */
#include "engine/core/Routine.h"

#include "engine/core/AsyncOperation.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (mHandle) {
            mHandle.destroy();
        }
        // Emptying the source keeps its destructor from destroying the same frame again.
        mHandle = std::exchange(other.mHandle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (mHandle) {
        mHandle.destroy();
    }
}

// Starting the child runs it up to its first wait, so it may already be over here; only a child
// still running makes the parent suspend.
bool Routine::NestedAwaiter::await_suspend(Handle parent) {
    RoutineScheduler* scheduler = parent.promise().scheduler;
    childId = scheduler->StartNested(std::move(child), parent.promise().id);
    if (!scheduler->IsRunning(childId)) {
        return false;  // the child ended without waiting: carry on at once
    }
    parent.promise().wait = WaitRequest::ForRoutine(childId);
    return true;
}

bool RoutineHandle::Awaiter::await_ready() const noexcept {
    return scheduler == nullptr || !scheduler->IsRunning(id);
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle waiting) const noexcept {
    waiting.promise().wait = WaitRequest::ForRoutine(id);
}

void NextFrame::await_suspend(Routine::Handle routine) const noexcept {
    auto& promise = routine.promise();
    promise.wait = WaitRequest::ForFrameAfter(promise.scheduler->GetFrame());
}

void WaitForSeconds::await_suspend(Routine::Handle routine) const noexcept {
    auto& promise = routine.promise();
    // The end is fixed on suspending: at game time 5.0, a wait of 2 seconds passes 7.0.
    promise.wait =
        WaitRequest::ForTime(WaitKind::GameSeconds, promise.scheduler->GetGameTime() + seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle routine) const noexcept {
    auto& promise = routine.promise();
    promise.wait =
        WaitRequest::ForTime(WaitKind::RealSeconds, promise.scheduler->GetRealTime() + seconds);
}

void WaitForFixedUpdate::await_suspend(Routine::Handle routine) const noexcept {
    routine.promise().wait = WaitRequest::Of(WaitKind::FixedStep);
}

void WaitForEndOfFrame::await_suspend(Routine::Handle routine) const noexcept {
    routine.promise().wait = WaitRequest::Of(WaitKind::EndOfFrame);
}

void WaitUntil::await_suspend(Routine::Handle routine) {
    auto& wait = routine.promise().wait;
    wait = WaitRequest::Of(WaitKind::Condition);
    wait.condition = condition;
}

void AsyncOperation::Awaiter::await_suspend(Routine::Handle routine) const noexcept {
    auto& wait = routine.promise().wait;
    wait = WaitRequest::Of(WaitKind::Operation);
    // Only the address is stored, so the operation must outlive the wait.
    wait.operation = &operation;
}

}  // namespace engine
