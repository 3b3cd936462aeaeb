/*
 * Runs the start scene and the game scene frame by frame and checks which managers are published,
 * what is shown and what a save brings back. Most tests own a test world whose clock moves only by
 * the frames they ask for, so each check is placed after enough frames for its effect. Saved data
 * has to be written before the game loads, because the tests read it back from the managers that
 * loading publishes. Those managers are reached through static Instance pointers shared by the
 * whole test program, so a scene that ends must leave them null for the next test.
 */
#include "GameWorld.h"

#include "engine/render/Camera.h"
#include "game/core/CatalogueComponents.h"
#include "game/core/GameManager.h"
#include "game/core/GameScenes.h"
#include "game/core/StartNotice.h"
#include "game/input/InputManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/VehicleManager.h"

#include <gtest/gtest.h>

#include <string>

namespace openmoto {
namespace {

TEST(StartScene, ShowsTheNoticeForThreeSecondsThenTheGame) {
    test::GameWorld world;
    ASSERT_TRUE(world.scene.LoadSceneNow("Start"));
    ASSERT_NE(world.scene.FindNode("StartNotice"), nullptr);

    // 2.9 s of real time: the game scene waits behind the notice.
    world.Frames(29, 0.1);
    EXPECT_EQ(GameManager::Instance, nullptr);
    EXPECT_NE(world.scene.FindNode("StartNotice"), nullptr);

    // Three more frames bring the total to 3.2 s, past the three-second mark with room for
    // rounding in the sum of 0.1 steps.
    world.Frames(3, 0.1);
    ASSERT_NE(GameManager::Instance, nullptr);
    // The notice only has to be gone one frame after the game manager exists, so the two may
    // overlap briefly.
    world.Frame();
    EXPECT_EQ(world.scene.FindNode("StartNotice"), nullptr);
    world.Frames(10);
    EXPECT_EQ(ScreenManager::Instance->GetTopmostScreen(), ScreenManager::ScreenType::Menu);
    // Nothing of the front scene draws on: the game's frames have the game's one camera.
    EXPECT_EQ(world.scene.FindAllActive<engine::render::Camera>().size(), 1u);
}

TEST(StartScene, TheGameSceneStartedDirectlyHasTheSameOneCamera) {
    test::GameWorld world;
    ASSERT_TRUE(world.LoadGame());
    world.Frames(10);
    EXPECT_EQ(world.scene.FindAllActive<engine::render::Camera>().size(), 1u);
}

TEST(StartScene, TheNoticeIsOurOwnChineseText) {
    // The search compares bytes, so this source and the notice constants must use the same
    // encoding.
    EXPECT_NE(std::string(StartNotice::kTitle).find("健康游戏"), std::string::npos);
    EXPECT_NE(std::string(StartNotice::kBody).find("休息"), std::string::npos);
}

/// Records which instances were already published when the save records loaded.
TEST(GameScene, PublishesEveryManagerAndLoadsTheSaveAfterTheCatalogues) {
    test::GameWorld world;
    ASSERT_TRUE(world.LoadGame());
    EXPECT_NE(MissionManager::Instance, nullptr);
    EXPECT_NE(VehicleManager::Instance, nullptr);
    ASSERT_NE(SaveDataManager::Instance, nullptr);
    EXPECT_NE(GameManager::Instance, nullptr);
    EXPECT_NE(ScreenManager::Instance, nullptr);
    EXPECT_NE(MessagePopupManager::Instance, nullptr);
    EXPECT_NE(InputManager::Instance, nullptr);
    EXPECT_NE(SoundManager::Instance, nullptr);
    // Records sized to the (still empty) catalogues.
    EXPECT_EQ(SaveDataManager::Instance->PlayerModes.size(),
              MissionManager::Instance->Modes.size());
    EXPECT_EQ(SaveDataManager::Instance->PlayerVehicleData.size(),
              VehicleManager::Instance->Vehicles.size());
    EXPECT_TRUE(GameManager::Instance->ButtonControlsContainer);
    EXPECT_TRUE(GameManager::Instance->Agree);
    // No bridge object until the first platform call.
    EXPECT_EQ(world.scene.FindNode("JarLoaderObj"), nullptr);
    // The bridge already knows its scene here, although its node does not exist yet.
    EXPECT_EQ(JarLoader::GetBridgeScene(), &world.scene);

    world.Frames(10);
    EXPECT_EQ(ScreenManager::Instance->GetTopmostScreen(), ScreenManager::ScreenType::Menu);
    EXPECT_TRUE(GameManager::Instance->IsMapsReady);  // both map scenes load within these frames
}

TEST(GameScene, LoadsTheSavedRecords) {
    test::GameWorld world;
    {
        // The writer shares the world's preferences and save configuration but dies with this
        // block, so the values can reach the loaded game only through what SaveData stored.
        SaveDataManager writer(world.preferences, world.context.Config.Save);
        writer.PlayerAnalytics.TotalPlayTime = 1234.0f;
        writer.PlayerSettings.ControlMethod = ControlMethods::Tilt;
        ASSERT_TRUE(writer.SaveData());
    }
    ASSERT_TRUE(world.LoadGame());
    world.Frame();
    // At least, not equal: the frame just run may already have added play time.
    EXPECT_GE(SaveDataManager::Instance->PlayerAnalytics.TotalPlayTime, 1234.0f);
    EXPECT_EQ(GameManager::Instance->SelectedControlMethod, ControlMethods::Tilt);
    EXPECT_FALSE(GameManager::Instance->ButtonControlsContainer->IsActiveSelf());
}

/// Whether every node of a path under the interface's riding screen is shown (its own flag).
bool Shown(engine::Scene& scene, const char* path) {
    const engine::Node* node = scene.FindNode("UI");
    node = node != nullptr ? node->Find(std::string("Screen 骑行中/") + path) : nullptr;
    // A missing node is recorded as a failure as well as returned as false, so a mistyped path
    // cannot slip through an EXPECT_FALSE.
    EXPECT_NE(node, nullptr) << path;
    // Only the last node's flag is read; a shown child under a hidden parent still gives true.
    return node != nullptr && node->IsActiveSelf();
}

// The interface-mode switch of the running game: a controller hides every touch control and
// shows its legend; touch brings back the controls of the saved method (tilt: the hint in
// place of the turn buttons, the pedals still there).
TEST(GameScene, TheInterfaceModesSwitchTheRidingScreensControls) {
    test::GameWorld world;
    {
        SaveDataManager writer(world.preferences, world.context.Config.Save);
        writer.PlayerSettings.ControlMethod = ControlMethods::Tilt;
        ASSERT_TRUE(writer.SaveData());
    }
    ASSERT_TRUE(world.LoadGame());
    world.Frames(2);
    ScreenManager::Instance->SetScreen(ScreenManager::ScreenType::Ingame, true);
    world.Frames(8);
    ASSERT_TRUE(ScreenManager::Instance->IsScreenActive(ScreenManager::ScreenType::Ingame));
    GameManager& game = *GameManager::Instance;
    ASSERT_EQ(game.ControllerInputToggleObjects.size(), 10u);
    // The right count could still include empty references, so each entry is tested too.
    for (const auto& object : game.ControllerInputToggleObjects) {
        EXPECT_TRUE(object);
    }
    engine::Scene& scene = world.scene;
    // ButtonControls is left out because it also depends on the control method: under tilt it
    // stays hidden even in touch mode.
    const char* touchOnly[] = {"Pause",       "Camera", "Flip",        "Siren",
                               "Accelerator", "Brake",  "LeanButtons", "TiltHint"};
    for (const char* path : touchOnly) {
        EXPECT_TRUE(Shown(scene, path)) << path;
    }
    EXPECT_FALSE(Shown(scene, "ButtonControls")) << "tilt steers";
    EXPECT_FALSE(Shown(scene, "ControllerLegend"));

    game.SetControllerUIMode();
    world.Frame();
    for (const char* path : touchOnly) {
        EXPECT_FALSE(Shown(scene, path)) << path;
    }
    // It was hidden before the switch too; this checks that controller mode does not turn it on.
    EXPECT_FALSE(Shown(scene, "ButtonControls"));
    EXPECT_TRUE(Shown(scene, "ControllerLegend"));

    game.SetTouchUIMode();
    world.Frame();
    for (const char* path : touchOnly) {
        EXPECT_TRUE(Shown(scene, path)) << path;
    }
    EXPECT_FALSE(Shown(scene, "ButtonControls")) << "the saved method decides again";
    EXPECT_TRUE(Shown(scene, "TiltHint/Hint"));
    EXPECT_FALSE(Shown(scene, "ControllerLegend"));

    // Changing the method while in touch mode must swap the hint for the turn buttons without
    // another mode call.
    game.SetControlMethod(ControlMethods::Joystick);
    world.Frame();
    EXPECT_TRUE(Shown(scene, "ButtonControls"));
    EXPECT_FALSE(Shown(scene, "TiltHint/Hint"));
}

TEST(GameScene, InstancesAreClearedWhenTheSceneGoes) {
    {
        // The world is destroyed at the end of this block, while the static pointers outlive it
        // and are checked afterwards.
        test::GameWorld world;
        ASSERT_TRUE(world.LoadGame());
        world.Frame();
    }
    EXPECT_EQ(GameManager::Instance, nullptr);
    EXPECT_EQ(SaveDataManager::Instance, nullptr);
    EXPECT_EQ(MissionManager::Instance, nullptr);
    EXPECT_EQ(VehicleManager::Instance, nullptr);
    EXPECT_EQ(JarLoader::GetBridgeScene(), nullptr);
}

TEST(GameScene, ASecondCatalogueDoesNotReplaceTheFirst) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    auto* first = scene.CreateNode("A")->AddComponent<MissionManagerComponent>();
    auto* second = scene.CreateNode("B")->AddComponent<MissionManagerComponent>();
    EXPECT_EQ(MissionManager::Instance, &first->Manager);
    // Removing the component that was never published must leave the pointer alone, so teardown
    // may clear it only when it refers to its own manager.
    scene.Destroy(&second->GetNode());
    clock.Advance(0.02);
    scene.RunFrame();
    EXPECT_EQ(MissionManager::Instance, &first->Manager);
    // The published manager is a member of the first component, so the pointer would dangle if
    // quitting left it set.
    scene.Quit();
    EXPECT_EQ(MissionManager::Instance, nullptr);
}

}  // namespace
}  // namespace openmoto
