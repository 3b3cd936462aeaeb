/*
 * Drives a single popup node that either informs or asks. The ShowMessage overloads differ only in
 * defaults and all end in ShowStandardMessage or ShowQuestionMessage, which beep, activate the
 * container, fill the labels, pick the buttons and store the callbacks. A click then runs the
 * stored callback and ends in CleanupStoredFunctions, which empties both slots and hides the
 * container. The container's active flag is the only record of whether a popup is open.
 */
#include "game/ui/MessagePopupManager.h"

#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "game/audio/SoundManager.h"

namespace openmoto {

MessagePopupManager* MessagePopupManager::Instance = nullptr;

namespace {

// A null reference is skipped, so a popup with an unassigned part still shows the rest.
void SetShown(const engine::Ref<engine::Node>& node, bool shown) {
    if (engine::Node* n = node.Get()) {
        n->SetActive(shown);
    }
}

void SetText(const engine::Ref<engine::ui::Label>& label, const std::string& text) {
    if (engine::ui::Label* l = label.Get()) {
        l->SetText(text);
    }
}

}  // namespace

// The first manager to wake keeps the static slot; a later one leaves it alone, and OnDestroy
// clears it only for the manager that holds it.
void MessagePopupManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void MessagePopupManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body) {
    ShowStandardMessage(title, body, nullptr, "确定");
}

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y) {
    ShowStandardMessage(title, body, std::move(y), "确定");
}

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y, const std::string& confirmString) {
    ShowStandardMessage(title, body, std::move(y), confirmString);
}

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y, CallbackFunction n) {
    ShowQuestionMessage(title, body, std::move(y), std::move(n), "是的", "不");
}

// An exact match for a literal nullptr, which could otherwise convert to either a callback or a
// string pointer.
void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y, std::nullptr_t /*n*/) {
    ShowQuestionMessage(title, body, std::move(y), nullptr, "是的", "不");
}

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y, CallbackFunction n,
                                      const std::string& yesString, const std::string& noString) {
    ShowQuestionMessage(title, body, std::move(y), std::move(n), yesString, noString);
}

void MessagePopupManager::ShowStandardMessage(const std::string& title, const std::string& body,
                                              CallbackFunction y,
                                              const std::string& confirmString) {
    PlayBeep();
    SetShown(Container, true);
    SetText(TitleLabel, title);
    SetText(BodyLabel, body);
    // All three button nodes are set each time, because a popup being replaced may have left the
    // other form's buttons active.
    SetShown(YesContainer, false);
    SetShown(NoContainer, false);
    SetShown(OkContainer, true);
    // The confirm button shares the yes slot, so OnYesClick serves both forms.
    SetText(OkLabel, confirmString);
    // The no-callback of a question this popup replaced stays until the popup closes.
    StoredYesFunction = std::move(y);
}

void MessagePopupManager::ShowQuestionMessage(const std::string& title, const std::string& body,
                                              CallbackFunction y, CallbackFunction n,
                                              const std::string& yesString,
                                              const std::string& noString) {
    PlayBeep();
    SetShown(Container, true);
    SetText(TitleLabel, title);
    SetText(BodyLabel, body);
    SetShown(YesContainer, true);
    SetShown(NoContainer, true);
    SetShown(OkContainer, false);
    SetText(YesLabel, yesString);
    SetText(NoLabel, noString);
    // Both slots are overwritten, so neither answer can reach a callback of the popup this one
    // replaced.
    StoredYesFunction = std::move(y);
    StoredNoFunction = std::move(n);
}

void MessagePopupManager::OnYesClick() {
    // Run a copy: the callback may open a popup of its own, which replaces the stored one
    // (and is then hidden at once by the cleanup below).
    if (CallbackFunction callback = StoredYesFunction) {
        callback();
    }
    CleanupStoredFunctions();
}

void MessagePopupManager::OnNoClick() {
    // Copied for the same reason as in OnYesClick. An empty function tests false, so a button
    // without a callback just closes the popup.
    if (CallbackFunction callback = StoredNoFunction) {
        callback();
    }
    CleanupStoredFunctions();
}

void MessagePopupManager::CleanupStoredFunctions() {
    StoredYesFunction = nullptr;
    StoredNoFunction = nullptr;
    SetShown(Container, false);
}

// Reads the node's own active flag; without a container the answer is false.
bool MessagePopupManager::IsShown() const {
    const engine::Node* node = Container.Get();
    return node != nullptr && node->IsActiveSelf();
}

void MessagePopupManager::PlayBeep() {
    if (SoundManager* sound = SoundManager::Instance) {
        sound->PlaySound(SoundManager::SoundList::NotificationBeep, 1.0f, 1.0f, false);
    }
}

}  // namespace openmoto
