#pragma once

#include <optional>
#include <string>

namespace engine::audio {

class AudioMixer;

/// One bus of a mixer. Sources route into a group; a group feeds its parent, and a mixer's
/// master group feeds the mixer's output group (another mixer) or the listener. Owned by its
/// mixer, which lives as long as its AudioSystem.
class AudioMixerGroup {
public:
    enum class Property { Volume, Pitch };

    AudioMixerGroup(AudioMixer& mixer, AudioMixerGroup* parent, std::string name);
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& GetName() const { return mName; }
    /// Names from the master down, joined by '/': "Master/Music".
    const std::string& GetPath() const { return mPath; }
    AudioMixer& GetAudioMixer() const { return *mMixer; }
    /// Null for the master group.
    AudioMixerGroup* GetParent() const { return mParent; }

    /// Decibels in [-80, 20]; 0 (unity) by default. An exposed parameter set on the mixer
    /// overrides it until cleared.
    float GetVolume() const { return Get(Property::Volume); }
    void SetVolume(float decibels) { SetAuthored(Property::Volume, decibels); }
    /// Playback-rate factor in [0, 10]; 1 by default. 0 freezes everything routed here.
    float GetPitch() const { return Get(Property::Pitch); }
    void SetPitch(float pitch) { SetAuthored(Property::Pitch, pitch); }

    float Get(Property property) const;
    /// Linear gain of this group times every group it feeds, up to the listener.
    float GetEffectiveGain() const;
    /// Pitch of this group times every group it feeds.
    float GetEffectivePitch() const;

private:
    friend class AudioMixer;

    static float Clamp(Property property, float value);
    void SetAuthored(Property property, float value);
    void SetOverride(Property property, std::optional<float> value);
    /// Where this group's output goes: the parent, or for the master the mixer's output.
    const AudioMixerGroup* Downstream() const;

    AudioMixer* mMixer;
    AudioMixerGroup* mParent;
    std::string mName;
    std::string mPath;
    float mAuthored[2] = {0.0f, 1.0f};
    std::optional<float> mOverride[2];
};

}  // namespace engine::audio
