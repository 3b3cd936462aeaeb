#pragma once

#include "engine/audio/AudioDevice.h"
#include "engine/core/FrameSystem.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
}

namespace engine::audio {

class AudioListener;
class AudioMixer;
class AudioSink;
class AudioSource;
class ClipLoader;
class PeakLimiter;
class WavFileWriter;

/// The scene's audio service: keeps the playback of every AudioSource in step with real
/// time, owns the mixers, feeds the device, and mixes everything itself for a recording.
///
/// Time is the scene's unscaled time counted in output samples, so with a fixed frame
/// length the playback (and any recording) is the same on every run and every machine.
/// A sound started during a frame starts at that frame's time. The master bus limits the
/// mix to full scale, as the OpenAL device does with its own mix of the same sounds.
///
/// A sound whose clip is not loaded yet (AudioClip::CreateDeferred) has it loaded before it
/// is first heard: here and now by default, which holds up that frame but keeps runs with a
/// fixed frame length the same every time; or, with background loading, on the system's
/// loader thread while the sound waits silent (it counts as playing and starts from the
/// beginning once its clip is there).
class AudioSystem final : public FrameSystem {
public:
    static constexpr int kDefaultSampleRate = 48000;
    /// Seconds by which the mix reaches recordings and sinks after the playback it comes
    /// from: the master limiter looks that far ahead.
    static constexpr double kMixDelaySeconds = 0.001;

    /// Joins `scene` as a frame system and as its AudioSystem service; leaves both when
    /// destroyed, which must happen before the scene goes. Sources still playing then fall
    /// silent and keep their state. A null device means the null device.
    AudioSystem(Scene& scene, std::unique_ptr<AudioDevice> device,
                int outputSampleRate = kDefaultSampleRate);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Scene& GetScene() const { return *mScene; }
    AudioDevice& GetDevice() const { return *mDevice; }
    /// Frames per second of the engine's mix (recordings and sinks).
    int GetOutputSampleRate() const { return mSampleRate; }

    /// A new mixer with a "Master" group. Names should be unique; FindMixer finds the first.
    AudioMixer* CreateMixer(std::string name);
    AudioMixer* FindMixer(std::string_view name) const;
    std::vector<AudioMixer*> GetMixers() const;

    /// From now on, writes the mix to a 16-bit stereo WAV file at the output rate. False
    /// (logged) when the file cannot be written. Replaces an earlier recording.
    bool StartRecording(const std::filesystem::path& path);
    /// Finishes the file; also done on destruction.
    void StopRecording();
    /// Also gives the mix to `sink` (not owned; null removes it).
    void SetSink(AudioSink* sink) { mSink = sink; }

    /// Whether clips still to be loaded are loaded on the loader thread (for real-time play)
    /// rather than when a sound first needs them (the default, for repeatable runs).
    bool GetBackgroundLoading() const { return mBackgroundLoading; }
    void SetBackgroundLoading(bool background) { mBackgroundLoading = background; }
    /// With background loading, queues `clip` on the loader thread so that it is ready
    /// before a sound needs it; otherwise (and for a loaded clip) does nothing.
    void LoadInBackground(const std::shared_ptr<const AudioClip>& clip);

    /// Plays everything up to the scene's current real time with the state as it stands.
    /// Sources and mixers call it before each change, so that a change applies from now on.
    void CatchUp();
    /// Sounds playing or paused, one-shots included.
    size_t GetVoiceCount();

    void OnInput() override;
    void OnRender() override;

private:
    friend class AudioSource;
    friend class AudioListener;

    struct Listener {
        Vec3 position{0.0f};
        Quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct VoiceMix {
        float gain[2];
        float pitch;
    };

    uint64_t NewVoiceId() { return mNextVoiceId++; }
    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    void NoteEnded(uint64_t id, bool finished) { mEnded.push_back({id, finished}); }
    /// Marks the voices whose clips are loaded as ready to be heard, loading or queueing
    /// the clips of the others; drops those whose clips failed.
    void ResolveClips();
    ClipLoader& Loader();
    int64_t NowInSamples() const;
    Listener CurrentListener() const;
    VoiceMix ComputeMix(const AudioSource& source, float volumeScale,
                        const Listener& listener) const;
    void Advance(int64_t frames);
    void Mix(int64_t frames, const Listener& listener);
    void SubmitToDevice();

    Scene* mScene;
    std::unique_ptr<AudioDevice> mDevice;
    int mSampleRate;
    std::vector<std::unique_ptr<AudioMixer>> mMixers;
    std::vector<AudioSource*> mSources;  // those with voices
    std::vector<AudioListener*> mListeners;
    std::vector<VoiceEnd> mEnded;
    std::vector<float> mMixBuffer;
    std::unique_ptr<PeakLimiter> mLimiter;
    bool mBackgroundLoading = false;
    std::unique_ptr<ClipLoader> mLoader;
    std::unique_ptr<WavFileWriter> mRecorder;
    AudioSink* mSink = nullptr;
    int64_t mMixedUntil = 0;  // output samples
    uint64_t mNextVoiceId = 1;
};

}  // namespace engine::audio
