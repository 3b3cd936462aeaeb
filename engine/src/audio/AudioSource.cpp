/*
 * Plays clips for a node by keeping a list of voices: at most one main voice started by Play, and
 * any number of one-shots that overlap it. The source is registered with the audio system only
 * while it has voices, and the system moves, mixes and ends them. Methods that read or change
 * playback call CatchUp first, so that elapsed time is played with the old settings.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"

#include <algorithm>

#include <cmath>

namespace engine::audio {

namespace {

// NaN and infinities get the fallback, because std::clamp would pass NaN on into the mix.
float Clamped(float value, float low, float high, float ifNotFinite) {
    return std::isfinite(value) ? std::clamp(value, low, high) : ifNotFinite;
}

}  // namespace

// Copies the settings only. Voices and the link to the system stay behind, so the copy starts out
// silent.
AudioSource::AudioSource(const AudioSource& other)
    : Copyable<AudioSource>(other),
      mClip(other.mClip),
      mVolume(other.mVolume),
      mPitch(other.mPitch),
      mLoop(other.mLoop),
      mMute(other.mMute),
      mPlayOnAwake(other.mPlayOnAwake),
      mSpatialBlend(other.mSpatialBlend),
      mMinDistance(other.mMinDistance),
      mMaxDistance(other.mMaxDistance),
      mRolloff(other.mRolloff),
      mOutput(other.mOutput) {}

AudioSource::~AudioSource() {
    // OnDisable has normally stopped everything; the node may be half gone by now, so no
    // catching up here.
    StopVoices(true);
}

// Catching up can end voices and detach this source, so mSystem and pointers into mVoices must be
// read again afterwards.
void AudioSource::CatchUp() const {
    if (mSystem != nullptr) {
        mSystem->CatchUp();
    }
}

AudioSystem* AudioSource::Attach() {
    if (mSystem == nullptr) {
        if (AudioSystem* system = GetScene().GetService<AudioSystem>()) {
            // Runs before the source joins, so that a new voice is not moved through time that
            // passed before it started.
            system->CatchUp();
            system->AddSource(*this);
        }
    }
    return mSystem;
}

// Play removes the previous main voice before it adds one, so the first match is the only one. The
// pointer holds until mVoices changes.
AudioSource::Voice* AudioSource::MainVoice() {
    for (Voice& v : mVoices) {
        if (!v.oneShot) {
            return &v;
        }
    }
    return nullptr;
}

const AudioSource::Voice* AudioSource::MainVoice() const {
    return const_cast<AudioSource*>(this)->MainVoice();
}

void AudioSource::StopVoices(bool oneShotsToo) {
    std::erase_if(mVoices, [&](const Voice& v) {
        const bool stop = oneShotsToo || !v.oneShot;
        if (stop && mSystem != nullptr) {
            // False marks a sound that was cut off; the system passes true when a sound runs out.
            mSystem->NoteEnded(v.id, false);
        }
        return stop;
    });
    if (mVoices.empty() && mSystem != nullptr) {
        mSystem->RemoveSource(*this);
    }
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Setting the same clip again must not interrupt it. A different clip stops the main voice but
    // lets one-shots ring out.
    if (clip == mClip) {
        return;
    }
    CatchUp();
    StopVoices(false);
    mClip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    CatchUp();
    mVolume = Clamped(volume, 0.0f, 1.0f, 0.0f);
}

void AudioSource::SetPitch(float pitch) {
    CatchUp();
    mPitch = Clamped(pitch, 0.0f, kMaxPitch, 1.0f);
}

void AudioSource::SetLoop(bool loop) {
    CatchUp();
    mLoop = loop;
}

void AudioSource::SetMute(bool mute) {
    CatchUp();
    mMute = mute;
}

void AudioSource::SetSpatialBlend(float blend) {
    CatchUp();
    mSpatialBlend = Clamped(blend, 0.0f, 1.0f, 0.0f);
}

void AudioSource::SetMinDistance(float metres) {
    CatchUp();
    mMinDistance = Clamped(metres, 0.0f, 1e6f, 1.0f);
    // Keeps the maximum from falling below the minimum: a minimum of 600 lifts a maximum of 500 to
    // 600.
    mMaxDistance = std::max(mMaxDistance, mMinDistance);
}

void AudioSource::SetMaxDistance(float metres) {
    CatchUp();
    mMaxDistance = Clamped(metres, mMinDistance, 1e6f, 500.0f);
}

void AudioSource::SetRolloffMode(RolloffMode mode) {
    CatchUp();
    mRolloff = mode;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    CatchUp();
    mOutput = group;
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        log::Warning("Audio source on '{}' is disabled and cannot play", GetNode().GetName());
        return;
    }
    if (mClip == nullptr) {
        return;
    }
    AudioSystem* system = Attach();
    CatchUp();
    // Play always restarts the clip. This call may detach the source, which is why the system is
    // held in a local variable.
    StopVoices(false);
    Voice voice;
    voice.id = system != nullptr ? system->NewVoiceId() : 0;
    voice.clip = mClip;
    mVoices.push_back(std::move(voice));
    if (system != nullptr && mSystem == nullptr) {
        system->AddSource(*this);  // StopVoices let go of the system when nothing was left
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!IsActiveAndEnabled()) {
        log::Warning("Audio source on '{}' is disabled and cannot play", GetNode().GetName());
        return;
    }
    if (clip == nullptr) {
        return;
    }
    AudioSystem* system = Attach();
    CatchUp();
    Voice voice;
    voice.id = system != nullptr ? system->NewVoiceId() : 0;
    voice.clip = std::move(clip);
    voice.oneShot = true;
    // A one-shot may be boosted up to 16 times; the source volume is multiplied in at mixing time.
    voice.volumeScale = Clamped(volumeScale, 0.0f, 16.0f, 0.0f);
    mVoices.push_back(std::move(voice));
}

void AudioSource::Stop() {
    CatchUp();
    StopVoices(true);
}

void AudioSource::Pause() {
    CatchUp();
    // Paused voices stay in the list, so the source stays registered and they resume where they
    // stopped.
    for (Voice& v : mVoices) {
        v.paused = true;
    }
}

void AudioSource::UnPause() {
    CatchUp();
    for (Voice& v : mVoices) {
        v.paused = false;
    }
}

bool AudioSource::IsPlaying() const {
    CatchUp();
    return std::any_of(mVoices.begin(), mVoices.end(), [](const Voice& v) { return !v.paused; });
}

bool AudioSource::IsPaused() const {
    CatchUp();
    // all_of is true for an empty list, so a source without voices has to be ruled out first.
    return !mVoices.empty() &&
           std::all_of(mVoices.begin(), mVoices.end(), [](const Voice& v) { return v.paused; });
}

float AudioSource::GetTime() const {
    CatchUp();
    const Voice* main = MainVoice();
    if (main == nullptr) {
        return 0.0f;
    }
    // Position counts clip frames: 22050 frames at 44100 Hz are 0.5 seconds.
    return static_cast<float>(main->position / main->clip->GetSampleRate());
}

void AudioSource::SetTime(float seconds) {
    CatchUp();
    Voice* main = MainVoice();
    if (main == nullptr || !std::isfinite(seconds)) {
        return;
    }
    const double frames = static_cast<double>(main->clip->GetFrameCount());
    // The last frame is the furthest target, 999 for a clip of 1000 frames. The inner max keeps
    // the upper bound from going below 0 for an empty clip.
    main->position = std::clamp(static_cast<double>(seconds) * main->clip->GetSampleRate(), 0.0,
                                std::max(0.0, frames - 1.0));
    // A jump is a new sound for the device, which cannot seek a sound it already plays.
    if (mSystem != nullptr) {
        mSystem->NoteEnded(main->id, false);
        main->id = mSystem->NewVoiceId();
    }
    // A fresh voice starts at its full gain instead of gliding from the level before the jump.
    main->fresh = true;
}

void AudioSource::OnEnable() {
    if (mPlayOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine::audio
