/*
 * Keeps playback in step with the scene clock. CatchUp measures the output frames that have
 * passed, and Advance moves the voices by that many, after mixing the same stretch in software if
 * a recorder or sink wants it. Once per render, SubmitToDevice hands the state of the ready voices
 * and the list of ended ones to the device. Sources and mixers call CatchUp before a change, so
 * each interval is played with the settings that held during it.
 */
#include "engine/audio/AudioSystem.h"

#include "ClipLoader.h"
#include "PeakLimiter.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>

namespace engine::audio {

namespace {

// Mixing is done in blocks so that a long frame (a hitch, a suspended process) costs no more
// memory than a short one.
constexpr int64_t kBlockFrames = 4096;
// Gain changes glide over this many output frames instead of stepping, which would click.
constexpr int64_t kRampFrames = 256;
// A sound counts as finished this close to its end, so that rounding in the rate ratio does
// not hold it a frame longer than its length.
constexpr double kEndSlackFrames = 1e-6;

// Brings a looping position back into the clip: 10.5 in a clip of 4 frames becomes 2.5. Length
// must be greater than zero.
double Wrap(double position, double length) {
    return position - std::floor(position / length) * length;
}

float Rolloff(AudioSource::RolloffMode mode, float distance, float minDistance, float maxDistance) {
    if (distance <= minDistance) {
        return 1.0f;
    }
    if (mode == AudioSource::RolloffMode::Linear) {
        const float span = maxDistance - minDistance;
        // With distances 1 and 11, a sound 6 away plays at 0.5. Equal distances leave no span to
        // divide by, so the sound is silent beyond them.
        return span > 0.0f ? std::clamp(1.0f - (distance - minDistance) / span, 0.0f, 1.0f) : 0.0f;
    }
    // Inverse distance: with a minimum of 1, a sound 4 away plays at 0.25. Past the maximum
    // distance the level stops falling but does not reach zero.
    return minDistance / std::min(distance, maxDistance);
}

}  // namespace

AudioSystem::AudioSystem(Scene& scene, std::unique_ptr<AudioDevice> device, int outputSampleRate)
    : mScene(&scene),
      mDevice(device != nullptr ? std::move(device) : CreateNullAudioDevice()),
      mSampleRate(
          std::clamp(outputSampleRate, AudioClip::kMinSampleRate, AudioClip::kMaxSampleRate)),
      mLimiter(
          std::make_unique<PeakLimiter>(mSampleRate, 1.0f, static_cast<float>(kMixDelaySeconds))) {
    // Playback starts from the present, so scene time from before the system existed is not
    // played.
    mMixedUntil = NowInSamples();
    scene.AddSystem(*this);
    scene.SetService<AudioSystem>(this);
    // Listeners enabled before this point found no service to register with, so they are collected
    // here.
    for (AudioListener* listener : scene.FindAllActive<AudioListener>()) {
        if (listener->IsEnabled()) {
            AddListener(*listener);
        }
    }
    log::Info("Audio: {} at {} Hz", mDevice->GetName(), mSampleRate);
}

AudioSystem::~AudioSystem() {
    mLoader.reset();
    // Closing the recording catches up once more, which still needs the sources attached.
    StopRecording();
    for (AudioSource* source : mSources) {
        for (const AudioSource::Voice& voice : source->mVoices) {
            NoteEnded(voice.id, false);
        }
        // The sources outlive this system, and a cleared pointer keeps them from calling into it
        // later.
        source->mSystem = nullptr;
    }
    mSources.clear();
    for (AudioListener* listener : mListeners) {
        listener->mSystem = nullptr;
    }
    // No voices and the final list of ends, so that the device can let go of what it still plays.
    mDevice->Submit({}, mEnded);
    mScene->RemoveSystem(*this);
    // Another system may have taken over the service since, and it must stay registered.
    if (mScene->GetService<AudioSystem>() == this) {
        mScene->SetService<AudioSystem>(nullptr);
    }
}

AudioMixer* AudioSystem::CreateMixer(std::string name) {
    mMixers.push_back(std::make_unique<AudioMixer>(*this, std::move(name)));
    return mMixers.back().get();
}

AudioMixer* AudioSystem::FindMixer(std::string_view name) const {
    for (const auto& mixer : mMixers) {
        if (mixer->GetName() == name) {
            return mixer.get();
        }
    }
    return nullptr;
}

std::vector<AudioMixer*> AudioSystem::GetMixers() const {
    std::vector<AudioMixer*> mixers;
    for (const auto& mixer : mMixers) {
        mixers.push_back(mixer.get());
    }
    return mixers;
}

bool AudioSystem::StartRecording(const std::filesystem::path& path) {
    // Time up to now belongs to the previous recording or to none, so the new file begins exactly
    // here. The old recording is closed even if the new file cannot be opened.
    CatchUp();
    StopRecording();
    mRecorder = WavFileWriter::Open(path, mSampleRate, 2);
    if (mRecorder == nullptr) {
        return false;
    }
    log::Info("Audio: recording the mix to {}", path.string());
    return true;
}

void AudioSystem::StopRecording() {
    if (mRecorder == nullptr) {
        return;
    }
    // Writes the mix up to this moment before the file is closed.
    CatchUp();
    const double seconds = static_cast<double>(mRecorder->GetFramesWritten()) / mSampleRate;
    if (mRecorder->Close()) {
        log::Info("Audio: recorded {:.2f} s", seconds);
    }
    mRecorder.reset();
}

void AudioSystem::LoadInBackground(const std::shared_ptr<const AudioClip>& clip) {
    if (mBackgroundLoading && clip != nullptr && !clip->IsLoaded()) {
        Loader().Queue(clip, false);
    }
}

ClipLoader& AudioSystem::Loader() {
    if (mLoader == nullptr) {
        mLoader = std::make_unique<ClipLoader>();
    }
    return *mLoader;
}

// Marks voices ready once their clips are loaded. With background loading off, the clip is loaded
// on the spot and the call blocks; with it on, the voice waits at its start and is looked at again
// on the next pass. A source emptied here stays listed until Advance removes it.
void AudioSystem::ResolveClips() {
    for (AudioSource* source : mSources) {
        std::erase_if(source->mVoices, [&](AudioSource::Voice& voice) {
            if (voice.ready) {
                return false;
            }
            if (!mBackgroundLoading) {
                voice.clip->LoadAudioData();
            }
            switch (voice.clip->GetLoadState()) {
                case AudioClip::LoadState::Loaded:
                    voice.ready = true;
                    return false;
                case AudioClip::LoadState::Failed:
                    // A clip that cannot load ends its voice, which would otherwise wait forever.
                    NoteEnded(voice.id, true);
                    return true;
                case AudioClip::LoadState::Unloaded:
                    // Later passes queue the clip again for as long as it still reads Unloaded.
                    Loader().Queue(voice.clip, true);
                    return false;
                case AudioClip::LoadState::Loading:
                    return false;
            }
            return false;
        });
    }
}

int64_t AudioSystem::NowInSamples() const {
    // Rounds the absolute time rather than adding up rounded steps, so errors do not build up: at
    // 48000 Hz, frames of 1/144 s end at 333, 667 and 1000. Unscaled time keeps the sound
    // independent of the game's time scale.
    return std::llround(mScene->GetTime().GetUnscaledTime() * mSampleRate);
}

void AudioSystem::CatchUp() {
    const int64_t now = NowInSamples();
    if (now <= mMixedUntil) {
        return;
    }
    // mMixedUntil moves only after Advance returns, so nothing inside Advance may call CatchUp, or
    // it would recurse without end.
    Advance(now - mMixedUntil);
    mMixedUntil = now;
}

size_t AudioSystem::GetVoiceCount() {
    CatchUp();
    size_t count = 0;
    for (const AudioSource* source : mSources) {
        // Paused voices and those still waiting for a clip are counted too.
        count += source->mVoices.size();
    }
    return count;
}

void AudioSystem::OnInput() {
    CatchUp();
}

void AudioSystem::OnRender() {
    CatchUp();
    SubmitToDevice();
}

// There is no check for duplicates; callers add a source only while its mSystem is null. A source
// listed twice would have its voices moved twice.
void AudioSystem::AddSource(AudioSource& source) {
    mSources.push_back(&source);
    source.mSystem = this;
}

// Changes mSources, so it must not be called while that list is being walked.
void AudioSystem::RemoveSource(AudioSource& source) {
    std::erase(mSources, &source);
    source.mSystem = nullptr;
}

void AudioSystem::AddListener(AudioListener& listener) {
    if (listener.mSystem == nullptr) {
        mListeners.push_back(&listener);
        listener.mSystem = this;
    }
}

void AudioSystem::RemoveListener(AudioListener& listener) {
    std::erase(mListeners, &listener);
    listener.mSystem = nullptr;
}

// The first active listener in order of registration wins. Without one, a default Listener is
// used.
AudioSystem::Listener AudioSystem::CurrentListener() const {
    for (const AudioListener* listener : mListeners) {
        if (listener->IsActiveAndEnabled()) {
            const Node& node = listener->GetNode();
            // For a unit quaternion the conjugate is the inverse, which turns world offsets into
            // the listener's own axes.
            return {node.GetPosition(), glm::conjugate(node.GetRotation())};
        }
    }
    return {};
}

AudioSystem::VoiceMix AudioSystem::ComputeMix(const AudioSource& source, float volumeScale,
                                              const Listener& listener) const {
    // Muting affects only the gain, so a muted sound keeps moving and comes back at the right
    // place.
    float gain = source.mMute ? 0.0f : source.mVolume * volumeScale;
    float pitch = source.mPitch;
    if (const AudioMixerGroup* group = source.mOutput) {
        gain *= group->GetEffectiveGain();
        pitch *= group->GetEffectivePitch();
    }
    float pan = 0.0f;
    const float blend = source.mSpatialBlend;
    if (blend > 0.0f) {
        const Vec3 relative =
            listener.inverseRotation * (source.GetNode().GetPosition() - listener.position);
        const float distance = glm::length(relative);
        const float attenuation =
            Rolloff(source.mRolloff, distance, source.mMinDistance, source.mMaxDistance);
        // Blends between full level and the attenuated one: attenuation 0.2 at a blend of 0.5
        // gives 0.6.
        gain *= 1.0f + (attenuation - 1.0f) * blend;
        // At the listener's own position there is no direction, and the division would fail, so
        // the pan stays centred.
        if (distance > 1e-4f) {
            pan = blend * std::clamp(relative.x / distance, -1.0f, 1.0f);
        }
    }
    // Full level in both ears at the centre, so that a 2D sound plays at its own level.
    return {{gain * (pan > 0.0f ? 1.0f - pan : 1.0f), gain * (pan < 0.0f ? 1.0f + pan : 1.0f)},
            pitch};
}

void AudioSystem::Advance(int64_t frames) {
    // Once per interval, so that the mix and the playback agree on which sounds had their
    // clips for all of it.
    ResolveClips();
    const Listener listener = CurrentListener();
    if (mRecorder != nullptr || mSink != nullptr) {
        // Must come before the voices move, because Mix reads their starting position, fresh flag
        // and last gains.
        Mix(frames, listener);
    }
    std::vector<AudioSource*> silent;
    for (AudioSource* source : mSources) {
        std::erase_if(source->mVoices, [&](AudioSource::Voice& voice) {
            if (!voice.ready) {
                return false;  // waits at its start, still fresh
            }
            voice.fresh = false;
            if (voice.paused) {
                return false;
            }
            const VoiceMix mix = ComputeMix(*source, voice.volumeScale, listener);
            // Kept as the starting point of the next interval's gain glide.
            voice.lastGain[0] = mix.gain[0];
            voice.lastGain[1] = mix.gain[1];
            const AudioClip& clip = *voice.clip;
            // Clip frames per output frame: a 22050 Hz clip at pitch 2 on a 44100 Hz output moves
            // by exactly 1.
            const double step = static_cast<double>(mix.pitch) * clip.GetSampleRate() / mSampleRate;
            const double length = static_cast<double>(clip.GetFrameCount());
            const double position = voice.position + static_cast<double>(frames) * step;
            const bool loop = source->mLoop && !voice.oneShot;
            if (loop) {
                // An empty clip has no length to wrap in, so its loop rests at 0.
                voice.position = length > 0.0 ? Wrap(position, length) : 0.0;
                return false;
            }
            if (position + kEndSlackFrames >= length) {
                NoteEnded(voice.id, true);
                return true;
            }
            voice.position = position;
            return false;
        });
        if (source->mVoices.empty()) {
            silent.push_back(source);
        }
    }
    // Removal waits until the loop over mSources is done, since it erases from that list.
    for (AudioSource* source : silent) {
        RemoveSource(*source);
    }
}

// Renders the interval in software without changing any voice; Advance moves them afterwards with
// the same step. The jobs hold pointers into the voice lists, which must therefore stay untouched
// until the end.
void AudioSystem::Mix(int64_t frames, const Listener& listener) {
    struct Job {
        const AudioSource::Voice* voice;
        VoiceMix mix;
        double step;
        bool loop;
    };
    std::vector<Job> jobs;
    for (const AudioSource* source : mSources) {
        for (const AudioSource::Voice& voice : source->mVoices) {
            if (voice.paused || !voice.ready) {
                continue;
            }
            const VoiceMix mix = ComputeMix(*source, voice.volumeScale, listener);
            if (mix.pitch <= 0.0f) {
                continue;  // a held sound is silent rather than a frozen sample
            }
            const double step =
                static_cast<double>(mix.pitch) * voice.clip->GetSampleRate() / mSampleRate;
            jobs.push_back({&voice, mix, step, source->mLoop && !voice.oneShot});
        }
    }

    for (int64_t blockStart = 0; blockStart < frames; blockStart += kBlockFrames) {
        // An interval of 10000 frames is split into 4096, 4096 and 1808.
        const int64_t blockFrames = std::min(kBlockFrames, frames - blockStart);
        mMixBuffer.assign(static_cast<size_t>(blockFrames) * 2, 0.0f);
        for (const Job& job : jobs) {
            const AudioSource::Voice& voice = *job.voice;
            const AudioClip& clip = *voice.clip;
            const std::span<const float> data = clip.GetSamples();
            const int64_t length = clip.GetFrameCount();
            const double lengthD = static_cast<double>(length);
            const int channels = clip.GetChannels();
            if (length == 0) {
                continue;
            }
            // An interval shorter than the ramp glides over its whole length, so the new gain is
            // reached by the start of the next one. A fresh voice has no earlier level to glide
            // from.
            const int64_t ramp = voice.fresh ? 0 : std::min(kRampFrames, frames);
            for (int64_t j = 0; j < blockFrames; ++j) {
                const int64_t i = blockStart + j;
                // From the start of the interval each time, exactly as Advance moves it.
                double p = voice.position + static_cast<double>(i) * job.step;
                if (job.loop) {
                    p = Wrap(p, lengthD);
                } else if (p + kEndSlackFrames >= lengthD) {
                    // The sound is over, and the rest of the block keeps what the other voices put
                    // there.
                    break;
                }
                // Keeps the index inside the data in case rounding leaves p at the clip's length.
                const int64_t index = std::min(static_cast<int64_t>(p), length - 1);
                const float frac = static_cast<float>(p - static_cast<double>(index));
                int64_t next = index + 1;
                // The last frame blends into the first one when looping, and otherwise into
                // silence.
                const bool hasNext = next < length || job.loop;
                if (next >= length) {
                    next = 0;
                }
                float g[2] = {job.mix.gain[0], job.mix.gain[1]};
                if (i < ramp) {
                    const float t = static_cast<float>(i) / static_cast<float>(ramp);
                    for (int c = 0; c < 2; ++c) {
                        g[c] = voice.lastGain[c] + (g[c] - voice.lastGain[c]) * t;
                    }
                }
                for (int c = 0; c < 2; ++c) {
                    // A mono clip feeds both output channels from its single one.
                    const int ch = channels == 1 ? 0 : c;
                    const float a = data[static_cast<size_t>(index * channels + ch)];
                    const float b =
                        hasNext ? data[static_cast<size_t>(next * channels + ch)] : 0.0f;
                    // Linear interpolation: samples 1.0 and 0.5 at a fraction of 0.25 give 0.875.
                    // Voices are summed, so the total can exceed 1.0 until the limiter has run.
                    mMixBuffer[static_cast<size_t>(j * 2 + c)] += (a + (b - a) * frac) * g[c];
                }
            }
        }
        // Works on the finished sum, so the recorder and the sink receive the same limited signal.
        mLimiter->Process(mMixBuffer);
        if (mRecorder != nullptr) {
            mRecorder->Write(mMixBuffer);
        }
        if (mSink != nullptr) {
            mSink->Write(mMixBuffer);
        }
    }
}

void AudioSystem::SubmitToDevice() {
    // A sound started this frame is handed over this frame when its clip is there.
    ResolveClips();
    const Listener listener = CurrentListener();
    std::vector<VoiceState> states;
    for (const AudioSource* source : mSources) {
        for (const AudioSource::Voice& voice : source->mVoices) {
            if (!voice.ready) {
                continue;  // the device learns of it once its clip is loaded
            }
            const VoiceMix mix = ComputeMix(*source, voice.volumeScale, listener);
            VoiceState state;
            state.Id = voice.id;
            state.Clip = voice.clip;
            // The device is given seconds, while voices count clip frames.
            state.Position = voice.position / voice.clip->GetSampleRate();
            state.Gains[0] = mix.gain[0];
            state.Gains[1] = mix.gain[1];
            state.Pitch = mix.pitch;
            state.Loop = source->mLoop && !voice.oneShot;
            state.Paused = voice.paused;
            states.push_back(std::move(state));
        }
    }
    // The states live only for this call. Ends are cleared afterwards, so that each is reported
    // once.
    mDevice->Submit(states, mEnded);
    mEnded.clear();
}

}  // namespace engine::audio
