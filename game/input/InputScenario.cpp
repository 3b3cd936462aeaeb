// What scripts can do with the input manager and the tilt reader, and the `input` key of a
// dump.

#include "engine/core/Scene.h"
#include "engine/input/InputService.h"
#include "game/input/AccelerometerManager.h"
#include "game/input/InputManager.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Args = ScenarioRegistry::Values;

// The returned text goes into the dump both as a controller's type and as its mapping column, so
// changing a string here changes both. Default breaks out to the shared return, which also catches
// a value outside the enum.
std::string_view FamilyName(InputManager::ButtonMapType type) {
    switch (type) {
        case InputManager::ButtonMapType::Xbox:
            return "Xbox";
        case InputManager::ButtonMapType::Sony:
            return "Sony";
        case InputManager::ButtonMapType::Amazon:
            return "Amazon";
        case InputManager::ButtonMapType::Default:
            break;
    }
    return "Default";
}

Json DumpController(const InputManager::ControllerData& controller) {
    return {{"name", controller.RefName},
            {"type", FamilyName(controller.Type)},
            {"ds3", controller.IsDS3},
            {"triggersFlipped", controller.IsTriggersFlipped}};
}

// Takes the manager by non-const reference because reading the reference names below fills its
// per-frame cache.
Json DumpInputManager(InputManager& input) {
    Json out;
    out["controllerAvailable"] = input.IsControllerAvailable();
    out["controllerActive"] = input.IsControllerActive();
    const auto& main = input.MainController();
    if (main) {
        out["mainController"] = DumpController(*main);
    } else {
        // An explicit null keeps the key present, so a reader of the dump can tell no main
        // controller from a renamed field.
        out["mainController"] = nullptr;
    }
    // The mapping column the reference names are read from.
    std::string_view column = "Keyboard";
    // Keyboard stays unless a controller is available and a main one is set. The DS3 flag counts
    // only for the Sony family: Sony with the flag gives Sony_DS3, while Xbox with it still gives
    // Xbox.
    if (input.IsControllerAvailable() && main) {
        column = main->Type == InputManager::ButtonMapType::Sony && main->IsDS3
                     ? std::string_view("Sony_DS3")
                     : FamilyName(main->Type);
    }
    out["column"] = column;
    Json controllers = Json::array();
    for (const InputManager::ControllerData& controller : input.ConnectedControllers) {
        controllers.push_back(DumpController(controller));
    }
    out["controllers"] = std::move(controllers);
    Json extra = Json::object();
    for (const InputManager::InputData& data : input.InputExtra) {
        extra[data.InputName] = ScenarioTidy(data.Value);
    }
    out["extraAxes"] = std::move(extra);
    // Reading a reference name only fills the frame's cache, which the manager empties at
    // the start of its next pass, so the game sees no difference.
    Json refs = Json::object();
    for (const InputManager::ButtonMapping& mapping : input.ButtonMap) {
        // Lookups by name use the first mapping of that name, so a repeat would only give the same
        // entry again. A name that read zero is not in refs, so its repeat is asked for again and
        // left out again.
        if (refs.contains(mapping.RefName)) {
            continue;
        }
        const float value = input.GetControllerInputValue(mapping.RefName);
        // Only names with a non-zero value are listed, which keeps an idle dump short. The test
        // uses the raw value, before ScenarioTidy.
        if (value != 0.0f) {
            refs[mapping.RefName] = ScenarioTidy(value);
        }
    }
    out["refs"] = std::move(refs);
    return out;
}

Json DumpEngineInput(const engine::input::InputService& input) {
    Json out;
    out["joysticks"] = input.GetConnectedJoystickNames();
    out["touches"] = input.GetTouchCount();
    const engine::Vec3 acceleration = input.GetAcceleration();
    out["acceleration"] = {ScenarioTidy(acceleration.x), ScenarioTidy(acceleration.y),
                           ScenarioTidy(acceleration.z)};
    out["textKeyboard"] = input.IsTextKeyboardShown();
    return out;
}

/// The game's input manager and, under "engine", the devices as the engine sees them; either
/// may be missing.
std::optional<Json> DumpInput(engine::Scene& scene) {
    // Starts as JSON null and becomes an object on the first keyed write, so with no manager the
    // engine part below still creates a valid object holding just that key.
    Json input;
    if (InputManager* manager = InputManager::Instance) {
        input = DumpInputManager(*manager);
    }
    if (const auto* engineInput = scene.GetService<engine::input::InputService>()) {
        input["engine"] = DumpEngineInput(*engineInput);
    }
    // Still null only when neither the manager nor the engine service was found; an empty optional
    // then stands for no input data.
    if (input.is_null()) {
        return std::nullopt;
    }
    return input;
}

void Register(ScenarioRegistry& registry) {
    using IM = InputManager;
    // The declared types fix the argument order the lambda relies on: a[0] is read as text and
    // a[1] as a number, so a script's "Horizontal" and 0.5 become SetAxis("Horizontal", 0.5).
    // Change the list and the lambda together.
    registry.AddCall(
        "InputManager.SetAxis", {ScenarioValueType::Text(), ScenarioValueType::Number()},
        ScenarioRegistry::OnInstance<IM>(
            [](IM& m, const Args& a, ScenarioCallContext&) { m.SetAxis(a[0].Text, a[1].Number); }));
    registry.AddCall("InputManager.RefreshControllers", &IM::RefreshControllers);
    registry.AddCall("InputManager.SetControllerActiveState", &IM::SetControllerActiveState);
    registry.AddCall("InputManager.ShowKeyboardControlHelpPopup",
                     &IM::ShowKeyboardControlHelpPopup);
    registry.AddCall("AccelerometerManager.SetCalibrationAngle",
                     &AccelerometerManager::SetCalibrationAngle);

    registry.AddDumpSection("input", 300, DumpInput);
}

// Constructed during static initialisation and handed Register, which nothing else in this file
// refers to; without this object the calls and the dump section would not be registered from here.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
