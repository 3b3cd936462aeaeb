#pragma once

#include "engine/audio/AudioMixerGroup.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

class AudioSystem;

/// A tree of groups under a master group, with parameters exposed by name ("MasterVolume",
/// "MasterPitch") that scripts set and read. Made and owned by an AudioSystem.
class AudioMixer {
public:
    AudioMixer(AudioSystem& system, std::string name);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;
    ~AudioMixer();

    const std::string& GetName() const { return mName; }
    AudioSystem& GetSystem() const { return *mSystem; }
    /// The root group, named "Master".
    AudioMixerGroup& GetMasterGroup() const { return *mGroups.front(); }
    /// A new group under `parent` (the master when null). Null (logged) when the parent
    /// belongs to another mixer or already has a child of that name.
    AudioMixerGroup* AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
    /// Groups whose path contains `subPath`, master first, then depth-first in creation order.
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;
    const std::vector<std::unique_ptr<AudioMixerGroup>>& GetGroups() const { return mGroups; }

    /// Makes `property` of `group` settable by `name`. False (logged) when the name is taken
    /// or the group belongs to another mixer.
    bool ExposeParameter(std::string name, AudioMixerGroup& group,
                         AudioMixerGroup::Property property);
    /// Volumes are decibels (clamped to [-80, 20]), pitches factors (clamped to [0, 10]).
    /// False when no parameter has that name.
    bool SetFloat(std::string_view name, float value);
    /// The parameter's current value; false (value untouched) when no parameter has that name.
    bool GetFloat(std::string_view name, float& value) const;
    /// Back to the group's own value.
    bool ClearFloat(std::string_view name);
    /// In the order they were exposed.
    std::vector<std::string> GetExposedParameterNames() const;

    /// Routes the master group into a group of another mixer; null sends it to the listener.
    /// False (logged) when that would make a loop.
    bool SetOutputAudioMixerGroup(AudioMixerGroup* group);
    AudioMixerGroup* GetOutputAudioMixerGroup() const { return mOutput; }

private:
    struct Parameter {
        std::string name;
        AudioMixerGroup* group;
        AudioMixerGroup::Property property;
    };
    const Parameter* FindParameter(std::string_view name) const;

    AudioSystem* mSystem;
    std::string mName;
    std::vector<std::unique_ptr<AudioMixerGroup>> mGroups;
    std::vector<Parameter> mParameters;
    AudioMixerGroup* mOutput = nullptr;
};

}  // namespace engine::audio
