#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

class AudioClip;
class AudioMixerGroup;
class AudioSystem;

/// Plays clips from its node: one main sound (Play) and any number of overlapping one-shots.
/// A 3D source follows its node's world position. Playback runs in real time through the
/// scene's AudioSystem service; without one, sources keep their state but time stands still.
/// A clip still to be loaded is loaded by the AudioSystem and heard from its start once it is.
class AudioSource : public Copyable<AudioSource> {
public:
    enum class RolloffMode { Logarithmic, Linear };

    static constexpr float kMaxPitch = 3.0f;

    AudioSource() = default;
    /// Copies the settings, not the playback: a copy starts silent.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const std::shared_ptr<const AudioClip>& GetClip() const { return mClip; }
    /// Changing the clip stops the main sound (one-shots go on).
    void SetClip(std::shared_ptr<const AudioClip> clip);
    /// Linear, 0..1 (clamped).
    float GetVolume() const { return mVolume; }
    void SetVolume(float volume);
    /// Playback-rate factor, 0..kMaxPitch (clamped; there is no reverse playback).
    float GetPitch() const { return mPitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return mLoop; }
    void SetLoop(bool loop);
    /// A muted source keeps playing silently.
    bool GetMute() const { return mMute; }
    void SetMute(bool mute);
    /// Play when the component is enabled. Default false.
    bool GetPlayOnAwake() const { return mPlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { mPlayOnAwake = playOnAwake; }
    /// 0 = 2D (no distance or direction), 1 = fully 3D; values between blend the two.
    float GetSpatialBlend() const { return mSpatialBlend; }
    void SetSpatialBlend(float blend);
    /// Metres: full volume within MinDistance (default 1); the fall-off stops at MaxDistance
    /// (default 500).
    float GetMinDistance() const { return mMinDistance; }
    void SetMinDistance(float metres);
    float GetMaxDistance() const { return mMaxDistance; }
    void SetMaxDistance(float metres);
    RolloffMode GetRolloffMode() const { return mRolloff; }
    void SetRolloffMode(RolloffMode mode);
    /// The mixer group this source plays into; null = straight to the listener. The group
    /// must belong to this scene's AudioSystem.
    AudioMixerGroup* GetOutputAudioMixerGroup() const { return mOutput; }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

    /// Starts the clip from the beginning, replacing the main sound. Ignored (warning) on a
    /// disabled or inactive source; does nothing without a clip.
    void Play();
    /// Plays `clip` once over whatever else plays, at Volume * volumeScale, without looping.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
    /// Stops the main sound and the one-shots.
    void Stop();
    /// Holds everything playing; UnPause goes on from the same point.
    void Pause();
    void UnPause();
    /// True while the main sound or a one-shot is playing and not paused.
    bool IsPlaying() const;
    bool IsPaused() const;
    /// Seconds into the clip of the main sound; 0 when it is not playing.
    float GetTime() const;
    /// Moves the main sound (playing or paused) to `seconds` into its clip, clamped.
    void SetTime(float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;

    struct Voice {
        uint64_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;  // clip frames
        float volumeScale = 1.0f;
        bool oneShot = false;
        bool paused = false;
        bool fresh = true;   // not yet mixed: starts at its gain without a ramp
        bool ready = false;  // its clip is loaded; until then it waits at its start
        float lastGain[2] = {0.0f, 0.0f};
    };

    /// Brings the system's playback up to now before the state changes.
    void CatchUp() const;
    AudioSystem* Attach();
    Voice* MainVoice();
    const Voice* MainVoice() const;
    void StopVoices(bool oneShotsToo);

    std::shared_ptr<const AudioClip> mClip;
    float mVolume = 1.0f;
    float mPitch = 1.0f;
    bool mLoop = false;
    bool mMute = false;
    bool mPlayOnAwake = false;
    float mSpatialBlend = 0.0f;
    float mMinDistance = 1.0f;
    float mMaxDistance = 500.0f;
    RolloffMode mRolloff = RolloffMode::Logarithmic;
    AudioMixerGroup* mOutput = nullptr;

    std::vector<Voice> mVoices;
    AudioSystem* mSystem = nullptr;  // set while it has voices; cleared by the system's end
};

}  // namespace engine::audio
