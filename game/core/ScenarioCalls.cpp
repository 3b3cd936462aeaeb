/*
 * Turns the "set" and "call" steps of a scenario script into actions that run later. Two tables
 * drive it: Operations ties a name and argument types to code, and Fields ties a name and type to
 * code that writes one value. CompileCall and CompileSetField look the name up, parse the values
 * and fill the caller's action, so a wrong name or type is reported before the step runs. Managers
 * are looked up through their Instance when the action runs. For the compile functions, ParseArg
 * and the actions, an empty string means success and other text is the problem.
 */
#include "game/core/ScenarioCalls.h"

#include "engine/core/Scene.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/ScenarioDump.h"
#include "game/input/AccelerometerManager.h"
#include "game/input/InputManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/JarLoader.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace openmoto {
namespace {

// The type decides how ParseArg reads a word, which member of Arg it fills and what TypeName
// prints. A new type needs a case in both functions.
enum class ArgType { Bool, Number, Text, Screen, Sound, Method, Callback, Slot };

/// An argument as parsed when the script is checked.
struct Arg {
    // ParseArg fills the one member that suits the argument's type and the rest keep these
    // defaults. An operation that reads the wrong member gets false, 0 or an empty text, not an
    // error.
    bool flag = false;
    float number = 0.0f;
    std::string text;  ///< also a callback's name ("" for none)
    int value = 0;     ///< screen, sound, control method or slot
};
using Args = std::vector<Arg>;

// The whole text must be a number: "1.5x" stops at the x and is refused, as are an empty text, a
// leading space and a leading plus sign. The reading does not depend on the locale.
std::optional<float> ParseFloat(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan", so the finite test is needed to refuse them.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// Only these two lower-case spellings count; "True" and "1" give no value and so become an error
// for the caller.
std::optional<bool> ParseBool(std::string_view text) {
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return std::nullopt;
}

// The names are matched exactly. Adding a method here also means changing the two TypeName texts
// and the message in ParseArg, which spell the choices out.
std::optional<ControlMethods> ParseMethod(std::string_view text) {
    if (text == "Joystick") {
        return ControlMethods::Joystick;
    }
    if (text == "Tilt") {
        return ControlMethods::Tilt;
    }
    return std::nullopt;
}

std::optional<SaveDataManager::SaveDataTypes> ParseSlot(std::string_view text) {
    // Slots are found by trying the values 0 to 3 and comparing their keys, so a script names a
    // slot by its save key. The bound has to follow the enum if slots are added.
    for (int i = 0; i < 4; ++i) {
        const auto slot = static_cast<SaveDataManager::SaveDataTypes>(i);
        if (SaveDataManager::SlotKey(slot) == text) {
            return slot;
        }
    }
    return std::nullopt;
}

// Checks one word against its type. On success it fills arg and returns an empty string; on a
// mismatch it returns the reason and leaves arg untouched. CompileCall puts the operation's name
// in front of that reason.
std::string ParseArg(ArgType type, const std::string& word, Arg& arg) {
    switch (type) {
        case ArgType::Bool:
            if (const auto flag = ParseBool(word)) {
                arg.flag = *flag;
                return {};
            }
            return "'" + word + "' is not true or false";
        case ArgType::Number:
            if (const auto number = ParseFloat(word)) {
                arg.number = *number;
                return {};
            }
            return "'" + word + "' is not a number";
        case ArgType::Text:
            // Text takes any word, an empty one included, so this case cannot fail.
            arg.text = word;
            return {};
        case ArgType::Screen:
            // Unknown is refused even if the lookup returns it, so a script cannot ask for a
            // screen that stands for none.
            if (const auto screen = ScreenTypeFromName(word);
                screen && *screen != ScreenManager::ScreenType::Unknown) {
                arg.value = static_cast<int>(*screen);
                return {};
            }
            return "'" + word + "' is not a screen (Menu, Pause, Backscreen ...)";
        case ArgType::Sound:
            if (const auto sound = ParseSoundList(word)) {
                // Enum values travel as int in Arg and are cast back by the operation, here
                // through SoundArg.
                arg.value = static_cast<int>(*sound);
                return {};
            }
            return "'" + word + "' is not a sound (MenuMusic, ShopMusic ...)";
        case ArgType::Method:
            if (const auto method = ParseMethod(word)) {
                arg.value = static_cast<int>(*method);
                return {};
            }
            return "'" + word + "' is not a control method (Joystick, Tilt)";
        case ArgType::Callback:
            // A lone "-" means no callback. It is stored as an empty name, which
            // CallContext::Callback turns into an empty function.
            arg.text = word == "-" ? std::string() : word;
            return {};
        case ArgType::Slot:
            if (const auto slot = ParseSlot(word)) {
                arg.value = static_cast<int>(*slot);
                return {};
            }
            return "'" + word + "' is not a save slot (SavedData_Analytics ...)";
    }
    // Each case above returns, so this is reached only by a value that is not one of the
    // enumerators.
    return "unreadable argument";
}

/// What an operation can reach when it runs.
struct CallContext {
    // Held by reference, so the scene has to outlive every action compiled with it.
    engine::Scene& scene;
    ScenarioCallbackSink sink;

    // Wraps a callback name from the script in a function that a popup can hold. When the popup
    // calls it, the name is reported to the sink, which is how a script can tell which answer was
    // given.
    MessagePopupManager::CallbackFunction Callback(const std::string& name) const {
        // An empty function tells the popup there is no callback, instead of one that would report
        // an empty name.
        if (name.empty()) {
            return {};
        }
        // The sink's function and the name are copied into the lambda, so it can still be called
        // after the action that made it is gone.
        return [called = sink.Called, name] {
            if (called) {
                called(name);
            }
        };
    }
};

using Run = std::function<std::string(const Args&, CallContext&)>;

// The length of args is the exact number of words the operation takes. Its run code indexes the
// arguments without checking, relying on CompileCall to have matched both count and types.
struct Operation {
    std::string_view name;
    std::vector<ArgType> args;
    Run run;
};

/// Runs `body` on the manager's published instance.
template <class Manager, class Body>
Run On(Body body) {
    return [body](const Args& args, CallContext& context) -> std::string {
        // Instance is read on each run, not when the script is compiled, so a script can be
        // checked before its managers wake. A manager that is absent at run time gives a message,
        // and the body is skipped.
        Manager* manager = Manager::Instance;
        if (manager == nullptr) {
            return "the scene has no instance of this manager";
        }
        body(*manager, args, context);
        // The body returns nothing, so success here means that the call was made, not that it had
        // an effect.
        return {};
    };
}

using Screen = ScreenManager::ScreenType;
using Sound = SoundManager::SoundList;

// Undoes the cast to int made in ParseArg. It suits only an argument declared as Screen, because
// the number alone does not tell which enum it came from.
Screen ScreenArg(const Arg& arg) {
    return static_cast<Screen>(arg.value);
}
Sound SoundArg(const Arg& arg) {
    return static_cast<Sound>(arg.value);
}

// The table is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. CompileCall searches it from the top and takes the first matching name.
const std::vector<Operation>& Operations() {
    using A = ArgType;
    using GM = GameManager;
    using SM = SoundManager;
    using MP = MessagePopupManager;
    // In each row the type list and the indexes in the lambda must agree.
    // IngameMessageManager.ShowMessage, for instance, declares text, number, number, flag and so
    // reads a[0].text, a[1].number, a[2].number and a[3].flag. The compiler cannot catch a
    // mismatch.
    static const std::vector<Operation> kOperations = {
        {"GameManager.SetPausedState", {A::Bool}, On<GM>([](GM& m, const Args& a, CallContext&) {
             m.SetPausedState(a[0].flag);
         })},
        {"GameManager.TogglePausedState", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.TogglePausedState();
         })},
        {"GameManager.SetMutedState", {A::Bool}, On<GM>([](GM& m, const Args& a, CallContext&) {
             m.SetMutedState(a[0].flag);
         })},
        {"GameManager.SetBackscreenState",
         {A::Bool},
         On<GM>([](GM& m, const Args& a, CallContext&) { m.SetBackscreenState(a[0].flag); })},
        {"GameManager.ToggleBackscreen", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.ToggleBackscreen();
         })},
        {"GameManager.SetControlMethod",
         {A::Method},
         On<GM>([](GM& m, const Args& a, CallContext&) {
             // The number was produced by ParseMethod, so the cast gives back one of the two named
             // methods.
             m.SetControlMethod(static_cast<ControlMethods>(a[0].value));
         })},
        {"GameManager.SetTouchUIMode", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.SetTouchUIMode();
         })},
        {"GameManager.SetControllerUIMode", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.SetControllerUIMode();
         })},
        {"GameManager.SetIngameBikeSelectFlashState",
         {A::Bool},
         On<GM>([](GM& m, const Args& a, CallContext&) {
             m.SetIngameBikeSelectFlashState(a[0].flag);
         })},
        {"GameManager.OpenRateLink", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.OpenRateLink();
         })},
        {"GameManager.OpenMoreGamesLink", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.OpenMoreGamesLink();
         })},
        {"GameManager.CloseBikeSelectAction", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.CloseBikeSelectAction();
         })},
        {"GameManager.GoBikeSelectAfterAsked", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.GoBikeSelectAfterAsked();
         })},
        {"GameManager.NoBikeSelectAfterAsked", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.NoBikeSelectAfterAsked();
         })},
        {"GameManager.GoMissionSelectAfterAsked", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.GoMissionSelectAfterAsked();
         })},
        {"GameManager.NoMissionSelectAfterAsked", {}, On<GM>([](GM& m, const Args&, CallContext&) {
             m.NoMissionSelectAfterAsked();
         })},

        {"ScreenManager.SetScreen",
         {A::Screen, A::Bool},
         On<ScreenManager>([](ScreenManager& m, const Args& a, CallContext&) {
             m.SetScreen(ScreenArg(a[0]), a[1].flag);
         })},
        {"ScreenManager.HideScreen",
         {A::Screen},
         On<ScreenManager>(
             [](ScreenManager& m, const Args& a, CallContext&) { m.HideScreen(ScreenArg(a[0])); })},

        {"MessagePopupManager.ShowMessage",
         {A::Text, A::Text},
         On<MP>([](MP& m, const Args& a, CallContext&) { m.ShowMessage(a[0].text, a[1].text); })},
        {"MessagePopupManager.ShowStandardMessage",
         {A::Text, A::Text, A::Callback, A::Text},
         On<MP>([](MP& m, const Args& a, CallContext& c) {
             m.ShowStandardMessage(a[0].text, a[1].text, c.Callback(a[2].text), a[3].text);
         })},
        {"MessagePopupManager.ShowQuestionMessage",
         {A::Text, A::Text, A::Callback, A::Callback, A::Text, A::Text},
         On<MP>([](MP& m, const Args& a, CallContext& c) {
             // Arguments 2 and 3 are callback names, turned into functions only now, when the step
             // runs; 4 and 5 are plain texts. Either callback can be "-" by itself.
             m.ShowQuestionMessage(a[0].text, a[1].text, c.Callback(a[2].text),
                                   c.Callback(a[3].text), a[4].text, a[5].text);
         })},
        {"MessagePopupManager.OnYesClick", {}, On<MP>([](MP& m, const Args&, CallContext&) {
             m.OnYesClick();
         })},
        {"MessagePopupManager.OnNoClick", {}, On<MP>([](MP& m, const Args&, CallContext&) {
             m.OnNoClick();
         })},
        {"MessagePopupManager.CleanupStoredFunctions",
         {},
         On<MP>([](MP& m, const Args&, CallContext&) { m.CleanupStoredFunctions(); })},

        {"IngameMessageManager.ShowMessage",
         {A::Text, A::Number, A::Number, A::Bool},
         On<IngameMessageManager>([](IngameMessageManager& m, const Args& a, CallContext&) {
             m.ShowMessage(a[0].text, a[1].number, a[2].number, a[3].flag);
         })},
        {"IngameMessageManager.ShowNextQueuedMessage",
         {},
         On<IngameMessageManager>([](IngameMessageManager& m, const Args&, CallContext&) {
             m.ShowNextQueuedMessage();
         })},

        {"SoundManager.PlaySound",
         {A::Sound, A::Number, A::Number, A::Bool},
         On<SM>([](SM& m, const Args& a, CallContext&) {
             m.PlaySound(SoundArg(a[0]), a[1].number, a[2].number, a[3].flag);
         })},
        {"SoundManager.StopSound", {A::Sound}, On<SM>([](SM& m, const Args& a, CallContext&) {
             m.StopSound(SoundArg(a[0]));
         })},
        {"SoundManager.PauseSound", {A::Sound}, On<SM>([](SM& m, const Args& a, CallContext&) {
             m.PauseSound(SoundArg(a[0]));
         })},
        {"SoundManager.UnPauseSound", {A::Sound}, On<SM>([](SM& m, const Args& a, CallContext&) {
             m.UnPauseSound(SoundArg(a[0]));
         })},
        {"SoundManager.AdjustSound",
         {A::Sound, A::Number, A::Number},
         On<SM>([](SM& m, const Args& a, CallContext&) {
             m.AdjustSound(SoundArg(a[0]), a[1].number, a[2].number);
         })},
        {"SoundManager.FadeOutAudio",
         {A::Sound, A::Bool},
         On<SM>([](SM& m, const Args& a, CallContext&) {
             m.FadeOutAudio(SoundArg(a[0]), a[1].flag);
         })},
        {"SoundManager.FadeInAudio",
         {A::Sound, A::Number, A::Number, A::Bool},
         On<SM>([](SM& m, const Args& a, CallContext&) {
             m.FadeInAudio(SoundArg(a[0]), a[1].number, a[2].number, a[3].flag);
         })},
        {"SoundManager.MuteSound", {}, On<SM>([](SM& m, const Args&, CallContext&) {
             m.MuteSound();
         })},
        {"SoundManager.UnmuteSound", {}, On<SM>([](SM& m, const Args&, CallContext&) {
             m.UnmuteSound();
         })},
        {"SoundManager.TempMuteSound", {}, On<SM>([](SM& m, const Args&, CallContext&) {
             m.TempMuteSound();
         })},
        {"SoundManager.TempUnmuteSound", {}, On<SM>([](SM& m, const Args&, CallContext&) {
             m.TempUnmuteSound();
         })},
        {"SoundManager.UpdateSettings", {}, On<SM>([](SM& m, const Args&, CallContext&) {
             m.UpdateSettings();
         })},

        {"InputManager.SetAxis",
         {A::Text, A::Number},
         On<InputManager>([](InputManager& m, const Args& a, CallContext&) {
             m.SetAxis(a[0].text, a[1].number);
         })},
        {"InputManager.RefreshControllers",
         {},
         On<InputManager>(
             [](InputManager& m, const Args&, CallContext&) { m.RefreshControllers(); })},
        {"InputManager.SetControllerActiveState",
         {A::Bool},
         On<InputManager>([](InputManager& m, const Args& a, CallContext&) {
             m.SetControllerActiveState(a[0].flag);
         })},
        {"InputManager.ShowKeyboardControlHelpPopup",
         {},
         On<InputManager>(
             [](InputManager& m, const Args&, CallContext&) { m.ShowKeyboardControlHelpPopup(); })},
        {"AccelerometerManager.SetCalibrationAngle",
         {},
         On<AccelerometerManager>(
             [](AccelerometerManager& m, const Args&, CallContext&) { m.SetCalibrationAngle(); })},

        {"SaveDataManager.SaveSingle",
         {A::Slot},
         On<SaveDataManager>([](SaveDataManager& m, const Args& a, CallContext&) {
             // ParseSlot yields values 0 to 3 only, so the cast cannot produce a slot outside that
             // range.
             m.SaveSingle(static_cast<SaveDataManager::SaveDataTypes>(a[0].value));
         })},
        {"SaveDataManager.SaveData",
         {},
         On<SaveDataManager>([](SaveDataManager& m, const Args&, CallContext&) { m.SaveData(); })},

        {"JarLoader.DoHapticFeedback",
         {A::Number},
         [](const Args& a, CallContext&) -> std::
                                             string {
                                                 // This is a static call with no Instance to look up,
                                                 // so it does not go through On. The cast drops the
                                                 // fraction: 2.9 becomes 2.
                                                 JarLoader::DoHapticFeedback(
                                                     static_cast<int>(a[0].number));
                                                 return {};
                                             }},
        {"JarLoader.DisplayToastMessage",
         {A::Text},
         [](const Args& a, CallContext&) -> std::string {
             JarLoader::DisplayToastMessage(a[0].text);
             return {};
         }},

        {"Time.SetTimeScale",
         {A::Number},
         [](const Args& a, CallContext& c) -> std::
                                               string {
                                                   // Time belongs to the scene rather than to a
                                                   // manager, which is why the context carries the
                                                   // scene.
                                                   c.scene.GetTime().SetTimeScale(a[0].number);
                                                   return {};
                                               }},
    };
    return kOperations;
}

// The kinds of value that "set" can write. Int is kept apart from Float because whole numbers are
// parsed and range-checked separately in CompileSetField.
enum class FieldType { Bool, Int, Float, Method };

// Holds a parsed value until the action runs. Only the member matching the field's type is set,
// and the field's write function reads that same member.
struct Value {
    bool flag = false;
    int32_t whole = 0;
    float number = 0.0f;
    ControlMethods method = ControlMethods::Joystick;
};

struct Field {
    std::string_view name;
    FieldType type;
    // Stores the value in its target, or returns the reason when the owning manager is absent.
    std::function<std::string(const Value&)> write;
};

// Makes a table row from two member pointers: record picks the store inside SaveDataManager and
// member the value inside that store. The field type is worked out from the member's C++ type, so
// a row cannot declare a type that differs from its member.
template <class Record, class T>
Field RecordField(std::string_view name, Record SaveDataManager::*record, T Record::*member) {
    // Whatever is not bool, float or ControlMethods is treated as Int, so such a member must be
    // assignable from an int32_t.
    FieldType type = FieldType::Int;
    if constexpr (std::is_same_v<T, bool>) {
        type = FieldType::Bool;
    } else if constexpr (std::is_same_v<T, float>) {
        type = FieldType::Float;
    } else if constexpr (std::is_same_v<T, ControlMethods>) {
        type = FieldType::Method;
    }
    return {name, type, [record, member](const Value& value) -> std::string {
                SaveDataManager* save = SaveDataManager::Instance;
                if (save == nullptr) {
                    return "there is no SaveDataManager in this scene";
                }
                // For "PlayerAnalytics.TotalPlays" this resolves to
                // save->PlayerAnalytics.TotalPlays. The assignment changes the value in memory;
                // writing the records out is a separate step, such as a call to
                // SaveDataManager.SaveData.
                T& target = (save->*record).*member;
                // The choice has to be made at compile time: an ordinary if would also compile the
                // branch that assigns an int to a ControlMethods member, which is an error.
                if constexpr (std::is_same_v<T, bool>) {
                    target = value.flag;
                } else if constexpr (std::is_same_v<T, float>) {
                    target = value.number;
                } else if constexpr (std::is_same_v<T, ControlMethods>) {
                    target = value.method;
                } else {
                    target = value.whole;
                }
                return {};
            }};
}

// The counterpart of RecordField for a bool held directly by GameManager, with the same check for
// the instance at run time.
Field GameManagerFlag(std::string_view name, bool GameManager::*member) {
    return {name, FieldType::Bool, [member](const Value& value) -> std::string {
                if (GameManager::Instance == nullptr) {
                    return "there is no GameManager in this scene";
                }
                GameManager::Instance->*member = value.flag;
                return {};
            }};
}

const std::vector<Field>& Fields() {
    using AS = AnalyticsStore;
    using SS = SettingsStore;
    // These pointers name a member, not an object, so the table can be built while no
    // SaveDataManager exists.
    constexpr auto kAnalytics = &SaveDataManager::PlayerAnalytics;
    constexpr auto kSettings = &SaveDataManager::PlayerSettings;
    // The text is what a script must write, and the compiler does not compare it with the member
    // pointer beside it. Both have to be kept in step by hand.
    static const std::vector<Field> kFields = {
        RecordField("PlayerAnalytics.TotalPlays", kAnalytics, &AS::TotalPlays),
        RecordField("PlayerAnalytics.TotalPlayTime", kAnalytics, &AS::TotalPlayTime),
        RecordField("PlayerAnalytics.TotalIngamePlayTime", kAnalytics, &AS::TotalIngamePlayTime),
        RecordField("PlayerAnalytics.TotalLaunches", kAnalytics, &AS::TotalLaunches),
        RecordField("PlayerAnalytics.TotalCompleted", kAnalytics, &AS::TotalCompleted),
        RecordField("PlayerAnalytics.TotalFailed", kAnalytics, &AS::TotalFailed),
        RecordField("PlayerAnalytics.TotalSkipped", kAnalytics, &AS::TotalSkipped),
        RecordField("PlayerAnalytics.TotalRetries", kAnalytics, &AS::TotalRetries),
        RecordField("PlayerAnalytics.LastSelectedVehicleID", kAnalytics,
                    &AS::LastSelectedVehicleID),
        RecordField("PlayerAnalytics.TotalLevelsUnlocked", kAnalytics, &AS::TotalLevelsUnlocked),
        RecordField("PlayerAnalytics.TotalBikeSelectViews", kAnalytics, &AS::TotalBikeSelectViews),
        RecordField("PlayerAnalytics.HasSeenIntroTutorial", kAnalytics, &AS::HasSeenIntroTutorial),
        RecordField("PlayerAnalytics.HasSelectedControls", kAnalytics, &AS::HasSelectedControls),
        RecordField("PlayerAnalytics.HasBeenToldAboutSkipping", kAnalytics,
                    &AS::HasBeenToldAboutSkipping),
        RecordField("PlayerAnalytics.HasEverOpenedBikeSelect", kAnalytics,
                    &AS::HasEverOpenedBikeSelect),
        RecordField("PlayerAnalytics.HasBeenNotifiedAboutBikeSelect", kAnalytics,
                    &AS::HasBeenNotifiedAboutBikeSelect),
        RecordField("PlayerAnalytics.HasBeenNotifiedAboutMissions", kAnalytics,
                    &AS::HasBeenNotifiedAboutMissions),
        RecordField("PlayerSettings.SoundEnabled", kSettings, &SS::SoundEnabled),
        RecordField("PlayerSettings.MusicEnabled", kSettings, &SS::MusicEnabled),
        RecordField("PlayerSettings.ControlMethod", kSettings, &SS::ControlMethod),
        GameManagerFlag("GameManager.IsAndroidTVBuild", &GameManager::IsAndroidTVBuild),
        GameManagerFlag("GameManager.AlwaysAskControlSelection",
                        &GameManager::AlwaysAskControlSelection),
    };
    return kFields;
}

// Ends the message "is not a ..." in CompileSetField, so the wording shows the script's author
// which values are accepted.
std::string_view TypeName(FieldType type) {
    switch (type) {
        case FieldType::Bool:
            return "true|false";
        case FieldType::Int:
            return "whole number";
        case FieldType::Float:
            return "number";
        case FieldType::Method:
            return "Joystick|Tilt";
    }
    return "";
}

std::string_view TypeName(ArgType type) {
    switch (type) {
        case ArgType::Bool:
            return "true|false";
        case ArgType::Number:
            return "number";
        case ArgType::Text:
            return "\"text\"";
        case ArgType::Screen:
            return "screen";
        case ArgType::Sound:
            return "sound";
        case ArgType::Method:
            return "Joystick|Tilt";
        case ArgType::Callback:
            return "callback-name|-";
        case ArgType::Slot:
            return "slot";
    }
    return "";
}

// Builds the hint shown for a wrong number of arguments, such as "SoundManager.AdjustSound <sound>
// <number> <number>". It follows the type list and needs no upkeep of its own.
std::string Usage(const Operation& operation) {
    std::string usage(operation.name);
    for (ArgType type : operation.args) {
        usage += " <" + std::string(TypeName(type)) + ">";
    }
    return usage;
}

}  // namespace

// Finds the field, parses the value for its type and fills action. The target is not touched until
// that action runs, and when a message is returned action is left as it was.
std::string CompileSetField(const std::string& field, const std::string& value,
                            ScenarioAction& action) {
    for (const Field& candidate : Fields()) {
        if (candidate.name != field) {
            continue;
        }
        Value parsed;
        // Stays false when the text does not parse, which leads to the shared message after the
        // switch. The range error for whole numbers returns from inside instead.
        bool ok = false;
        switch (candidate.type) {
            case FieldType::Bool:
                if (const auto flag = ParseBool(value)) {
                    parsed.flag = *flag;
                    ok = true;
                }
                break;
            case FieldType::Float:
                if (const auto number = ParseFloat(value)) {
                    parsed.number = *number;
                    ok = true;
                }
                break;
            case FieldType::Int: {
                // Read as an integer: a float would round 16777217 to 16777216.
                int64_t whole = 0;
                // Reading into 64 bits lets 3000000000 parse in full and then fail the 32-bit
                // check with a clear message. A number too long even for 64 bits is reported by
                // from_chars as out of range, with end still placed after its last digit.
                const auto [end, error] =
                    std::from_chars(value.data(), value.data() + value.size(), whole);
                const bool complete = end == value.data() + value.size();
                // Requiring the whole text first means that "99999999999x" is called not a whole
                // number rather than out of range.
                if (complete &&
                    (error == std::errc::result_out_of_range ||
                     (error == std::errc() && (whole < std::numeric_limits<int32_t>::min() ||
                                               whole > std::numeric_limits<int32_t>::max())))) {
                    return "set " + field + ": '" + value + "' is out of range (" +
                           std::to_string(std::numeric_limits<int32_t>::min()) + " to " +
                           std::to_string(std::numeric_limits<int32_t>::max()) + ")";
                }
                // The error must be checked as well as the end: for an empty text end already
                // equals the end of the value, but from_chars reports an invalid argument.
                if (complete && error == std::errc()) {
                    parsed.whole = static_cast<int32_t>(whole);
                    ok = true;
                }
                break;
            }
            case FieldType::Method:
                if (const auto method = ParseMethod(value)) {
                    parsed.method = *method;
                    ok = true;
                }
                break;
        }
        if (!ok) {
            return "set " + field + ": '" + value + "' is not a " +
                   std::string(TypeName(candidate.type));
        }
        // Copies of the write function and the parsed value are captured, so the action needs
        // neither the strings nor another search when it runs, and it can run more than once.
        action = [write = candidate.write, parsed] { return write(parsed); };
        return {};
    }
    return "set: unknown field '" + field + "' (see docs/scenarios.md for the list)";
}

// Compiles one call, where words holds the operation's name followed by its arguments. There must
// be at least the name, as at(0) throws on an empty list. As with CompileSetField, action changes
// only on success.
std::string CompileCall(const std::vector<std::string>& words, ScenarioCallbackSink sink,
                        engine::Scene& scene, ScenarioAction& action) {
    const std::string& name = words.at(0);
    for (const Operation& operation : Operations()) {
        if (operation.name != name) {
            continue;
        }
        // No argument is optional: SoundManager.AdjustSound takes three, so words must hold
        // exactly four. The subtraction cannot wrap, because at(0) has already proved that one
        // word exists.
        if (words.size() - 1 != operation.args.size()) {
            return "usage: call " + Usage(operation);
        }
        Args args(operation.args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            // The offset of 1 skips the name. Checking stops at the first bad argument, so a
            // script with two mistakes hears about them one at a time.
            const std::string problem = ParseArg(operation.args[i], words[i + 1], args[i]);
            if (!problem.empty()) {
                return "call " + name + ": " + problem;
            }
        }
        // The action owns its arguments, the sink and a copy of the name, since words may be gone
        // by the time it runs; the scene alone is still a reference. It is mutable because run
        // takes the context by non-const reference.
        action = [run = operation.run, args = std::move(args),
                  context = CallContext{scene, std::move(sink)}, name]() mutable {
            const std::string problem = run(args, context);
            // The name is added to a real problem only. Prefixing an empty result would turn
            // success into an error.
            return problem.empty() ? problem : "call " + name + ": " + problem;
        };
        return {};
    }
    return "call: unknown operation '" + name + "' (see docs/scenarios.md for the list)";
}

}  // namespace openmoto
