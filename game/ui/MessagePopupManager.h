#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstddef>
#include <functional>
#include <string>

namespace engine {
class Node;
namespace ui {
class Label;
}
}  // namespace engine

namespace openmoto {

/// The modal message box: a title, a body and either one confirm button or a yes/no pair,
/// each button optionally calling back into the game. There is no queue: a popup requested
/// while another is open replaces its texts, buttons and callbacks.
class MessagePopupManager : public engine::Copyable<MessagePopupManager> {
public:
    /// A button's callback; an empty function is "none".
    using CallbackFunction = std::function<void()>;

    static MessagePopupManager* Instance;

    /// The popup's root; active while a popup is open. It covers the screen so that the
    /// pointer cannot reach what lies below.
    engine::Ref<engine::Node> Container;
    engine::Ref<engine::ui::Label> TitleLabel;
    engine::Ref<engine::ui::Label> BodyLabel;
    engine::Ref<engine::Node> YesContainer;
    engine::Ref<engine::Node> NoContainer;
    engine::Ref<engine::Node> OkContainer;
    engine::Ref<engine::ui::Label> YesLabel;
    engine::Ref<engine::ui::Label> NoLabel;
    engine::Ref<engine::ui::Label> OkLabel;
    /// Callbacks of the open popup.
    CallbackFunction StoredYesFunction;
    CallbackFunction StoredNoFunction;

    /// Confirm form, caption "确定", no callback.
    void ShowMessage(const std::string& title, const std::string& body);
    /// Confirm form, caption "确定".
    void ShowMessage(const std::string& title, const std::string& body, CallbackFunction y);
    /// Confirm form with its own caption.
    void ShowMessage(const std::string& title, const std::string& body, CallbackFunction y,
                     const std::string& confirmString);
    /// Question form, captions "是的" and "不".
    void ShowMessage(const std::string& title, const std::string& body, CallbackFunction y,
                     CallbackFunction n);
    /// Question form without a no-callback (so that a bare nullptr is not read as a caption).
    void ShowMessage(const std::string& title, const std::string& body, CallbackFunction y,
                     std::nullptr_t n);
    /// Question form with its own captions.
    void ShowMessage(const std::string& title, const std::string& body, CallbackFunction y,
                     CallbackFunction n, const std::string& yesString, const std::string& noString);
    void ShowStandardMessage(const std::string& title, const std::string& body, CallbackFunction y,
                             const std::string& confirmString);
    void ShowQuestionMessage(const std::string& title, const std::string& body, CallbackFunction y,
                             CallbackFunction n, const std::string& yesString,
                             const std::string& noString);
    /// The yes and the confirm buttons: the callback first, then the popup closes.
    void OnYesClick();
    void OnNoClick();
    /// Forgets both callbacks and hides the popup.
    void CleanupStoredFunctions();

    /// Whether a popup is open.
    bool IsShown() const;

    void Awake() override;
    void OnDestroy() override;

private:
    void PlayBeep();
};

}  // namespace openmoto
