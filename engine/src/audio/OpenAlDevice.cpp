/*
 * Plays the engine's voices through OpenAL, on the system's output or on a loopback device whose
 * mix the caller pulls with Render. Submit takes the current voices and the ended ones and brings
 * the slots into line: it releases, updates or starts OpenAL sources as needed. Slots draw their
 * sources from a recycled pool and share one OpenAL buffer per clip. Submit and Render need the
 * context that CreateContext makes, so the two open functions return a device only once that has
 * succeeded.
 */
#include "engine/audio/OpenAlDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <algorithm>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace engine::audio {

namespace {

// OpenAL sources asked of the context; a mono sound takes two.
constexpr size_t kMaxSources = 384;

// Copies the address bit by bit, because C++ does not promise a cast from an object pointer to a
// function pointer. A name that is not found gives a null function, which the callers test for.
template <class Function>
Function LoadFunction(ALCdevice* device, const char* name) {
    void* address = alcGetProcAddress(device, name);
    Function function = nullptr;
    static_assert(sizeof(function) == sizeof(address));
    std::memcpy(&function, &address, sizeof(function));
    return function;
}

}  // namespace

// Owns the device, context, sources and buffers, so the open functions can return early at any
// step and leave the cleanup to the destructor.
struct OpenAlDevice::Impl {
    /// One engine sound. A mono clip plays on two OpenAL sources, one at each side, where
    /// OpenAL's panning is all-or-nothing: the left and right gains then come out exactly as
    /// the engine mixed them, instead of following OpenAL's own pan law.
    struct Slot {
        ALuint sources[2] = {0, 0};
        // How many entries of `sources` are held: two for a mono clip, one for stereo. 0 marks a
        // released slot, which Submit skips and then erases.
        int count = 0;
        uint64_t voiceId = 0;
        std::shared_ptr<const AudioClip> clip;  // keeps the buffer's clip alive while it plays
        // The voice has ended but its last samples are still playing; such a slot is no longer
        // matched to a voice.
        bool finishing = false;
        // Whether the current Submit listed this slot's voice; cleared at the start of each one.
        bool seen = false;
    };
    struct Buffer {
        // Weak, so that the cache does not keep a clip alive, and so that a new clip at a reused
        // address can be told from the old one.
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Set for a loopback device only; Render goes by it.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::string name;
    bool floatBuffers = false;
    bool warnedFull = false;
    // Does not fall when a slot is released, since its sources go to `freeSources` and are used
    // again.
    size_t sourcesMade = 0;
    std::vector<Slot> slots;
    std::vector<ALuint> freeSources;
    std::unordered_map<const AudioClip*, Buffer> buffers;

    ~Impl() {
        // The order matters: OpenAL refuses to delete a buffer that a source still holds, so the
        // sources are stopped and detached first. The context is then made non-current before it
        // is destroyed, and the device closes last.
        if (context != nullptr) {
            alcMakeContextCurrent(context);
            for (Slot& slot : slots) {
                Release(slot);
            }
            if (!freeSources.empty()) {
                alDeleteSources(static_cast<ALsizei>(freeSources.size()), freeSources.data());
            }
            for (const auto& [clip, entry] : buffers) {
                alDeleteBuffers(1, &entry.buffer);
            }
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr) {
            alcCloseDevice(device);
        }
    }

    // Takes the caller's attributes as key and value pairs without the closing 0; that is added
    // here, after the common ones.
    bool CreateContext(std::vector<ALCint> attributes) {
        // OpenAL mixes the sounds itself; its limiter keeps a loud sum within full scale
        // where the engine's own mix has its master limiter. Left to itself OpenAL limits
        // only integer output, and a float device hands the overflow on to the system mixer.
        attributes.insert(attributes.end(),
                          {ALC_MONO_SOURCES, static_cast<ALCint>(kMaxSources), ALC_STEREO_SOURCES,
                           32, ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0});
        context = alcCreateContext(device, attributes.data());
        if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
            log::Warning("Audio: OpenAL could not make a context (error {:#x})",
                         alcGetError(device));
            return false;
        }
        // The engine works out distance and direction itself and hands over two gains.
        alDistanceModel(AL_NONE);
        floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
        return true;
    }

    // Returns the clip's buffer, uploading the samples on first use. 0 means failure; nothing is
    // cached then, so a later call tries again.
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            if (it->second.clip.lock() == clip) {
                return it->second.buffer;
            }
            // Same address, new clip: the old one is gone and no slot holds it any more.
            alDeleteBuffers(1, &it->second.buffer);
            buffers.erase(it);
        }
        ALuint buffer = 0;
        // Clears any earlier error, so that the check below speaks for alGenBuffers alone.
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            return 0;
        }
        const std::span<const float> samples = clip->GetSamples();
        const bool stereo = clip->GetChannels() == 2;
        if (floatBuffers) {
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32,
                         samples.data(), static_cast<ALsizei>(samples.size_bytes()),
                         clip->GetSampleRate());
        } else {
            std::vector<int16_t> pcm(samples.size());
            for (size_t i = 0; i < samples.size(); ++i) {
                // Without float support the samples go up as 16-bit: 0.5 becomes 16383.5, rounded
                // to 16384, and anything beyond full scale is clamped first so that it cannot wrap
                // round.
                pcm[i] = static_cast<int16_t>(
                    std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
            }
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                         static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->GetSampleRate());
        }
        if (alGetError() != AL_NO_ERROR) {
            log::Warning("Audio: OpenAL refused the samples of clip '{}'", clip->GetName());
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers[clip.get()] = {clip, buffer};
        return buffer;
    }

    // Deletes the buffers of clips that are gone. A slot holds its clip until Release has detached
    // the buffer, so an expired clip's buffer is on no source.
    void PruneBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Hands out a released source if there is one, else makes a new one up to kMaxSources. 0 means
    // none could be had.
    ALuint AcquireSource() {
        if (!freeSources.empty()) {
            const ALuint source = freeSources.back();
            freeSources.pop_back();
            return source;
        }
        if (sourcesMade >= kMaxSources) {
            if (!warnedFull) {
                log::Warning("Audio: too many sounds at once; the rest stay silent");
                warnedFull = true;
            }
            return 0;
        }
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            return 0;
        }
        ++sourcesMade;
        // Positions count from the listener, so x = -1 and x = 1 stay hard left and hard right.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // OpenAL caps a source's gain at this value, 1 by default; raising it lets voices be
        // louder than their clip.
        alSourcef(source, AL_MAX_GAIN, 16.0f);
        return source;
    }

    // Stops each source before detaching its buffer, which OpenAL does not allow while it plays.
    // It goes by `count`, so it also suits a slot that Start has only half filled.
    void Release(Slot& slot) {
        for (int i = 0; i < slot.count; ++i) {
            alSourceStop(slot.sources[i]);
            alSourcei(slot.sources[i], AL_BUFFER, 0);
            freeSources.push_back(slot.sources[i]);
            slot.sources[i] = 0;
        }
        slot.count = 0;
        slot.clip.reset();
    }

    // Brings the sources to the voice's current gains, pitch and looping. For a stereo clip the
    // louder side counts: gains of 0.2 and 0.7 play both channels at 0.7. A pitch of 0 is not
    // passed on, as OpenAL wants a positive one; Submit pauses the voice instead.
    static void Apply(const Slot& slot, const VoiceState& voice) {
        for (int i = 0; i < slot.count; ++i) {
            const ALuint source = slot.sources[i];
            // A stereo clip is one source playing both channels; it cannot be panned here.
            const float gain =
                slot.count == 2 ? voice.Gains[i] : std::max(voice.Gains[0], voice.Gains[1]);
            alSourcef(source, AL_GAIN, gain);
            if (voice.Pitch > 0.0f) {
                alSourcef(source, AL_PITCH, voice.Pitch);
            }
            alSourcei(source, AL_LOOPING, voice.Loop ? AL_TRUE : AL_FALSE);
        }
    }

    // The first source speaks for both, since a slot's sources are started, paused and stopped
    // together.
    static ALint StateOf(const Slot& slot) {
        ALint state = AL_STOPPED;
        alGetSourcei(slot.sources[0], AL_SOURCE_STATE, &state);
        return state;
    }

    // Adds a slot only when every source it needs was found. After a failure the voice has no
    // slot, so the next Submit that lists it tries again, from the position it has reached by
    // then.
    bool Start(const VoiceState& voice, bool play) {
        const ALuint buffer = BufferFor(voice.Clip);
        if (buffer == 0) {
            return false;
        }
        Slot slot;
        slot.voiceId = voice.Id;
        slot.clip = voice.Clip;
        const int wanted = voice.Clip->GetChannels() == 1 ? 2 : 1;
        for (int i = 0; i < wanted; ++i) {
            slot.sources[i] = AcquireSource();
            if (slot.sources[i] == 0) {
                Release(slot);
                return false;
            }
            // Raised only once the source is held, so that Release gives back just those taken so
            // far.
            slot.count = i + 1;
            alSourcei(slot.sources[i], AL_BUFFER, static_cast<ALint>(buffer));
            // A mono clip's first source sits at the left and its second at the right, matching
            // the order of `Gains`; a stereo clip's source stays in the middle.
            alSource3f(slot.sources[i], AL_POSITION, wanted == 1 ? 0.0f : (i == 0 ? -1.0f : 1.0f),
                       0.0f, 0.0f);
            alSourcef(slot.sources[i], AL_SEC_OFFSET, static_cast<float>(voice.Position));
        }
        Apply(slot, voice);
        if (play) {
            alSourcePlayv(slot.count, slot.sources);  // together, so the two halves stay aligned
        }
        slot.seen = true;
        slots.push_back(std::move(slot));
        return true;
    }

    // Ends are handled before the voices, so an ended slot cannot be taken for a live one.
    // Released slots stay in the list with a count of 0 until the single erase near the end.
    void Submit(std::span<const VoiceState> voices, std::span<const VoiceEnd> ended) {
        // OpenAL calls act on whichever context is current, and another device may have changed
        // it.
        alcMakeContextCurrent(context);
        for (Slot& slot : slots) {
            slot.seen = false;
        }
        for (const VoiceEnd& end : ended) {
            for (Slot& slot : slots) {
                if (slot.voiceId == end.Id && slot.count > 0) {
                    if (end.Finished) {
                        slot.finishing = true;  // let OpenAL play its last few milliseconds
                    } else {
                        Release(slot);
                    }
                }
            }
        }
        for (const VoiceState& voice : voices) {
            auto it = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) {
                return s.voiceId == voice.Id && s.count > 0 && !s.finishing;
            });
            // A pitch of 0 counts as paused, since a source cannot be told to stand still by its
            // pitch.
            const bool wantPlaying = !voice.Paused && voice.Pitch > 0.0f;
            if (it == slots.end()) {
                Start(voice, wantPlaying);
                continue;
            }
            it->seen = true;
            Apply(*it, voice);
            const ALint state = StateOf(*it);
            // AL_INITIAL is a slot whose voice was paused when it started. A source in AL_STOPPED
            // has run out by itself and is not played again, or the end of the clip would be heard
            // twice.
            if (wantPlaying && (state == AL_PAUSED || state == AL_INITIAL)) {
                alSourcePlayv(it->count, it->sources);
            } else if (!wantPlaying && state == AL_PLAYING) {
                alSourcePausev(it->count, it->sources);
            }
        }
        for (Slot& slot : slots) {
            if (slot.count == 0) {
                continue;
            }
            // A finishing slot goes once OpenAL has stopped playing it; any other goes when its
            // voice was not listed this time. Start marks new slots as seen, so they stay.
            if (slot.finishing ? StateOf(slot) != AL_PLAYING : !slot.seen) {
                Release(slot);
            }
        }
        std::erase_if(slots, [](const Slot& s) { return s.count == 0; });
        // Comes after the releases, which may have dropped the last hold on a clip.
        PruneBuffers();
    }
};

OpenAlDevice::OpenAlDevice(Key, std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

OpenAlDevice::~OpenAlDevice() = default;

// Opens the system's default output; null when there is no device or no context.
std::unique_ptr<OpenAlDevice> OpenAlDevice::Open() {
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(nullptr);
    if (impl->device == nullptr) {
        log::Warning("Audio: OpenAL found no output device");
        return nullptr;
    }
    if (!impl->CreateContext({})) {
        return nullptr;
    }
    const ALCchar* specifier = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->name = std::string("OpenAL Soft: ") + (specifier != nullptr ? specifier : "device");
    return std::make_unique<OpenAlDevice>(Key{}, std::move(impl));
}

// Opens a device that is heard nowhere and mixes only when Render asks. It delivers stereo floats
// at `sampleRate`, with HRTF off so that no head filter colours the two sides.
std::unique_ptr<OpenAlDevice> OpenAlDevice::OpenLoopback(int sampleRate) {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        log::Warning("Audio: OpenAL has no loopback device");
        return nullptr;
    }
    const auto openLoopback =
        LoadFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto impl = std::make_unique<Impl>();
    impl->device = openLoopback != nullptr ? openLoopback(nullptr) : nullptr;
    if (impl->device == nullptr) {
        log::Warning("Audio: OpenAL could not open a loopback device");
        return nullptr;
    }
    impl->renderSamples =
        LoadFunction<LPALCRENDERSAMPLESSOFT>(impl->device, "alcRenderSamplesSOFT");
    if (impl->renderSamples == nullptr ||
        !impl->CreateContext({ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                              ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT,
                              ALC_FALSE})) {
        return nullptr;
    }
    impl->name = "OpenAL Soft: loopback";
    return std::make_unique<OpenAlDevice>(Key{}, std::move(impl));
}

std::string_view OpenAlDevice::GetName() const {
    return mImpl->name;
}

void OpenAlDevice::Submit(std::span<const VoiceState> voices, std::span<const VoiceEnd> ended) {
    mImpl->Submit(voices, ended);
}

// Returns false and leaves the span untouched on a device that plays by itself.
bool OpenAlDevice::Render(std::span<float> interleavedStereo) {
    if (mImpl->renderSamples == nullptr) {
        return false;
    }
    alcMakeContextCurrent(mImpl->context);
    // The span counts samples but OpenAL wants frames: 1024 floats are 512 stereo frames.
    mImpl->renderSamples(mImpl->device, interleavedStereo.data(),
                         static_cast<ALCsizei>(interleavedStereo.size() / 2));
    return true;
}

// Counts OpenAL sources, not sounds: one mono and one stereo clip make 3. Sounds playing out their
// end are included.
size_t OpenAlDevice::GetActiveSourceCount() const {
    size_t count = 0;
    for (const Impl::Slot& slot : mImpl->slots) {
        count += static_cast<size_t>(slot.count);
    }
    return count;
}

}  // namespace engine::audio
