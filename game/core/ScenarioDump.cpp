/*
 * Builds one ordered JSON report of the running game. DumpGameState starts from the frame and time
 * values, then passes each manager it finds, through a static Instance pointer or a scene service,
 * to a Dump helper and stores the result under its own key. A manager that is absent leaves its
 * key out, so a reader must test for a section before using it. The JSON type keeps insertion
 * order, so the order of the statements is the order of the output. Floats go through Tidy or
 * TidyFloats to print short and stable. The screen name table at the top serves both directions of
 * the public name conversion.
 */
#include "game/core/ScenarioDump.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/InputService.h"
#include "engine/ui/Label.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SaveInspector.h"
#include "game/platform/JarLoader.h"
#include "game/platform/OpenUrl.h"
#include "game/platform/SystemToast.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"

#include <array>
#include <charconv>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using ScreenType = ScreenManager::ScreenType;

// Indexed by the numeric value of ScreenType, so the order here must follow the enum. The last
// entry is the fallback for values outside the table. Too many names fail to compile, but too few
// leave empty names at the end, and the fallback would then be empty.
constexpr std::array<std::string_view, ScreenManager::kScreenCount + 1> kScreenNames = {
    "Loading",         "Menu",          "Ingame",      "Pause",      "Backscreen",
    "ControlSelect",   "OutOfFuel",     "LevelSelect", "BikeSelect", "MissionSelect",
    "MissionComplete", "MissionFailed", "Options",     "Unknown",
};

/// The float as its shortest decimal form, so that 0.02f prints as 0.02, not as the
/// double nearest to it.
double Tidy(float value) {
    // The shortest form of a float fits easily in 32 characters, so the error code of to_chars is
    // not looked at. The end pointer it returns is needed because no terminating zero is written.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    double tidy = 0.0;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

/// Times add up in single precision; nine digits keep every frame apart.
double Tidy(double value) {
    char text[32];
    // General format counts significant digits, not decimals: 12.3456789012 becomes 12.3456789.
    const auto written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 9);
    double tidy = 0.0;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

/// Tidies every number of a tree of single-precision fields (the save records).
void TidyFloats(Json& tree) {
    // Integers and booleans fail this test and stay as they are. Narrowing to float recovers the
    // field's original value, since widening it to double lost nothing: 0.02f is held as about
    // 0.01999999955 and comes out as 0.02. A field that is a real double would lose digits here.
    if (tree.is_number_float()) {
        tree = Tidy(static_cast<float>(tree.get<double>()));
        return;
    }
    // Arrays and objects are both walked. Iterating an object yields its values by reference, so
    // they change in place and the keys keep their order.
    if (tree.is_structured()) {
        for (Json& child : tree) {
            TidyFloats(child);
        }
    }
}

// A missing node counts as inactive. The hierarchy test also turns false when a parent is switched
// off, not just the node itself.
bool IsActive(const engine::Ref<engine::Node>& node) {
    return node && node->IsActiveInHierarchy();
}

// A missing label and a label without text both give an empty string, so the report does not tell
// them apart.
std::string LabelText(const engine::Ref<engine::ui::Label>& label) {
    return label ? label->GetText() : std::string();
}

// Its object becomes the root of the whole report, so these keys sit beside the section names and
// must not clash with them.
Json DumpTime(const engine::Scene& scene) {
    const engine::Time& time = scene.GetTime();
    Json out;
    out["frame"] = time.GetFrameCount();
    out["time"] = Tidy(time.GetTime());
    out["realTime"] = Tidy(time.GetUnscaledTime());
    out["timeScale"] = Tidy(time.GetTimeScale());
    // Starting from an explicit array makes an empty list print as [] where a default value would
    // print as null. The other lists here do the same.
    Json roots = Json::array();
    for (const auto& root : scene.GetRoots()) {
        if (root->IsActiveInHierarchy()) {
            roots.push_back(root->GetName());
        }
    }
    out["roots"] = std::move(roots);
    return out;
}

Json DumpScreens(const ScreenManager& screens) {
    Json out;
    out["topmost"] = ScreenTypeName(screens.GetTopmostScreen());
    Json active = Json::array();
    // Keeps the order of the manager's own list, while the open list below asks about each screen
    // in enum order. Comparing the two shows whether the list and the per-screen answer agree.
    for (ScreenType screen : screens.ActiveScreens) {
        active.push_back(ScreenTypeName(screen));
    }
    out["active"] = std::move(active);
    Json open = Json::array();
    for (int i = 0; i < ScreenManager::kScreenCount; ++i) {
        if (screens.IsScreenActive(static_cast<ScreenType>(i))) {
            open.push_back(ScreenTypeName(static_cast<ScreenType>(i)));
        }
    }
    out["open"] = std::move(open);
    Json queue = Json::array();
    for (const ScreenQueue& request : screens.ScreenQueueList) {
        // Each inner pair starts with a string, so the JSON library reads the braces as one object
        // with two keys.
        queue.push_back(
            {{"type", ScreenTypeName(request.Type)}, {"closeOthers", request.CloseOthers}});
    }
    out["queue"] = std::move(queue);
    out["ingame"] = screens.IsIngame();
    return out;
}

Json DumpPopup(const MessagePopupManager& popup) {
    Json out;
    out["shown"] = popup.IsShown();
    out["title"] = LabelText(popup.TitleLabel);
    out["body"] = LabelText(popup.BodyLabel);
    Json buttons = Json::array();
    // The labels come in the fixed order yes, no, ok, and only for containers that are active
    // together with their parents. A popup hidden through a parent node therefore lists no
    // buttons, even if its labels still hold text.
    if (IsActive(popup.YesContainer)) {
        buttons.push_back(LabelText(popup.YesLabel));
    }
    if (IsActive(popup.NoContainer)) {
        buttons.push_back(LabelText(popup.NoLabel));
    }
    if (IsActive(popup.OkContainer)) {
        buttons.push_back(LabelText(popup.OkLabel));
    }
    out["buttons"] = std::move(buttons);
    // Tells only whether a callback is stored; it is not invoked.
    out["hasYesCallback"] = static_cast<bool>(popup.StoredYesFunction);
    out["hasNoCallback"] = static_cast<bool>(popup.StoredNoFunction);
    return out;
}

Json DumpToast(const IngameMessageManager& toast) {
    Json out;
    out["visible"] = toast.IsMessageVisible;
    out["text"] = LabelText(toast.MessageLabel);
    out["opacity"] = Tidy(toast.GetOpacity());
    out["displayTime"] = Tidy(toast.ActiveMessageDisplayTime);
    out["fadeTime"] = Tidy(toast.ActiveMessageFadeTime);
    out["fadeInOutTime"] = Tidy(toast.FadeInOutTime);
    Json queue = Json::array();
    for (const QueuedIngameMessageStorage& message : toast.MessageQueue) {
        queue.push_back(message.Message);
    }
    out["queue"] = std::move(queue);
    return out;
}

std::string_view ControlMethodName(ControlMethods method) {
    // Any value other than Tilt reads as Joystick.
    return method == ControlMethods::Tilt ? "Tilt" : "Joystick";
}

Json DumpGameManager(const GameManager& game) {
    Json out;
    out["paused"] = game.IsPaused;
    out["muted"] = game.IsMuted;
    out["timescaleBeforePause"] = Tidy(game.TimescaleBeforePause);
    out["mutedBeforePause"] = game.MutedStateBeforePause;
    out["backscreenOpen"] = game.IsBackscreenOpen;
    out["wasPausedBeforeBackscreen"] = game.WasPausedBeforeBackscreen;
    out["controlMethod"] = ControlMethodName(game.SelectedControlMethod);
    // The key is left out when there is no container. This looks at the container's own flag, so a
    // hidden parent does not change the answer.
    if (game.ButtonControlsContainer) {
        out["buttonControlsShown"] = game.ButtonControlsContainer->IsActiveSelf();
    }
    const auto& toggles = game.ControllerInputToggleObjects;
    // The third toggle object decides the mode, so the list needs at least three entries and that
    // one must be set. The mode is touch when its active flag equals TouchModeFirstObjRef: both
    // false gives touch, active with a false reference gives controller.
    if (toggles.size() > 2 && toggles[2]) {
        out["uiMode"] =
            toggles[2]->IsActiveSelf() == game.TouchModeFirstObjRef ? "touch" : "controller";
    }
    out["timeSinceLevelEnter"] = Tidy(game.TimeSinceLevelEnter);
    out["mapsReady"] = game.IsMapsReady;
    return out;
}

// There is no default label, so a compiler can warn when a new family lacks a case. Default and
// any unlisted value reach the final return.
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

Json DumpInputManager(InputManager& input) {
    Json out;
    out["controllerAvailable"] = input.IsControllerAvailable();
    out["controllerActive"] = input.IsControllerActive();
    const auto& main = input.MainController();
    if (main) {
        out["mainController"] = DumpController(*main);
    } else {
        // An explicit null keeps the key present when there is no main controller.
        out["mainController"] = nullptr;
    }
    // The mapping column the reference names are read from.
    std::string_view column = "Keyboard";
    // Without an available controller and a main one the column stays Keyboard. The DS3 flag
    // counts only for the Sony family: Sony with it gives Sony_DS3, Sony without it gives Sony,
    // and Xbox with it is still Xbox.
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
        // If two entries share a name, the later one wins.
        extra[data.InputName] = Tidy(data.Value);
    }
    out["extraAxes"] = std::move(extra);
    // Reading a reference name only fills the frame's cache, which the manager empties at
    // the start of its next pass, so the game sees no difference.
    Json refs = Json::object();
    for (const InputManager::ButtonMapping& mapping : input.ButtonMap) {
        // Only names with a nonzero value are recorded, so this skips repeats of those; a repeated
        // name that read zero is simply read again.
        if (refs.contains(mapping.RefName)) {
            continue;
        }
        const float value = input.GetControllerInputValue(mapping.RefName);
        // Inputs at rest are left out, so a name missing from refs means zero.
        if (value != 0.0f) {
            refs[mapping.RefName] = Tidy(value);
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
    // Three plain numbers in braces form a JSON array in the order x, y, z, since they are not
    // name and value pairs.
    out["acceleration"] = {Tidy(acceleration.x), Tidy(acceleration.y), Tidy(acceleration.z)};
    out["textKeyboard"] = input.IsTextKeyboardShown();
    return out;
}

// Reports the records as they are in memory, including changes not yet written to the store. Each
// record sits under its slot key.
Json DumpLiveSave(const SaveDataManager& save) {
    using Slot = SaveDataManager::SaveDataTypes;
    Json out;
    out[SaveDataManager::SlotKey(Slot::SavedData_Modes)] =
        SaveRootToJson(SaveRoot(save.PlayerModes));
    out[SaveDataManager::SlotKey(Slot::SavedData_Settings)] =
        SaveRootToJson(SaveRoot(save.PlayerSettings));
    out[SaveDataManager::SlotKey(Slot::SavedData_Analytics)] =
        SaveRootToJson(SaveRoot(save.PlayerAnalytics));
    out[SaveDataManager::SlotKey(Slot::SavedData_VehicleData)] =
        SaveRootToJson(SaveRoot(save.PlayerVehicleData));
    // Runs once after all four records are in the tree, so a record added below this line would
    // keep its long float digits.
    TidyFloats(out);
    return out;
}

std::string_view FadeName(SoundManager::Directions direction) {
    switch (direction) {
        case SoundManager::Directions::In:
            return "In";
        case SoundManager::Directions::Out:
            return "Out";
        case SoundManager::Directions::None:
            break;
    }
    return "None";
}

Json DumpSounds(const SoundManager& sounds) {
    Json out;
    out["soundEnabled"] = sounds.IsSoundEnabled();
    out["lastTimeScale"] = Tidy(sounds.LastTimeScale);
    Json playing = Json::object();
    Json fades = Json::object();
    for (int i = 0; i < SoundManager::kSoundCount; ++i) {
        const auto slot = static_cast<SoundManager::SoundList>(i);
        // The fade is read before the source is checked, so a fade wanted on a slot that has no
        // source or is silent still shows up.
        const SoundManager::Directions fade = sounds.GetWantedFadeDirection(slot);
        if (fade != SoundManager::Directions::None) {
            fades[SoundListName(slot)] = FadeName(fade);
        }
        const engine::audio::AudioSource* source = sounds.GetSource(slot);
        // A paused sound is still listed as playing, with its paused flag set; only stopped slots
        // and slots without a source are skipped.
        if (source == nullptr || !(source->IsPlaying() || source->IsPaused())) {
            continue;
        }
        playing[SoundListName(slot)] = {{"volume", Tidy(source->GetVolume())},
                                        {"pitch", Tidy(source->GetPitch())},
                                        {"loop", source->GetLoop()},
                                        {"paused", source->IsPaused()}};
    }
    out["playing"] = std::move(playing);
    out["fades"] = std::move(fades);
    return out;
}

Json DumpMixers(const engine::audio::AudioSystem& audio) {
    Json out = Json::array();
    for (const engine::audio::AudioMixer* mixer : audio.GetMixers()) {
        Json parameters = Json::object();
        for (const std::string& name : mixer->GetExposedParameterNames()) {
            float value = 0.0f;
            // A parameter whose value cannot be read is left out, not reported as zero.
            if (mixer->GetFloat(name, value)) {
                parameters[name] = Tidy(value);
            }
        }
        // The mixers form an array, not an object keyed by name, so two with the same name would
        // both appear.
        out.push_back({{"name", mixer->GetName()}, {"parameters", std::move(parameters)}});
    }
    return out;
}

Json DumpPlatform(const engine::Scene& scene, const GameContext* context) {
    Json out;
    const JarLoaderSceneLink* bridge = JarLoaderSceneLink::Of(scene);
    // Without a bridge in the scene the count reads as zero, the same as when no haptics were
    // requested.
    out["haptics"] = bridge != nullptr ? bridge->HapticRequestCount : 0;
    if (const SystemToast* toast = JarLoader::GetToastOverlay()) {
        out["systemToast"] = {{"text", toast->GetCurrentText()},
                              {"queued", toast->GetQueuedCount()}};
    } else {
        // Same shape as the branch above, so readers find both keys even when no toast overlay
        // exists.
        out["systemToast"] = {{"text", ""}, {"queued", 0}};
    }
    // Both link keys depend on the game context and are absent without it.
    if (context != nullptr) {
        out["links"] = context->Links.GetRecordedUrls();
        out["refusedLinks"] = context->Links.GetRefusedCount();
    }
    return out;
}

}  // namespace

std::string_view ScreenTypeName(ScreenType screen) {
    // The unsigned cast lets one comparison cover both ends: a value of -1 becomes a huge index
    // and takes the fallback name.
    const auto index = static_cast<size_t>(screen);
    return index < kScreenNames.size() ? kScreenNames[index] : kScreenNames.back();
}

// The match is exact, including case, and a name outside the table gives no value. The search
// covers the whole table, so the fallback name also matches and yields the value of its index.
std::optional<ScreenType> ScreenTypeFromName(std::string_view name) {
    for (size_t i = 0; i < kScreenNames.size(); ++i) {
        if (kScreenNames[i] == name) {
            return static_cast<ScreenType>(i);
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json DumpGameState(engine::Scene& scene) {
    Json out = DumpTime(scene);
    if (const ScreenManager* screens = ScreenManager::Instance) {
        out["screens"] = DumpScreens(*screens);
    }
    if (const MessagePopupManager* popup = MessagePopupManager::Instance) {
        out["popup"] = DumpPopup(*popup);
    }
    if (const IngameMessageManager* toast = IngameMessageManager::Instance) {
        out["toast"] = DumpToast(*toast);
    }
    if (const GameManager* game = GameManager::Instance) {
        out["game"] = DumpGameManager(*game);
    }
    // Stays null until one of the two sources below adds something. Writing a key to a null value
    // turns it into an object, so the engine part works without the manager, and with neither the
    // input section is left out.
    Json input;
    if (InputManager* manager = InputManager::Instance) {
        input = DumpInputManager(*manager);
    }
    if (const auto* engineInput = scene.GetService<engine::input::InputService>()) {
        input["engine"] = DumpEngineInput(*engineInput);
    }
    if (!input.is_null()) {
        out["input"] = std::move(input);
    }
    if (const SaveDataManager* save = SaveDataManager::Instance) {
        out["save"] = DumpLiveSave(*save);
    }
    const auto* context = scene.GetService<GameContext>();
    if (context != nullptr) {
        // What a restart would load: the slots as the preference store holds them now.
        out["stored"] = InspectSaveSlots(context->Preferences, context->Config.Save).Report;
        // Tidied in the same way as the live records, so that rounding alone makes no difference
        // between save and stored.
        TidyFloats(out["stored"]);
    }
    if (const SoundManager* sounds = SoundManager::Instance) {
        out["sound"] = DumpSounds(*sounds);
    }
    if (const auto* audio = scene.GetService<engine::audio::AudioSystem>()) {
        out["mixers"] = DumpMixers(*audio);
    }
    // This section is written even without a context, so the pointer is passed on unchecked and
    // the helper tests it.
    out["platform"] = DumpPlatform(scene, context);
    return out;
}

}  // namespace openmoto
