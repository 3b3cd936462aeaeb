/*
 * Turns one constant table of slot settings into the scene objects a SoundManager works on.
 * CreateSoundManager finds or makes the two mixers and their groups, asks the provider for the
 * clips, then creates a child node with an AudioSource for each table row and passes the finished
 * lists to the manager. Table position, source position and SoundList value are the same number
 * throughout, and a compile-time check guards the table's part of that. CatalogueSoundClips
 * supplies a provider that also queues clips for background loading when the scene has an
 * AudioSystem.
 */
#include "game/audio/SoundSetup.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace openmoto {

namespace {

using engine::audio::AudioMixer;
using engine::audio::AudioMixerGroup;
using engine::audio::AudioSource;
using engine::audio::AudioSystem;
using Sound = SoundManager::SoundList;

// A row's position is its slot index, so a new sound needs its row at the place of its enum value.
// The Loop flag also decides when a clip is requested: the two sirens and the two music tracks are
// asked for after the other twenty.
constexpr std::array<SoundSlotSetup, SoundManager::kSoundCount> kSlots = {{
    {Sound::Explosion1, SoundRoute::World, 1.0f, false},
    {Sound::Explosion2, SoundRoute::World, 1.0f, false},
    {Sound::MissileLaunch, SoundRoute::World, 1.0f, false},
    {Sound::WaterSplash, SoundRoute::World, 1.0f, false},
    {Sound::BulletFire, SoundRoute::World, 1.0f, false},
    {Sound::SirenStinger, SoundRoute::World, 1.0f, false},
    {Sound::SirenWail, SoundRoute::World, 1.0f, true},
    {Sound::SirenYelp, SoundRoute::World, 1.0f, true},
    {Sound::OutOfAmmoClick, SoundRoute::World, 1.0f, false},
    {Sound::NotificationBeep, SoundRoute::Interface, 1.0f, false},
    {Sound::MenuMusic, SoundRoute::Music, 1.0f, true},
    {Sound::NitroInitial, SoundRoute::World, 1.0f, false},
    {Sound::WingOut, SoundRoute::World, 1.0f, false},
    {Sound::WingIn, SoundRoute::World, 1.0f, false},
    {Sound::ShopMusic, SoundRoute::Music, 1.0f, true},
    {Sound::ConfirmSelect, SoundRoute::Interface, 1.0f, false},
    {Sound::CancelSelect, SoundRoute::Interface, 1.0f, false},
    {Sound::ErrorSelect, SoundRoute::Interface, 1.0f, false},
    {Sound::LeftMove, SoundRoute::Interface, 1.0f, false},
    {Sound::RightMove, SoundRoute::Interface, 1.0f, false},
    {Sound::BikeUnlock, SoundRoute::Interface, 1.0f, false},
    {Sound::Select, SoundRoute::Interface, 1.0f, false},
    {Sound::LowSelect, SoundRoute::Interface, 1.0f, false},
    {Sound::HighSelect, SoundRoute::Interface, 1.0f, false},
}};

// Compares each row's enum value with its position. With MenuMusic (10) and NitroInitial (11)
// swapped, i = 10 meets 11 and the build stops. A row missing at the end is caught too: the last
// element is then zero-filled, and its value 0 differs from index 23.
constexpr bool SlotsInEnumOrder() {
    for (size_t i = 0; i < kSlots.size(); ++i) {
        if (static_cast<size_t>(static_cast<int>(kSlots[i].Sound)) != i) {
            return false;
        }
    }
    return true;
}
static_assert(SlotsInEnumOrder(), "one slot setup per SoundList value, in enum order");

/// The mixer of that name with its two exposed parameters on the master group; an existing
/// one is reused so that a rebuilt game scene does not pile up mixers.
AudioMixer* FindOrCreateMixer(AudioSystem& system, std::string_view name) {
    // A mixer that is found is returned as it stands, with its parameters taken as already exposed
    // by the call that made it.
    if (AudioMixer* existing = system.FindMixer(name)) {
        return existing;
    }
    AudioMixer* mixer = system.CreateMixer(std::string(name));
    // The manager addresses the mixers by these exact names, "MasterVolume" for the switch and
    // mutes and "MasterPitch" for the time scale, so they must stay in step with it.
    mixer->ExposeParameter("MasterVolume", mixer->GetMasterGroup(),
                           AudioMixerGroup::Property::Volume);
    mixer->ExposeParameter("MasterPitch", mixer->GetMasterGroup(),
                           AudioMixerGroup::Property::Pitch);
    return mixer;
}

// The parent is compared as well as the name, so a group of the same name nested deeper in the
// mixer is not mistaken for the one directly under the master.
AudioMixerGroup* FindOrAddGroup(AudioMixer& mixer, std::string_view name) {
    for (const auto& group : mixer.GetGroups()) {
        if (group->GetParent() == &mixer.GetMasterGroup() && group->GetName() == name) {
            return group.get();
        }
    }
    return mixer.AddGroup(std::string(name));
}

}  // namespace

// The span views a constant with static storage, so callers may keep it for the whole run.
std::span<const SoundSlotSetup> GetSoundSlotSetups() {
    return kSlots;
}

SoundClipProvider CatalogueSoundClips(std::shared_ptr<engine::audio::synth::ClipLibrary> clips,
                                      engine::Scene& scene) {
    // The closure shares ownership of the catalogue but holds the scene by reference, which is why
    // the scene has to outlive it.
    return [clips = std::move(clips), &scene](std::string_view name) {
        std::shared_ptr<const engine::audio::AudioClip> clip = clips->Request(name);
        // Looked up on each request, so an audio system added after the provider was made is still
        // used. Without one the clip is simply returned and no background load is queued.
        if (auto* system = scene.GetService<AudioSystem>()) {
            system->LoadInBackground(clip);
        }
        return clip;
    };
}

SoundManager* CreateSoundManager(engine::Node& node, const SoundClipProvider& clips) {
    engine::Scene& scene = node.GetScene();
    std::vector<AudioMixer*> mixers;
    // Indexed by SoundRoute: World 0, Interface 1, Music 2. The entries stay null without an audio
    // service, which leaves the sources below unrouted; a new route needs a larger array and an
    // entry here.
    AudioMixerGroup* routes[3] = {nullptr, nullptr, nullptr};
    if (auto* system = scene.GetService<AudioSystem>()) {
        // The world mixer comes first: it is the one the pause mutes and the time scale
        // pitches.
        AudioMixer* world = FindOrCreateMixer(*system, kWorldMixerName);
        AudioMixer* menus = FindOrCreateMixer(*system, kInterfaceMixerName);
        mixers = {world, menus};
        routes[static_cast<int>(SoundRoute::World)] = FindOrAddGroup(*world, kEffectsGroupName);
        routes[static_cast<int>(SoundRoute::Interface)] = FindOrAddGroup(*menus, kMenuGroupName);
        routes[static_cast<int>(SoundRoute::Music)] = FindOrAddGroup(*menus, kMusicGroupName);
    } else {
        engine::log::Warning("No audio service: the sound manager plays into no mixer");
    }

    // A click must not wait behind a music loop that is being made.
    std::array<std::shared_ptr<const engine::audio::AudioClip>, kSlots.size()> slotClips;
    // The first pass requests the one-shots and the second the loops, so HighSelect (23) is asked
    // for before MenuMusic (10). The array puts the clips back in slot order.
    for (const bool loops : {false, true}) {
        for (size_t i = 0; i < kSlots.size(); ++i) {
            // An empty std::function would throw when called. Testing `clips` here lets a caller
            // pass none, and every slot then takes the missing-clip path below.
            if (kSlots[i].Loop == loops && clips) {
                slotClips[i] = clips(SoundListName(kSlots[i].Sound));
            }
        }
    }

    std::vector<engine::Ref<AudioSource>> sources;
    sources.reserve(kSlots.size());
    // Runs in plain table order, because entry i of `sources` must play SoundList value i.
    for (size_t i = 0; i < kSlots.size(); ++i) {
        const SoundSlotSetup& slot = kSlots[i];
        const std::string_view name = SoundListName(slot.Sound);
        engine::Node* child = scene.CreateNode(std::string(name), &node);
        auto* source = child->AddComponent<AudioSource>();
        std::shared_ptr<const engine::audio::AudioClip> clip = std::move(slotClips[i]);
        // A slot without a clip still gets its node and source. Skipping it would shift every
        // later source down by one index.
        if (clip == nullptr) {
            engine::log::Warning("Sound '{}' has no clip and stays silent", name);
        }
        source->SetClip(std::move(clip));
        source->SetVolume(slot.Volume);
        source->SetLoop(slot.Loop);
        source->SetSpatialBlend(0.0f);
        source->SetOutputAudioMixerGroup(routes[static_cast<int>(slot.Route)]);
        sources.emplace_back(source);
    }
    // Added after the loop so that the constructor receives the complete source list, from which
    // Awake sizes the per-sound lists.
    return node.AddComponent<SoundManager>(std::move(mixers), std::move(sources));
}

}  // namespace openmoto
