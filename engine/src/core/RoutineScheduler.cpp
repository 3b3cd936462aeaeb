/*
 * Owns the started routines and resumes each one when the wait in its promise is over. Start runs
 * a routine to its first wait; after that the fixed step, frame and end-of-frame passes pick up
 * those that are ready, while End wakes the routines waiting for another routine. Ended entries
 * leave mById at once but stay in mEntries until mPassDepth is back to zero, so loops by index
 * stay valid while routines start and stop one another.
 */
#include "engine/core/RoutineScheduler.h"

#include "engine/core/AsyncOperation.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"

#include <algorithm>

#include <stdexcept>

namespace engine {

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

// The routine runs to its first wait before this returns, so the handle may already name one that
// has ended. An invalid routine gives an empty handle.
RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine.IsValid()) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = mNextId++;
    entry->handle = routine.Release();
    entry->owner = owner;
    // Both fields must be set before Resume, because the awaiters read them at the first co_await.
    entry->handle.promise().scheduler = this;
    entry->handle.promise().id = entry->id;
    // The entry lives on the heap, so this pointer holds even when mEntries grows during Resume.
    Entry* raw = entry.get();
    mEntries.push_back(std::move(entry));
    mById[raw->id] = raw;
    RoutineHandle handle{raw->id, this};
    Resume(*raw);
    if (mPassDepth == 0) {
        Compact();
    }
    return handle;
}

// The child takes its parent's owner, so StopAllOwnedBy reaches both. A parent that is not listed
// gives a child without an owner.
uint64_t RoutineScheduler::StartNested(Routine child, uint64_t parentId) {
    auto parent = mById.find(parentId);
    Component* owner = parent != mById.end() ? parent->second->owner : nullptr;
    return Start(std::move(child), owner).id;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    auto it = mById.find(handle.id);
    if (it == mById.end()) {
        return;
    }
    Entry& entry = *it->second;
    if (entry.running) {
        // A routine stopping itself: it is torn down when it next suspends.
        entry.stopRequested = true;
        return;
    }
    End(entry, /*finished=*/false);
    if (mPassDepth == 0) {
        Compact();
    }
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
    // The raised depth makes Stop leave its Compact to this method, so no index shifts during the
    // loop.
    ++mPassDepth;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        Entry& entry = *mEntries[i];
        if (!entry.ended && entry.owner == owner) {
            Stop(RoutineHandle{entry.id, this});
        }
    }
    --mPassDepth;
    if (mPassDepth == 0) {
        Compact();
    }
}

void RoutineScheduler::StopAll() {
    ++mPassDepth;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        Entry& entry = *mEntries[i];
        if (!entry.ended) {
            // A running coroutine may not be destroyed, so it is only marked here and Resume ends
            // it once it suspends.
            if (entry.running) {
                entry.stopRequested = true;
            } else {
                End(entry, /*finished=*/false);
            }
        }
    }
    --mPassDepth;
    if (mPassDepth == 0) {
        Compact();
    }
}

bool RoutineScheduler::IsRunning(uint64_t id) const {
    return mById.contains(id);
}

size_t RoutineScheduler::GetRunningCount() const {
    return mById.size();
}

double RoutineScheduler::GetGameTime() const {
    return mTime.GetTime();
}

double RoutineScheduler::GetRealTime() const {
    return mTime.GetRealtimeSinceStartup();
}

int64_t RoutineScheduler::GetFrame() const {
    return mTime.GetFrameCount();
}

void RoutineScheduler::Resume(Entry& entry) {
    // Entries are only erased between passes; a resume counts as one so that a routine
    // stopping others cannot shift the list under a caller that is walking it.
    ++mPassDepth;
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    auto& promise = entry.handle.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& error) {
            log::Error("A routine ended with an exception: {}", error.what());
        } catch (...) {
            log::Error("A routine ended with an unknown exception");
        }
        promise.error = nullptr;
    }
    // Completion is tested first: a routine that asked for its own stop but still ran to its end
    // counts as finished, and its waiters resume at once.
    if (entry.handle.done()) {
        End(entry, /*finished=*/true);
    } else if (entry.stopRequested) {
        End(entry, /*finished=*/false);
    }
    // No Compact here, since callers may still hold the entry; they do it when their own pass is
    // over.
    --mPassDepth;
}

void RoutineScheduler::End(Entry& entry, bool finished) {
    if (entry.ended) {
        return;
    }
    // Set before the frame is destroyed, so that a destructor in it that stops this routine again
    // returns early.
    entry.ended = true;
    entry.handle.destroy();
    entry.handle = {};
    // The id goes before the waiters resume, so IsRunning is already false for them.
    mById.erase(entry.id);
    for (size_t i = 0; i < mEntries.size(); ++i) {
        Entry& waiter = *mEntries[i];
        // A running waiter cannot be resumed. A parent still inside StartNested is such a case,
        // and it learns of the child's end through IsRunning instead.
        if (waiter.ended || waiter.running) {
            continue;
        }
        auto& wait = waiter.handle.promise().wait;
        if (wait.kind != WaitKind::Routine || wait.routine != entry.id) {
            continue;
        }
        if (finished) {
            Resume(waiter);
        } else {
            // A stopped child lets its waiter go on next frame rather than inside the
            // stop (which may be a deactivation in progress), and rather than never.
            wait = WaitRequest::ForFrameAfter(GetFrame());
        }
    }
}

bool RoutineScheduler::IsReadyAfterUpdate(const Entry& entry) const {
    const WaitRequest& wait = entry.handle.promise().wait;
    switch (wait.kind) {
        case WaitKind::None:
            return true;
        case WaitKind::NextFrame:
            // A wait with frame 10 is ready in frame 11, not in a later pass of frame 10.
            return GetFrame() > wait.frame;
        case WaitKind::GameSeconds:
            return GetGameTime() >= wait.until;
        case WaitKind::RealSeconds:
            return GetRealTime() >= wait.until;
        case WaitKind::Condition:
            return wait.condition();
        case WaitKind::Operation:
            return wait.operation == nullptr || wait.operation->IsDone();
        // These three are never ready here: the first two have passes of their own, and End deals
        // with the third.
        case WaitKind::FixedStep:
        case WaitKind::EndOfFrame:
        case WaitKind::Routine:
            return false;
    }
    return false;
}

template <class Pred>
void RoutineScheduler::ResumeWhere(Pred ready) {
    ++mPassDepth;
    // Routines started during the pass ran up to their first wait already; they are
    // looked at from the next pass on.
    const size_t count = mEntries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& entry = *mEntries[i];
        if (!entry.ended && !entry.running && ready(entry)) {
            Resume(entry);
        }
    }
    --mPassDepth;
    if (mPassDepth == 0) {
        Compact();
    }
}

void RoutineScheduler::ResumeFixedStep() {
    ResumeWhere(
        [](const Entry& entry) { return entry.handle.promise().wait.kind == WaitKind::FixedStep; });
}

void RoutineScheduler::ResumeFrame() {
    ResumeWhere([this](const Entry& entry) { return IsReadyAfterUpdate(entry); });
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeWhere([](const Entry& entry) {
        return entry.handle.promise().wait.kind == WaitKind::EndOfFrame;
    });
}

// Resumes without asking whether a wait is over, so frame and time waits are cut short. If A waits
// for B and B for C, C is resumed; when C finishes, End resumes B, and B's finish resumes A.
void RoutineScheduler::RunToEnd(RoutineHandle handle) {
    while (IsRunning(handle.id)) {
        // Resume the innermost routine of the chain of nested waits.
        Entry* entry = mById.at(handle.id);
        while (entry->handle.promise().wait.kind == WaitKind::Routine &&
               mById.contains(entry->handle.promise().wait.routine)) {
            entry = mById.at(entry->handle.promise().wait.routine);
        }
        if (entry->running) {
            break;  // called from inside the routine itself
        }
        Resume(*entry);
    }
    if (mPassDepth == 0) {
        Compact();
    }
}

// Frees ended entries and shifts the rest, so it may only run at mPassDepth zero, as every caller
// checks.
void RoutineScheduler::Compact() {
    std::erase_if(mEntries, [](const std::unique_ptr<Entry>& entry) { return entry->ended; });
}

}  // namespace engine
