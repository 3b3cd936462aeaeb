#pragma once

#include "game/audio/SoundManager.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace engine::audio {
class AudioClip;
}

namespace engine::audio::synth {
class ClipLibrary;
}

namespace openmoto {

/// Gives the clip of a sound by its SoundList name ("MenuMusic"); null when there is none.
/// The clip may still be unmade (AudioClip::CreateDeferred): it is made when it first plays.
using SoundClipProvider =
    std::function<std::shared_ptr<const engine::audio::AudioClip>(std::string_view name)>;

/// The game's clips from a catalogue, handed out unmade so that building the game scene
/// synthesises nothing. Each is made when it first plays, or ahead of that on the loader
/// thread of the scene's AudioSystem when that loads in the background. `scene` must outlive
/// the provider.
SoundClipProvider CatalogueSoundClips(std::shared_ptr<engine::audio::synth::ClipLibrary> clips,
                                      engine::Scene& scene);

/// Where a slot plays: the world mixer freezes and falls silent with a pause; the interface
/// mixer keeps menus and music going on pause screens and obeys only the player's switch.
enum class SoundRoute { World, Interface, Music };

/// The authored settings of one slot.
struct SoundSlotSetup {
    SoundManager::SoundList Sound;
    SoundRoute Route;
    /// Linear, 0..1: the source's volume until a play sets its own.
    float Volume;
    bool Loop;
};

/// Names of the mixers and their groups.
inline constexpr std::string_view kWorldMixerName = "World";
inline constexpr std::string_view kInterfaceMixerName = "Interface";
inline constexpr std::string_view kEffectsGroupName = "Effects";
inline constexpr std::string_view kMenuGroupName = "Menu";
inline constexpr std::string_view kMusicGroupName = "Music";

/// One entry per SoundList value, in enum order.
std::span<const SoundSlotSetup> GetSoundSlotSetups();

/// Builds the game's sound manager on `node`: the world and interface mixers of the scene's
/// AudioSystem (made once, found again on a second call), one child node per SoundList value
/// with its AudioSource routed and filled with the provider's clip, and the SoundManager over
/// them. A missing clip is logged and leaves that slot silent; without an AudioSystem the
/// manager works on unrouted sources and no mixers. The loops are asked for last, so that
/// clips made ahead in the background are the short ones first.
SoundManager* CreateSoundManager(engine::Node& node, const SoundClipProvider& clips);

}  // namespace openmoto
