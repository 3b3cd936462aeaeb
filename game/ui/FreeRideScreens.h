#pragma once

#include "engine/core/Object.h"
#include "game/ui/ScreenManager.h"

#include <array>
#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

class LoadingIndicator;
struct IngameControls;

/// What BuildFreeRideScreens made that others need; every pointer belongs to the scene.
struct FreeRideScreens {
    /// The riding screen's buttons along its top-right edge (touch mode only).
    engine::Node* PauseButton = nullptr;
    engine::Node* CameraButton = nullptr;
    engine::Node* FlipButton = nullptr;
    engine::Node* SirenButton = nullptr;
    LoadingIndicator* Loading = nullptr;
};

/// Fills the screens of a free ride under their roots (index = ScreenType value): the main
/// menu, level select, loading, control select, the riding screen's buttons, pause and the
/// out-of-fuel screen's notice. Everything is anchored to the screen's edges or centre, so
/// the layout holds from 16:9 to the wider phones.
FreeRideScreens BuildFreeRideScreens(
    const std::array<engine::Node*, ScreenManager::kScreenCount>& screens);

/// The game manager's interface-mode objects: the riding screen's touch buttons and driving
/// controls, shown in touch mode, with the controller's button legend at index 9, the one
/// shown only in controller mode. Index 2, which tells the modes apart, is the flip button:
/// nothing else ever hides it.
std::vector<engine::Ref<engine::Node>> ControllerToggleObjects(const FreeRideScreens& screens,
                                                               const IngameControls& controls);

}  // namespace openmoto
