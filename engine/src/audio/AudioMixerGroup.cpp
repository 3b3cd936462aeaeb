/*
 * Stores a group's volume in decibels and its pitch, each as an authored value with an optional
 * override, and combines them along the chain towards the output. Setters let the system catch up
 * first, so that a change does not reach back into time already gone.
 */
#include "engine/audio/AudioMixerGroup.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Decibels.h"

#include <algorithm>

#include <cmath>

namespace engine::audio {

namespace {

constexpr float kMaxGroupPitch = 10.0f;

size_t Index(AudioMixerGroup::Property property) {
    return property == AudioMixerGroup::Property::Volume ? 0 : 1;
}

}  // namespace

AudioMixerGroup::AudioMixerGroup(AudioMixer& mixer, AudioMixerGroup* parent, std::string name)
    : mMixer(&mixer),
      mParent(parent),
      mName(std::move(name)),
      mPath(parent != nullptr ? parent->GetPath() + "/" + mName : mName) {}

float AudioMixerGroup::Clamp(Property property, float value) {
    // std::clamp would let NaN through. Volume falls back to silence and pitch to normal speed.
    if (!std::isfinite(value)) {
        return property == Property::Volume ? kSilentDecibels : 1.0f;
    }
    return property == Property::Volume ? std::clamp(value, kSilentDecibels, kMaxDecibels)
                                        : std::clamp(value, 0.0f, kMaxGroupPitch);
}

float AudioMixerGroup::Get(Property property) const {
    const size_t i = Index(property);
    return mOverride[i].has_value() ? *mOverride[i] : mAuthored[i];
}

void AudioMixerGroup::SetAuthored(Property property, float value) {
    mMixer->GetSystem().CatchUp();
    mAuthored[Index(property)] = Clamp(property, value);
}

void AudioMixerGroup::SetOverride(Property property, std::optional<float> value) {
    mMixer->GetSystem().CatchUp();
    if (value.has_value()) {
        value = Clamp(property, *value);
    }
    mOverride[Index(property)] = value;
}

// The next group in the signal path: the parent, or for a master group the output of its mixer,
// which may be null.
const AudioMixerGroup* AudioMixerGroup::Downstream() const {
    return mParent != nullptr ? mParent : mMixer->GetOutputAudioMixerGroup();
}

float AudioMixerGroup::GetEffectiveGain() const {
    float gain = 1.0f;
    for (const AudioMixerGroup* g = this; g != nullptr; g = g->Downstream()) {
        // Gains multiply where decibels would add.
        gain *= DecibelsToGain(g->GetVolume());
    }
    return gain;
}

float AudioMixerGroup::GetEffectivePitch() const {
    float pitch = 1.0f;
    for (const AudioMixerGroup* g = this; g != nullptr; g = g->Downstream()) {
        // Pitches are ratios, so 2.0 under a parent at 0.5 gives 1.0.
        pitch *= g->GetPitch();
    }
    return pitch;
}

}  // namespace engine::audio
