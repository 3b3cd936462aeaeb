#pragma once

#include "engine/core/Routine.h"

namespace engine {

/// Progress of background work (a scene load, later a web request) that routines can await.
class AsyncOperation {
public:
    bool IsDone() const { return mDone; }
    /// 0..1; a scene load stops at 0.9 while activation is not allowed.
    float GetProgress() const { return mProgress; }
    /// When false, a finished scene load waits before its nodes join the scene.
    bool allowSceneActivation = true;

    void SetProgress(float progress) { mProgress = progress; }
    void MarkDone() {
        mProgress = 1.0f;
        mDone = true;
    }

    struct Awaiter {
        const AsyncOperation& operation;
        bool await_ready() const noexcept { return operation.IsDone(); }
        void await_suspend(Routine::Handle routine) const noexcept;
        void await_resume() const noexcept {}
    };
    /// `co_await *operation;` resumes after the Update of the frame in which it is done.
    Awaiter operator co_await() const { return Awaiter{*this}; }

private:
    float mProgress = 0.0f;
    bool mDone = false;
};

}  // namespace engine
