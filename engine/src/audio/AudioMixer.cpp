/*
 * Owns a tree of mixer groups under one master group and gives names to group properties so that
 * they can be set from outside. Named parameters write overrides on the groups, which leaves the
 * authored values intact for ClearFloat to bring back. The master group may feed a group of
 * another mixer, and that routing is checked so that the chain of groups always comes to an end.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"

#include <algorithm>

namespace engine::audio {

AudioMixer::AudioMixer(AudioSystem& system, std::string name)
    : mSystem(&system), mName(std::move(name)) {
    mGroups.push_back(std::make_unique<AudioMixerGroup>(*this, nullptr, "Master"));
}

AudioMixer::~AudioMixer() = default;

AudioMixerGroup* AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
    if (parent == nullptr) {
        parent = &GetMasterGroup();
    }
    // A parent from another mixer would tie this tree to groups that it does not own.
    if (&parent->GetAudioMixer() != this) {
        log::Error("Mixer '{}': group '{}' cannot hang under '{}' of mixer '{}'", mName, name,
                   parent->GetPath(), parent->GetAudioMixer().GetName());
        return nullptr;
    }
    for (const auto& group : mGroups) {
        // Names need to be unique only among siblings, which is enough to keep the full paths
        // distinct.
        if (group->GetParent() == parent && group->GetName() == name) {
            log::Error("Mixer '{}': '{}' already has a group '{}'", mName, parent->GetPath(), name);
            return nullptr;
        }
    }
    // Keep depth-first order: after the parent's last descendant.
    auto insertAt = std::find_if(mGroups.begin(), mGroups.end(),
                                 [&](const auto& g) { return g.get() == parent; });
    ++insertAt;
    // Skips the whole subtree of the parent. With Master, A, A/x, B in the list, a new group under
    // A goes in before B, and one under Master goes at the end.
    while (insertAt != mGroups.end()) {
        bool below = false;
        for (const AudioMixerGroup* g = (*insertAt)->GetParent(); g != nullptr;
             g = g->GetParent()) {
            below = below || g == parent;
        }
        if (!below) {
            break;
        }
        ++insertAt;
    }
    auto group = std::make_unique<AudioMixerGroup>(*this, parent, std::move(name));
    AudioMixerGroup* raw = group.get();
    mGroups.insert(insertAt, std::move(group));
    return raw;
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<AudioMixerGroup*> found;
    for (const auto& group : mGroups) {
        // Matches anywhere in the path, so the path of a group also finds the groups below it,
        // listed parent first.
        if (group->GetPath().find(subPath) != std::string::npos) {
            found.push_back(group.get());
        }
    }
    return found;
}

bool AudioMixer::ExposeParameter(std::string name, AudioMixerGroup& group,
                                 AudioMixerGroup::Property property) {
    if (&group.GetAudioMixer() != this) {
        log::Error("Mixer '{}': cannot expose '{}' on a group of mixer '{}'", mName, name,
                   group.GetAudioMixer().GetName());
        return false;
    }
    if (FindParameter(name) != nullptr) {
        log::Error("Mixer '{}': parameter '{}' is already exposed", mName, name);
        return false;
    }
    // The raw group pointer stays good when mGroups grows, because the groups live on the heap and
    // only their owners move.
    mParameters.push_back({std::move(name), &group, property});
    return true;
}

// The pointer returned goes into mParameters, so it must not be kept across ExposeParameter, which
// may reallocate.
const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
    for (const Parameter& p : mParameters) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    const Parameter* p = FindParameter(name);
    if (p == nullptr) {
        return false;
    }
    p->group->SetOverride(p->property, value);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    const Parameter* p = FindParameter(name);
    if (p == nullptr) {
        return false;
    }
    // On an unknown name value is left untouched, so the caller's default survives.
    value = p->group->Get(p->property);
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    const Parameter* p = FindParameter(name);
    if (p == nullptr) {
        return false;
    }
    p->group->SetOverride(p->property, std::nullopt);
    return true;
}

std::vector<std::string> AudioMixer::GetExposedParameterNames() const {
    std::vector<std::string> names;
    for (const Parameter& p : mParameters) {
        names.push_back(p.name);
    }
    return names;
}

bool AudioMixer::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    // Follows the signal from the new target to its end. Meeting this mixer on the way would close
    // a ring, and the gain and pitch walks in the groups would never finish. Null skips the loop
    // and cuts the mixer loose from its output.
    for (const AudioMixerGroup* g = group; g != nullptr; g = g->Downstream()) {
        if (&g->GetAudioMixer() == this) {
            log::Error("Mixer '{}': routing into '{}' would feed the mixer into itself", mName,
                       group->GetPath());
            return false;
        }
    }
    // Time that has already passed must be played through the old route, so the system catches up
    // before the change.
    mSystem->CatchUp();
    mOutput = group;
    return true;
}

}  // namespace engine::audio
