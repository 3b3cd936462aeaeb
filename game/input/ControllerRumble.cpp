#include "game/input/ControllerRumble.h"

#include "engine/core/Scene.h"
#include "engine/input/InputService.h"
#include "game/input/InputManager.h"
#include "game/platform/JarLoader.h"

namespace openmoto {

void ControllerRumble::Awake() {
    engine::Ref<ControllerRumble> self = this;
    JarLoader::HapticsHook = [self](int) {
        if (ControllerRumble* rumble = self.Get()) {
            rumble->Rumble();
        }
    };
}

void ControllerRumble::OnDestroy() {
    JarLoader::HapticsHook = nullptr;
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
