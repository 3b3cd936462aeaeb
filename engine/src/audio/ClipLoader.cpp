/*
 * Hands clips to one worker thread through a mutex-guarded queue. Queue picks the place in line,
 * Run takes from the front and loads with the lock released, so callers can queue more meanwhile,
 * and the destructor raises the stop flag before it joins.
 */
#include "ClipLoader.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>

namespace engine::audio {

ClipLoader::~ClipLoader() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        mQueue.clear();
    }
    mWake.notify_all();
    if (mThread.joinable()) {
        mThread.join();
    }
}

void ClipLoader::Queue(std::shared_ptr<const AudioClip> clip, bool urgent) {
    if (clip == nullptr || clip->GetLoadState() != AudioClip::LoadState::Unloaded) {
        return;
    }
    {
        std::lock_guard lock(mMutex);
        const auto queued = std::find(mQueue.begin(), mQueue.end(), clip);
        if (queued != mQueue.end()) {
            // A clip already waiting keeps its place unless the new request is urgent; then it is
            // taken out and put back at the front.
            if (!urgent) {
                return;
            }
            mQueue.erase(queued);
        }
        if (urgent) {
            mQueue.push_front(std::move(clip));
        } else {
            mQueue.push_back(std::move(clip));
        }
        if (!mThread.joinable()) {
            mThread = std::thread([this] { Run(); });
        }
    }
    mWake.notify_one();
}

void ClipLoader::Run() {
    for (;;) {
        std::shared_ptr<const AudioClip> clip;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
            if (mStopping) {
                return;
            }
            clip = std::move(mQueue.front());
            mQueue.pop_front();
        }
        clip->LoadAudioData();
    }
}

}  // namespace engine::audio
