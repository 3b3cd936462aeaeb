#include "game/core/GameScenes.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "game/audio/SoundSetup.h"
#include "game/camera/CameraSetup.h"
#include "game/core/CatalogueComponents.h"
#include "game/core/GameContext.h"
#include "game/core/GameLayers.h"
#include "game/core/GameManager.h"
#include "game/core/MapScenes.h"
#include "game/core/MoreGamesPanel.h"
#include "game/core/SaveDataManagerComponent.h"
#include "game/core/StartNotice.h"
#include "game/input/AccelerometerManager.h"
#include "game/input/ControllerRumble.h"
#include "game/input/IngameControls.h"
#include "game/input/InputManager.h"
#include "game/platform/JarLoader.h"
#include "game/ui/FreeRideScreens.h"
#include "game/ui/GameUi.h"
#include "game/ui/GraphicsTierButton.h"
#include "game/vehicles/Roster.h"
#include "game/vehicles/TestGround.h"
#include "game/vehicles/VehicleManager.h"

namespace openmoto {
namespace {

engine::Routine BuildStartScene(engine::SceneBuild& build) {
    BuildStartNotice(build.Root());
    co_return;
}

/// The managers wake in the order their nodes are made here (all of them before any
/// Start), which is the order the game relies on:
/// 1. the mission and vehicle catalogues publish their instances;
/// 2. the save manager publishes and loads the records, sized to those catalogues;
/// 3. the interface managers, the input managers and the sound manager publish, then the
///    camera manager, which sets the menus' timing;
/// 4. the game manager publishes and notes the interface mode the scene starts in.
/// Start then runs by execution order (input first, then the game manager, which opens
/// the main menu and applies the saved control method), then in creation order.
engine::Routine BuildGameScene(engine::SceneBuild& build) {
    engine::Scene& scene = build.GetScene();
    engine::Node& root = build.Root();
    GameLayers::Name(scene.GetLayers());

    ApplyRememberedGraphicsTier(scene);
    scene.CreateNode("MissionManager", &root)->AddComponent<MissionManagerComponent>();
    const RosterManagers roster = BuildRoster(root);
    scene.CreateNode("SaveDataManager", &root)->AddComponent<SaveDataManagerComponent>();

    GameUi ui = BuildGameUi(root);
    BuildRosterScreens(ui, roster);
    engine::Node* ingameScreen = ui.Screens[static_cast<size_t>(ScreenManager::ScreenType::Ingame)];
    IngameControls controls;
    if (ingameScreen != nullptr) {
        controls = BuildIngameControls(*ingameScreen);
    }

    engine::Node* input = scene.CreateNode("InputManager", &root);
    input->AddComponent<InputManager>();
    input->AddComponent<AccelerometerManager>();
    input->AddComponent<ControllerRumble>();

    const GameContext* context = scene.GetService<GameContext>();
    CreateSoundManager(*scene.CreateNode("SoundManager", &root),
                       context != nullptr ? context->SoundClips : SoundClipProvider());
    // After the sound manager, whose menu music it starts.
    BuildMainCamera(root, ui.Root);

    engine::Node* managerNode = scene.CreateNode("GameManager", &root);
    auto* manager = managerNode->AddComponent<GameManager>();
    manager->ButtonControlsContainer = controls.ButtonControlsContainer;
    if (controls.ButtonControlsContainer != nullptr) {
        manager->ControllerInputToggleObjects = ControllerToggleObjects(ui.FreeRide, controls);
    }
    manager->Shortcuts.NextSiren = [] {
        if (VehicleManager* vehicles = VehicleManager::Instance) {
            vehicles->NextSiren();
        }
    };
    if (ui.Root != nullptr) {
        manager->Agree = BuildMoreGamesPanel(*ui.Root);
    }

    // The bridge object itself is made by the first platform call, in this scene.
    scene.CreateNode("PlatformBridgeLink", &root)->AddComponent<JarLoaderSceneLink>();
    co_return;
}

}  // namespace

void RegisterGameScenes(engine::SceneLibrary& library) {
    library.Register("Start", BuildStartScene);
    library.Register(StartNotice::kNextScene, BuildGameScene);
    TestGround::RegisterScenes(library);
    RegisterRosterScenes(library);
    MapScenes::Register(library);
}

}  // namespace openmoto
