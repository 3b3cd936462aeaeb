/*
 * Builds one bike's audio sources from a fixed table of slots. CreateBikeSounds walks the table
 * once, makes a child node and a source for each slot in use, picks a clip through the caller's
 * provider and stores the source in the BikeSound member that the slot points to. The mixer group
 * is looked up once before the loop and shared by the bike's sources.
 */
#include "game/vehicles/BikeSoundSetup.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "game/audio/SoundManager.h"

#include <string>
#include <string_view>

namespace openmoto {
namespace {

using engine::Ref;
using engine::audio::AudioSource;

// Node and clip names are separate because they differ for the sirens: node "WailSiren" takes clip
// "SirenWail".
struct Slot {
    Ref<AudioSource> BikeSound::*member;
    std::string_view node;
    std::string_view clip;
    bool loop;
    bool siren;
};

constexpr Slot kSlots[] = {
    {&BikeSound::IdleEngine, "IdleEngine", "IdleEngine", true, false},
    {&BikeSound::LowEngine, "LowEngine", "LowEngine", true, false},
    {&BikeSound::HighEngine, "HighEngine", "HighEngine", true, false},
    {&BikeSound::LowCrash, "LowCrash", "LowCrash", false, false},
    {&BikeSound::Nitro, "Nitro", "Nitro", true, false},
    {&BikeSound::SwitchGear, "SwitchGear", "SwitchGear", false, false},
    {&BikeSound::StingerSiren, "StingerSiren", "SirenStinger", true, true},
    {&BikeSound::WailSiren, "WailSiren", "SirenWail", true, true},
    {&BikeSound::YelpSiren, "YelpSiren", "SirenYelp", true, true},
};

// Takes the first match in the first mixer only. Gives null when there is no sound manager, no
// first mixer or no matching group.
engine::audio::AudioMixerGroup* WorldGroup() {
    SoundManager* sounds = SoundManager::Instance;
    if (sounds == nullptr || sounds->AudioMixers.empty() || sounds->AudioMixers[0] == nullptr) {
        return nullptr;
    }
    const auto groups = sounds->AudioMixers[0]->FindMatchingGroups("Master");
    return groups.empty() ? nullptr : groups[0];
}

}  // namespace

BikeSound CreateBikeSounds(engine::Node& bike, const SoundClipProvider& clips, bool withSiren,
                           std::string_view engineVoice) {
    BikeSound sounds;
    engine::audio::AudioMixerGroup* output = WorldGroup();
    for (const Slot& slot : kSlots) {
        if (slot.siren && !withSiren) {
            continue;
        }
        engine::Node* node = bike.GetScene().CreateNode(std::string(slot.node), &bike);
        auto* source = node->AddComponent<AudioSource>();
        source->SetLoop(slot.loop);
        source->SetSpatialBlend(1.0f);
        source->SetOutputAudioMixerGroup(output);
        // Nitro loops and is no siren either, so only its member pointer rules it out. Another
        // looping slot added to the table would count as an engine layer here.
        const bool engineLayer = slot.loop && !slot.siren && slot.member != &BikeSound::Nitro;
        std::shared_ptr<const engine::audio::AudioClip> clip;
        if (engineLayer && !engineVoice.empty() && clips) {
            const std::string voiced = std::string(slot.clip) + "_" + std::string(engineVoice);
            clip = clips(voiced);
            if (clip == nullptr) {
                engine::log::Warning("Bike sound '{}' has no clip; '{}' plays instead", voiced,
                                     slot.clip);
            }
        }
        // The clip is null here both when no voice applies and when the voice clip was missing, so
        // one lookup serves both. An empty provider is never called.
        if (clip == nullptr) {
            clip = clips ? clips(slot.clip) : nullptr;
        }
        if (clip == nullptr) {
            engine::log::Warning("Bike sound '{}' has no clip and stays silent", slot.clip);
        }
        source->SetClip(std::move(clip));
        if (engineLayer) {
            // The three engine layers run all the time, silent until the controller fades
            // them in.
            source->SetVolume(0.0f);
            source->SetPlayOnAwake(true);
            // Play comes after the clip and the zero volume are set, so the layer starts with its
            // own clip and unheard.
            if (source->IsActiveAndEnabled()) {
                source->Play();
            }
        }
        sounds.*slot.member = source;
    }
    return sounds;
}

}  // namespace openmoto
