#include "game/input/ControllerRumble.h"

#include "engine/core/Scene.h"
#include "engine/input/InputService.h"
#include "game/input/InputManager.h"
#include "game/platform/JarLoader.h"

namespace openmoto {

ControllerRumble::ControllerRumble(const ControllerRumble& other)
    : Copyable<ControllerRumble>(other),
      LowStrength(other.LowStrength),
      HighStrength(other.HighStrength),
      Milliseconds(other.Milliseconds) {}

void ControllerRumble::Start() {
    // By now every object of the scene has woken, the bridge's link included.
    JarLoaderSceneLink* link = JarLoaderSceneLink::Of(GetScene());
    if (link == nullptr) {
        return;
    }
    engine::Ref<ControllerRumble> self = this;
    link->HapticsHook = [self](int) {
        if (ControllerRumble* rumble = self.Get()) {
            rumble->Rumble();
        }
    };
    mLink = link;
}

void ControllerRumble::OnDestroy() {
    if (JarLoaderSceneLink* link = mLink.Get()) {
        link->HapticsHook = nullptr;
    }
}

bool ControllerRumble::Rumble() {
    InputManager* manager = InputManager::Instance;
    auto* input = GetScene().GetService<engine::input::InputService>();
    if (manager == nullptr || input == nullptr || !manager->IsControllerActive()) {
        return false;
    }
    // The main controller is the first slot with a name, as the input manager counts them.
    const auto& names = input->GetConnectedJoystickNames();
    for (size_t slot = 0; slot < names.size(); ++slot) {
        if (!names[slot].empty()) {
            return input->RumbleController(slot, LowStrength, HighStrength, Milliseconds);
        }
    }
    return false;
}

}  // namespace openmoto
