#pragma once

#include "engine/core/Routine.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class Time;

/// Runs the routines of one scene at the points of the frame they wait for.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : mTime(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the routine up to its first wait. `owner` may be null for scene-level work;
    /// owned routines stop with their component.
    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(RoutineHandle handle);
    void StopAllOwnedBy(const Component* owner);
    void StopAll();
    bool IsRunning(uint64_t id) const;
    size_t GetRunningCount() const;

    void ResumeFixedStep();
    /// After Update: next-frame, seconds, condition and operation waits.
    void ResumeFrame();
    void ResumeEndOfFrame();
    /// Resumes the routine (and what it waits on) until it ends, ignoring its waits.
    /// For building a scene in one go.
    void RunToEnd(RoutineHandle handle);

    double GetGameTime() const;
    double GetRealTime() const;
    int64_t GetFrame() const;

    /// Used by the nested-routine awaiter: starts `child` under the owner of `parentId`.
    uint64_t StartNested(Routine child, uint64_t parentId);

private:
    struct Entry {
        uint64_t id = 0;
        Routine::Handle handle;
        Component* owner = nullptr;
        bool running = false;
        bool stopRequested = false;
        bool ended = false;
    };

    void Resume(Entry& entry);
    /// `finished`: it returned, rather than being stopped.
    void End(Entry& entry, bool finished);
    bool IsReadyAfterUpdate(const Entry& entry) const;
    template <class Pred>
    void ResumeWhere(Pred ready);
    void Compact();

    const Time& mTime;
    std::vector<std::unique_ptr<Entry>> mEntries;
    std::unordered_map<uint64_t, Entry*> mById;
    uint64_t mNextId = 1;
    int mPassDepth = 0;
};

}  // namespace engine
