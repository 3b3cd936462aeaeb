#pragma once

#include "game/audio/SoundSetup.h"
#include "game/vehicles/BikeRecords.h"

#include <string_view>

namespace engine {
class Node;
}

namespace openmoto {

/// Makes a bike's audio sources on children of `bike`, one per BikeSound slot, named after
/// the slot and filled with the catalogue clip of that name ("IdleEngine", "LowCrash" ...;
/// the sirens use the SirenStinger, SirenWail and SirenYelp clips). The three engine layers
/// play from the start at volume 0 for the controller to fade; they, the nitro and the sirens
/// loop; every source is 3D and plays into the world mixer when the sound manager has
/// one, so a pause silences it. A missing clip is logged and leaves that source silent;
/// `withSiren` false leaves the three siren slots empty (the bike has no siren).
/// `engineVoice`, when not empty, gives the three engine layers the clips of that voice
/// ("IdleEngine_Sport" for "Sport"); a voice clip that is missing is logged and the layer
/// takes the common clip.
BikeSound CreateBikeSounds(engine::Node& bike, const SoundClipProvider& clips, bool withSiren,
                           std::string_view engineVoice = {});

}  // namespace openmoto
