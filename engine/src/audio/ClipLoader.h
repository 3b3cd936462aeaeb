#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace engine::audio {

class AudioClip;

/// One background thread that loads deferred clips in turn, so that no frame waits while a
/// long one is made. The thread starts with the first clip queued.
class ClipLoader {
public:
    ClipLoader() = default;
    /// Lets the clip being made finish; those still queued stay unloaded (whoever needs
    /// one can still load it).
    ~ClipLoader();
    ClipLoader(const ClipLoader&) = delete;
    ClipLoader& operator=(const ClipLoader&) = delete;

    /// Queues a clip that is not loaded yet, once; `urgent` puts it first (a sound waits
    /// for it).
    void Queue(std::shared_ptr<const AudioClip> clip, bool urgent);

private:
    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::shared_ptr<const AudioClip>> mQueue;
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace engine::audio
