#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/PlatformEvents.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"
#include "game/audio/SoundManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/JarLoader.h"
#include "game/ui/GameUi.h"
#include "game/ui/IngameLabelManager.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace openmoto::testing {

/// A headless game interface: the toolkit on a 1280×720 screen, the null audio device with a
/// source per sound, a save manager over a memory store, and BuildGameUi's tree and managers.
/// Frames are 1/60 s of real time unless a test says otherwise.
class GameUiTest : public ::testing::Test {
protected:
    using ScreenType = ScreenManager::ScreenType;

    GameUiTest() {
        SaveDataManager::Instance = &save;
        MissionManager::Instance = &missions;
        bridge = scene.CreateNode("PlatformBridgeLink")->AddComponent<JarLoaderSceneLink>();
        events.AddListener(toolkit);
        toolkit.SetScreenSize(1280, 720);

        engine::Node* soundNode = scene.CreateNode("SoundManager");
        std::vector<engine::Ref<engine::audio::AudioSource>> sources;
        const std::vector<float> samples(8000, 0.1f);
        for (int i = 0; i < SoundManager::kSoundCount; ++i) {
            engine::Node* node = scene.CreateNode("Sound", soundNode);
            auto* source = node->AddComponent<engine::audio::AudioSource>();
            source->SetClip(engine::audio::AudioClip::Create("tone", 8000, 1, samples));
            sources.emplace_back(source);
        }
        sounds = soundNode->AddComponent<SoundManager>(std::vector<engine::audio::AudioMixer*>{},
                                                       std::move(sources));

        game = scene.CreateNode("Game");
        ui = BuildGameUi(*game);
        screens = ui.Screen;
        popups = ui.Popups;
        messages = ui.Messages;
        labels = ui.Labels;
    }
    ~GameUiTest() override {
        SaveDataManager::Instance = nullptr;
        MissionManager::Instance = nullptr;
    }

    void Step(double seconds = 1.0 / 60.0) {
        clock.Advance(seconds);
        scene.RunFrame();
    }
    void Steps(int frames, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            Step(seconds);
        }
    }
    /// Frames until the topmost screen becomes `screen` (at most `limit`); -1 if it never does.
    int FramesUntilTopmost(ScreenType screen, int limit = 60) {
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (screens->GetTopmostScreen() == screen) {
                return frame;
            }
        }
        return -1;
    }
    /// Requests a screen and runs until it has arrived.
    void Arrive(ScreenType screen, bool closeOthers = true) {
        screens->SetScreen(screen, closeOthers);
        ASSERT_NE(FramesUntilTopmost(screen), -1) << "screen never arrived";
        // Let a queue behind it drain too.
        while (!screens->ScreenQueueList.empty()) {
            Step();
        }
    }

    engine::Node* Screen(ScreenType type) const { return ui.Screens[static_cast<size_t>(type)]; }
    bool Playing(SoundManager::SoundList sound) const {
        return sounds->GetSource(sound)->IsPlaying();
    }

    /// A click at the centre of a widget node, as the pointer would make it.
    void Click(const engine::Node& node) {
        const engine::ui::Widget* widget = node.GetComponent<engine::ui::Widget>();
        ASSERT_NE(widget, nullptr);
        const auto corners = widget->GetWorldCorners();
        const engine::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
        const engine::ui::UiRoot* root = ui.Root->GetComponent<engine::ui::UiRoot>();
        const engine::Vec2 local(root->GetNode().InverseTransformPoint(centre));
        const engine::Vec2 pixel = root->LocalToScreen(local);
        events.Dispatch(
            engine::input::PointerDown{engine::input::kMousePointerId, pixel.x, pixel.y});
        Step();
        events.Dispatch(
            engine::input::PointerUp{engine::input::kMousePointerId, pixel.x, pixel.y, false});
        Step();
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::ui::UiSystem toolkit{scene, nullptr};
    engine::input::PlatformEventHub events;
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save{store};
    /// Its level flags say whether a level is being played.
    MissionManager missions;
    SoundManager* sounds = nullptr;
    engine::Node* game = nullptr;
    GameUi ui;
    ScreenManager* screens = nullptr;
    MessagePopupManager* popups = nullptr;
    IngameMessageManager* messages = nullptr;
    IngameLabelManager* labels = nullptr;
    /// The platform bridge's side of this world; its vibrations count the button actions.
    JarLoaderSceneLink* bridge = nullptr;
};

}  // namespace openmoto::testing
