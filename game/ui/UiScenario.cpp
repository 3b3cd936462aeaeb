// What scripts can do with the screen stack, the popup and the in-level toast, and the
// `screens`, `popup` and `toast` keys of a dump.

#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/ui/ScreenTypeNames.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using ScreenType = ScreenManager::ScreenType;
using Args = ScenarioRegistry::Values;
using Type = ScenarioValueType;

// An empty reference counts as inactive, and so does a node that is switched on beneath a
// switched-off ancestor.
bool IsActive(const engine::Ref<engine::Node>& node) {
    return node && node->IsActiveInHierarchy();
}

// A missing label reads as empty text, so the dump keeps the same keys whether or not the
// interface is fully wired.
std::string LabelText(const engine::Ref<engine::ui::Label>& label) {
    return label ? label->GetText() : std::string();
}

// Reports the open screens twice from different sources: "active" copies the manager's own list in
// its stored order, while "open" asks IsScreenActive about each value in enum order. A script can
// therefore notice when the two disagree.
Json DumpScreens(const ScreenManager& screens) {
    Json out;
    out["topmost"] = ScreenTypeName(screens.GetTopmostScreen());
    // Starting from an explicit array matters: a default-constructed Json is null, so an empty
    // list would be dumped as null instead of [].
    Json active = Json::array();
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
        // Each inner pair starts with a string, so nlohmann::json reads the braces as an object
        // with two keys rather than as nested arrays.
        queue.push_back(
            {{"type", ScreenTypeName(request.Type)}, {"closeOthers", request.CloseOthers}});
    }
    out["queue"] = std::move(queue);
    out["ingame"] = screens.IsIngame();
    return out;
}

// Lists only the captions of buttons whose containers are active, in the fixed order yes, no, ok,
// so a script sees what the player could press.
Json DumpPopup(const MessagePopupManager& popup) {
    Json out;
    out["shown"] = popup.IsShown();
    out["title"] = LabelText(popup.TitleLabel);
    out["body"] = LabelText(popup.BodyLabel);
    Json buttons = Json::array();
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
    // A stored function cannot be written to JSON, so only whether one is set is recorded.
    out["hasYesCallback"] = static_cast<bool>(popup.StoredYesFunction);
    out["hasNoCallback"] = static_cast<bool>(popup.StoredNoFunction);
    return out;
}

Json DumpToast(const IngameMessageManager& toast) {
    Json out;
    out["visible"] = toast.IsMessageVisible;
    out["text"] = LabelText(toast.MessageLabel);
    out["opacity"] = ScenarioTidy(toast.GetOpacity());
    out["displayTime"] = ScenarioTidy(toast.ActiveMessageDisplayTime);
    out["fadeTime"] = ScenarioTidy(toast.ActiveMessageFadeTime);
    out["fadeInOutTime"] = ScenarioTidy(toast.FadeInOutTime);
    Json queue = Json::array();
    // Queued messages appear as text alone; their timings are left out, while those of the active
    // message are given above.
    for (const QueuedIngameMessageStorage& message : toast.MessageQueue) {
        queue.push_back(message.Message);
    }
    out["queue"] = std::move(queue);
    return out;
}

std::optional<ScreenType> ParseScreen(std::string_view name) {
    const std::optional<ScreenType> screen = ScreenTypeFromName(name);
    // The name table also accepts "Unknown", which is no screen a script may ask for. An empty
    // optional compares unequal to it, so an unrecognised name falls through and is returned as
    // nullopt too.
    if (screen == ScreenType::Unknown) {
        return std::nullopt;
    }
    return screen;
}

// Binds script call names to manager methods and dump keys to the functions above. In each call
// the type list and the a[i] indexes describe the same arguments, so adding or reordering one
// means changing both. The names are what scripts refer to, so renaming one breaks the scripts
// that use it.
void Register(ScenarioRegistry& registry) {
    const Type screen =
        Type::Choice<ScreenType>("screen", "a screen (Menu, Pause, Backscreen ...)", ParseScreen);
    registry.AddCall("ScreenManager.SetScreen", {screen, Type::Bool()},
                     ScenarioRegistry::OnInstance<ScreenManager>(
                         [](ScreenManager& m, const Args& a, ScenarioCallContext&) {
                             // A Choice argument carries its enum value in Whole, hence the cast
                             // back to ScreenType.
                             m.SetScreen(static_cast<ScreenType>(a[0].Whole), a[1].Flag);
                         }));
    registry.AddCall("ScreenManager.HideScreen", {screen},
                     ScenarioRegistry::OnInstance<ScreenManager>(
                         [](ScreenManager& m, const Args& a, ScenarioCallContext&) {
                             m.HideScreen(static_cast<ScreenType>(a[0].Whole));
                         }));

    using MP = MessagePopupManager;
    registry.AddCall(
        "MessagePopupManager.ShowMessage", {Type::Text(), Type::Text()},
        ScenarioRegistry::OnInstance<MP>([](MP& m, const Args& a, ScenarioCallContext&) {
            // Two texts select the overload without callbacks; the calls below are for popups that
            // run script callbacks.
            m.ShowMessage(a[0].Text, a[1].Text);
        }));
    registry.AddCall(
        "MessagePopupManager.ShowStandardMessage",
        {Type::Text(), Type::Text(), Type::Callback(), Type::Text()},
        ScenarioRegistry::OnInstance<MP>([](MP& m, const Args& a, ScenarioCallContext& c) {
            // The third argument is the text a script gives for a callback; the call context turns
            // it into something the popup can store and run.
            m.ShowStandardMessage(a[0].Text, a[1].Text, c.Callback(a[2].Text), a[3].Text);
        }));
    registry.AddCall(
        "MessagePopupManager.ShowQuestionMessage",
        {Type::Text(), Type::Text(), Type::Callback(), Type::Callback(), Type::Text(),
         Type::Text()},
        ScenarioRegistry::OnInstance<MP>([](MP& m, const Args& a, ScenarioCallContext& c) {
            // Arguments 2 and 3 are the yes and no callbacks and must stay in that order, or a
            // script's answers would be swapped.
            m.ShowQuestionMessage(a[0].Text, a[1].Text, c.Callback(a[2].Text),
                                  c.Callback(a[3].Text), a[4].Text, a[5].Text);
        }));
    // These methods take nothing from the script, so the member pointer is enough and no lambda
    // has to unpack arguments.
    registry.AddCall("MessagePopupManager.OnYesClick", &MP::OnYesClick);
    registry.AddCall("MessagePopupManager.OnNoClick", &MP::OnNoClick);
    registry.AddCall("MessagePopupManager.CleanupStoredFunctions", &MP::CleanupStoredFunctions);

    using IM = IngameMessageManager;
    registry.AddCall(
        "IngameMessageManager.ShowMessage",
        {Type::Text(), Type::Number(), Type::Number(), Type::Bool()},
        ScenarioRegistry::OnInstance<IM>([](IM& m, const Args& a, ScenarioCallContext&) {
            m.ShowMessage(a[0].Text, a[1].Number, a[2].Number, a[3].Flag);
        }));
    registry.AddCall("IngameMessageManager.ShowNextQueuedMessage", &IM::ShowNextQueuedMessage);

    // The dump functions take their managers by const reference, so a section added here should
    // only read state and not change what it reports.
    registry.AddDumpSection("screens", 100,
                            ScenarioRegistry::FromInstance<ScreenManager>(DumpScreens));
    registry.AddDumpSection("popup", 110,
                            ScenarioRegistry::FromInstance<MessagePopupManager>(DumpPopup));
    registry.AddDumpSection("toast", 120,
                            ScenarioRegistry::FromInstance<IngameMessageManager>(DumpToast));
}

// Constructed during static initialisation, this object is the only use of Register. Everything in
// here has internal linkage, so in a static library the linker may drop the whole object file, and
// the calls with it, unless it is told to keep it.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
