#pragma once

#include "game/ui/FreeRideScreens.h"
#include "game/ui/ScreenManager.h"

#include <array>

namespace engine {
class Node;
namespace ui {
class Label;
class Panel;
}  // namespace ui
}  // namespace engine

namespace openmoto {

class IngameLabelManager;
class IngameMessageManager;
class MessagePopupManager;

/// What BuildGameUi made; every pointer belongs to the scene.
struct GameUi {
    engine::Node* Root = nullptr;  ///< carries the UiRoot
    /// The root of each screen, index = ScreenType value; all start hidden.
    std::array<engine::Node*, ScreenManager::kScreenCount> Screens{};
    engine::Node* Popup = nullptr;
    engine::Node* Toast = nullptr;
    engine::ui::Label* SpeedLabel = nullptr;
    engine::ui::Label* SirenLabel = nullptr;
    ScreenManager* Screen = nullptr;
    MessagePopupManager* Popups = nullptr;
    IngameMessageManager* Messages = nullptr;
    IngameLabelManager* Labels = nullptr;
    /// The buttons and indicators of the menus and screens of a ride.
    FreeRideScreens FreeRide;
};

/// The height (fraction) of the centre of the back key's button column: the screens it is
/// laid over keep their own buttons within its card, above its lower edge.
constexpr float kBackscreenColumn = 0.52f;

/// The screen's title; its root node is named "Screen " + the title.
const char* ScreenTitle(ScreenManager::ScreenType screen);
/// Whether the screen shows its title in a banner along the top (the menus do; the main
/// menu shows the game's name, the riding and loading screens nothing).
bool HasTitleBanner(ScreenManager::ScreenType screen);

/// Creates the game scene's interface under `parent`: a UiRoot node holding the 13 screen
/// roots (each with its title, the screens of a ride with their buttons), the popup, the toast and
/// the two in-level labels, and the four interface managers on it with their references set. Build
/// it under a node that is not yet active (a scene builder's staging node) so that the managers
/// wake with their references in place.
GameUi BuildGameUi(engine::Node& parent);

}  // namespace openmoto
