#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/InputInjector.h"
#include "engine/input/InputService.h"
#include "engine/input/PlatformEvents.h"
#include "engine/ui/Label.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/missions/MissionManager.h"
#include "game/platform/JarLoader.h"
#include "game/platform/PlatformBridge.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace openmoto::testing {

/// Companion code that only writes down the toasts it is asked for.
class ToastRecorder final : public PlatformBridge {
public:
    explicit ToastRecorder(std::vector<std::string>* toasts) : mToasts(toasts) {}

    bool HasActivityContext() const override { return true; }
    void HapticFeedback(int /*type*/) override {}
    void DisplayToast(std::string_view text, int /*duration*/) override {
        mToasts->emplace_back(text);
    }
    void ForceEndToast() override {}
    std::string GetPackageList(std::string_view /*searchString*/) override { return {}; }
    int64_t GetInstallTimestamp() override { return -1; }
    int GetDensity() override { return 96; }
    float GetXDPI() override { return 96.0f; }
    float GetYDPI() override { return 96.0f; }
    std::string GetSelfPackageName() override { return "test"; }

private:
    std::vector<std::string>* mToasts;
};

/// A headless game scene with what the input manager talks to: the engine's input service
/// (fed by an injector through a platform event hub), a popup with plain labels, a screen
/// stack whose in-game answer the test sets through `missions`, a game manager that is never woken
/// (its fields are all the input code reads) and the platform bridge writing toasts into `toasts`.
class InputWorld : public ::testing::Test {
protected:
    InputWorld() {
        auto* bridge = scene.CreateNode("PlatformBridgeLink")->AddComponent<JarLoaderSceneLink>();
        bridge->BridgeFactory = [this] { return std::make_unique<ToastRecorder>(&toasts); };
        input.Attach(scene);
        events.AddListener(input);

        GameManager::Instance = &game;
        MissionManager::Instance = &missions;

        // Built inactive so that the managers wake with their references in place.
        engine::Node* screensNode = scene.CreateNode("Screens");
        screensNode->SetActive(false);
        screens = screensNode->AddComponent<ScreenManager>();
        for (int i = 0; i < ScreenManager::kScreenCount; ++i) {
            engine::Node* root = scene.CreateNode("Screen" + std::to_string(i), screensNode);
            root->SetActive(false);
            screens->ScreenObj.emplace_back(root);
        }
        screensNode->SetActive(true);

        engine::Node* popupNode = scene.CreateNode("Popup");
        popupNode->SetActive(false);
        popups = popupNode->AddComponent<MessagePopupManager>();
        popups->Container = scene.CreateNode("Container", popupNode);
        popups->TitleLabel = AddLabel("Title", popupNode);
        popups->BodyLabel = AddLabel("Body", popupNode);
        popups->YesContainer = scene.CreateNode("Yes", popupNode);
        popups->NoContainer = scene.CreateNode("No", popupNode);
        popups->OkContainer = scene.CreateNode("Ok", popupNode);
        popups->YesLabel = AddLabel("YesLabel", popups->YesContainer.Get());
        popups->NoLabel = AddLabel("NoLabel", popups->NoContainer.Get());
        popups->OkLabel = AddLabel("OkLabel", popups->OkContainer.Get());
        popups->Container->SetActive(false);
        popupNode->SetActive(true);

        managers = scene.CreateNode("Managers");
        manager = managers->AddComponent<InputManager>();
    }

    ~InputWorld() override {
        scene.Quit();
        if (GameManager::Instance == &game) {
            GameManager::Instance = nullptr;
        }
        if (MissionManager::Instance == &missions) {
            MissionManager::Instance = nullptr;
        }
    }

    engine::ui::Label* AddLabel(const std::string& name, engine::Node* parent) {
        return scene.CreateNode(name, parent)->AddComponent<engine::ui::Label>();
    }

    void Frame() {
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }

    /// Connects a pad by name and lets the manager see it.
    int Connect(const std::string& name) {
        const int id = inject.ConnectController(name);
        Frame();
        return id;
    }
    void Button(int pad, const char* button, bool down) {
        inject.SetControllerButton(pad, button, down);
        Frame();
    }

    bool PopupShown() const { return popups->IsShown(); }
    std::string PopupTitle() const { return popups->TitleLabel->GetText(); }
    std::string PopupBody() const { return popups->BodyLabel->GetText(); }

    engine::ManualClock clock;
    engine::input::InputService input;
    engine::input::PlatformEventHub events;
    engine::input::InputInjector inject{input, &events};
    engine::Scene scene{&clock};
    GameManager game;
    ScreenManager* screens = nullptr;
    MessagePopupManager* popups = nullptr;
    engine::Node* managers = nullptr;
    InputManager* manager = nullptr;
    std::vector<std::string> toasts;
    /// A free ride is being played while its flag is set.
    MissionManager missions;
};

}  // namespace openmoto::testing
