#include "game/ui/MessagePopupManager.h"

#include "engine/core/Node.h"
#include "engine/ui/Label.h"

namespace openmoto {

MessagePopupManager* MessagePopupManager::Instance = nullptr;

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

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y, std::nullptr_t /*n*/) {
    ShowQuestionMessage(title, body, std::move(y), nullptr, "是的", "不");
}

void MessagePopupManager::ShowMessage(const std::string& title, const std::string& body,
                                      CallbackFunction y, CallbackFunction n,
                                      const std::string& yesString, const std::string& noString) {
    ShowQuestionMessage(title, body, std::move(y), std::move(n), yesString, noString);
}

void MessagePopupManager::ShowStandardMessage(const std::string& /*title*/,
                                              const std::string& /*body*/, CallbackFunction y,
                                              const std::string& /*confirmString*/) {
    StoredYesFunction = std::move(y);
}

void MessagePopupManager::ShowQuestionMessage(const std::string& /*title*/,
                                              const std::string& /*body*/, CallbackFunction y,
                                              CallbackFunction n, const std::string& /*yesString*/,
                                              const std::string& /*noString*/) {
    StoredYesFunction = std::move(y);
    StoredNoFunction = std::move(n);
}

void MessagePopupManager::OnYesClick() {
    CleanupStoredFunctions();
}

void MessagePopupManager::OnNoClick() {
    CleanupStoredFunctions();
}

void MessagePopupManager::CleanupStoredFunctions() {
    StoredYesFunction = nullptr;
    StoredNoFunction = nullptr;
}

bool MessagePopupManager::IsShown() const {
    const engine::Node* node = Container.Get();
    return node != nullptr && node->IsActiveSelf();
}

void MessagePopupManager::PlayBeep() {}

}  // namespace openmoto
