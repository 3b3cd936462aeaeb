/*
 * Tests how a level is entered, restarted, cleaned up and refused in the headless game. The
 * fixture loads the game scene, takes the managers from their static instances and steps frames by
 * hand; a test calls StartLevel, then EnterLevel runs frames until the entry is over and the
 * ride's screen is on top. Expectations placed between those two calls read the state during the
 * entry, those after EnterLevel the playable level. The physics world is built on the scene, so
 * the scene has to quit before that world is destroyed.
 */
#include "GameWorld.h"

#include "engine/core/Node.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/core/MapInit.h"
#include "game/input/InputManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/VehicleManager.h"

#include <gtest/gtest.h>

namespace openmoto {
namespace {

using Screen = ScreenManager::ScreenType;

/// The game scene with a physics world, its maps loading as in the game. Frames are 0.02 s.
class LevelFlowTest : public testing::Test {
protected:
    // The instances are read after the scene is loaded and one frame has run. The assertions are
    // fatal because GoogleTest skips the test body when SetUp fails that way, so no test goes on
    // with a null manager.
    void SetUp() override {
        ASSERT_TRUE(world.LoadGame());
        world.Frame();
        game = GameManager::Instance;
        vehicles = VehicleManager::Instance;
        missions = MissionManager::Instance;
        ASSERT_TRUE(game != nullptr && vehicles != nullptr && missions != nullptr);
        ASSERT_NE(ScreenManager::Instance, nullptr);
        ASSERT_NE(CameraManager::Instance, nullptr);
        SaveDataManager::Instance->PlayerAnalytics.HasSelectedControls = true;
    }
    // Before the physics world goes: the bodies leave it first.
    void TearDown() override { world.scene.Quit(); }

    /// Runs frames until the level is playable (at most `limit`); false if it never is.
    bool EnterLevel(int limit = 400) {
        // The default limit of 400 frames of 0.02 s is 8 s of game time. A frame runs before each
        // check, so a level that is already playable still advances by one.
        for (int i = 0; i < limit; ++i) {
            world.Frame();
            if (!game->IsEnteringLevel() && Topmost() == Screen::Ingame) {
                return true;
            }
        }
        return false;
    }
    Screen Topmost() const { return ScreenManager::Instance->GetTopmostScreen(); }
    const engine::Node& ActiveBike() const { return vehicles->GetActiveBike()->GetNode(); }

    test::GameWorld world;
    // Declared after the world whose scene it uses, so it is destroyed first. That is why TearDown
    // quits the scene while both still exist.
    engine::physics::PhysicsWorld physics{world.scene};
    // The three managers are borrowed from their static instances in SetUp and are not deleted
    // here.
    GameManager* game = nullptr;
    VehicleManager* vehicles = nullptr;
    MissionManager* missions = nullptr;
};

TEST_F(LevelFlowTest, AFreeRideAskedForWhileTheMapsLoadWaitsOnTheLoadingScreen) {
    // The map loading is held back: the level must wait for it however long it takes.
    game->StopAllRoutines();
    // Had the maps been ready after the single frame of SetUp, the wait below would prove nothing.
    ASSERT_FALSE(game->IsMapsReady);
    game->StartLevel(0);
    EXPECT_TRUE(ScreenManager::Instance->IsIngame()) << "a free ride counts from its start";
    // 300 frames are 6 s of game time, during which the entry must not get past the loading
    // screen.
    world.Frames(300);
    EXPECT_EQ(Topmost(), Screen::Loading);
    EXPECT_TRUE(game->IsEnteringLevel());
    EXPECT_FALSE(vehicles->GetActiveVehicle()->Container->IsActiveSelf())
        << "no vehicle over a map that is not there";

    // StopAllRoutines ended the loading, so it is started anew. The level was asked for after that
    // stop, so its entry is still waiting and goes on by itself once the maps are ready.
    game->StartRoutine(game->LoadMaps());
    ASSERT_TRUE(EnterLevel());
    const engine::Node* spawn = game->SpawnPositions.FreeplaySpawns.at(0).Get();
    ASSERT_NE(spawn, nullptr);
    EXPECT_TRUE(vehicles->GetActiveVehicle()->Container->IsActiveSelf());
    // The bike is free to settle and roll while the entry ends, so the distance is bounded instead
    // of the positions being compared exactly.
    EXPECT_LT(engine::math::Distance(ActiveBike().GetPosition(), spawn->GetPosition()), 20.0f);
    EXPECT_EQ(CameraManager::Instance->CurrentCameraMode(), CameraManager::CameraMode::Ingame);
    EXPECT_EQ(CameraManager::Instance->ActiveFollowTarget.Get(),
              vehicles->GetActiveVehicle()->Camera3rdPersonTransform.Get());
}

TEST_F(LevelFlowTest, TheShownMapDecidesTheWrapAndTheWrapMovesTheActiveVehicleOnly) {
    game->StartLevel(1);
    ASSERT_TRUE(EnterLevel());
    float mapSize = 0.0f;
    // The search covers active components, so a map 1 that is not shown would leave mapSize at 0
    // and fail the assertion after the loop.
    for (const MapInit* init : world.scene.FindAllActive<MapInit>()) {
        if (init->MapId == 1) {
            mapSize = init->MapSize;
        }
    }
    ASSERT_GT(mapSize, 0.0f);
    EXPECT_TRUE(game->MapObjects.at(1)->IsActiveSelf());
    EXPECT_FALSE(game->MapObjects.at(0)->IsActiveSelf());
    // The whole roster gets the size, not just the active vehicle, so one that is switched to
    // later already has it.
    for (const VehicleData& vehicle : vehicles->Vehicles) {
        EXPECT_EQ(vehicle.BikeScript->MapSize, mapSize) << vehicle.BikeName;
    }

    // Another vehicle than the roster's first, which a search of the scene would find.
    ASSERT_GT(vehicles->Vehicles.size(), 2u);
    vehicles->OnVehicleChanged(2);
    const engine::Node& first = vehicles->Vehicles[0].BikeScript->GetNode();
    // No frame runs between these readings and the checks, so nothing but the teleport can move
    // either bike and exact equality holds.
    const engine::Vec3 firstBefore = first.GetPosition();
    const engine::Vec3 before = ActiveBike().GetPosition();
    // One map size along negative x: with a size of 2000, a bike at x = 150 would land at x =
    // -1850.
    const engine::Vec3 jump(-mapSize, 0.0f, 0.0f);
    game->SeamlessTeleport(jump);
    EXPECT_EQ(ActiveBike().GetPosition(), before + jump);
    EXPECT_EQ(first.GetPosition(), firstBefore);
}

TEST_F(LevelFlowTest, ADestroyedBikeRestartsAFreeRideAndCleanupUndoesTheLevel) {
    game->StartLevel(0);
    ASSERT_TRUE(EnterLevel());
    engine::physics::Rigidbody& body = *vehicles->GetActiveVehicle()->SelfRigidbody;
    // Gives the bike a speed to lose, so that the zero velocity checked later comes from the
    // restart.
    body.SetVelocity(engine::Vec3(0.0f, 0.0f, 12.0f));
    const int attemptsBefore = missions->GetMassTotalAttempts();

    // The restart takes effect within this call: the checks below read it before any frame has
    // run, and the next EnterLevel completes the new entry.
    game->CarDestroyed();
    EXPECT_TRUE(missions->IsActiveFreeplay);
    EXPECT_FALSE(missions->IsActiveInMission);
    EXPECT_EQ(missions->GetMassTotalAttempts(), attemptsBefore) << "no mission was involved";
    EXPECT_TRUE(game->IsEnteringLevel());
    EXPECT_EQ(body.GetVelocity(), engine::Vec3(0.0f)) << "the bike starts again at rest";
    ASSERT_TRUE(EnterLevel());

    // A held touch pedal and a pause on top of the running ride are what the cleanup has to undo.
    InputManager::Instance->SetAxis("Vertical_TouchInput", 0.7f);
    game->SetPausedState(true);
    game->CleanupLevel();
    EXPECT_FALSE(game->IsPaused);
    EXPECT_FALSE(ScreenManager::Instance->IsIngame());
    EXPECT_EQ(CameraManager::Instance->CurrentCameraMode(), CameraManager::CameraMode::Menu);
    for (const VehicleData& vehicle : vehicles->Vehicles) {
        EXPECT_FALSE(vehicle.Container->IsActiveSelf()) << vehicle.BikeName;
    }
    // The axis may keep its entry in the list as long as its value is back at 0.
    for (const InputManager::InputData& axis : InputManager::Instance->InputExtra) {
        if (axis.InputName == "Vertical_TouchInput") {
            EXPECT_EQ(axis.Value, 0.0f);
        }
    }
}

TEST_F(LevelFlowTest, LevelsOutsideTheGameStartNothing) {
    // Map ids start at 0, so these are the numbers just below and just above the valid range.
    for (int map : {-1, GameManager::kMapCount}) {
        game->StartLevel(map);
        EXPECT_FALSE(game->IsEnteringLevel()) << map;
        EXPECT_FALSE(missions->IsActiveFreeplay) << map;
    }
    const int attempts = missions->GetMassTotalAttempts();
    // Each call pairs a number in range with one outside it, so either being wrong has to be
    // enough to refuse the level. A refused start must not count as an attempt.
    game->StartLevel(0, 999);
    game->StartLevel(999, 0);
    EXPECT_FALSE(game->IsEnteringLevel());
    EXPECT_EQ(missions->GetMassTotalAttempts(), attempts);
}

TEST_F(LevelFlowTest, AMissionEntryPlacesTheVehicleAtTheMissionsStart) {
    const MissionData* mission = missions->GetMissionData(0, 0);
    ASSERT_NE(mission, nullptr);
    game->StartLevel(0, 0);
    EXPECT_FALSE(missions->IsActiveFreeplay);
    EXPECT_FALSE(ScreenManager::Instance->IsIngame()) << "a mission counts once it starts";
    EXPECT_EQ(game->ActiveMapID, mission->MapId);
    // The attempt is counted by StartLevel itself, before a single frame of the entry has run.
    EXPECT_EQ(missions->GetTotalAttempts(0, 0), 1);
    ASSERT_TRUE(EnterLevel());
    EXPECT_TRUE(ScreenManager::Instance->IsIngame());
    const engine::Node* spawn = game->SpawnPositions.MissionSpawns.at(0).MissionSpawn.at(0).Get();
    ASSERT_NE(spawn, nullptr);
    EXPECT_LT(engine::math::Distance(ActiveBike().GetPosition(), spawn->GetPosition()), 20.0f);
}

TEST_F(LevelFlowTest, SpawnAlignmentSetsActivePointsOnTheGroundAndLeavesTheOthers) {
    game->StartLevel(0);
    ASSERT_TRUE(EnterLevel());
    engine::Node& spawn = *game->SpawnPositions.FreeplaySpawns.at(0);
    // The list is indexed by map: entry 0 belongs to the shown map 0, entry 1 to map 1.
    engine::Node& hidden = *game->SpawnPositions.FreeplaySpawns.at(1);
    const engine::Vec3 ground = spawn.GetPosition();
    const engine::Vec3 hiddenBefore = hidden.GetPosition();
    // The entry stood the bike on this point; aside, so that the ray meets the ground.
    engine::Node& bike = vehicles->GetActiveBike()->GetNode();
    bike.GetComponentInChildren<engine::physics::Rigidbody>()->SetPosition(
        bike.GetPosition() + engine::Vec3(20.0f, 0.0f, 0.0f));
    // Three units up is within the ray's reach, so the alignment must bring y back to within 0.05
    // of the old height.
    spawn.SetPosition(ground + engine::Vec3(0.0f, 3.0f, 0.0f));

    game->AlignSpawnZonesWithGround();
    EXPECT_NEAR(spawn.GetPosition().y, ground.y, 0.05f);
    EXPECT_EQ(hidden.GetPosition(), hiddenBefore) << "map 1 is not shown";

    // Nothing within reach below: the point stays.
    const engine::Vec3 sky = ground + engine::Vec3(0.0f, 200.0f, 0.0f);
    spawn.SetPosition(sky);
    game->AlignSpawnZonesWithGround();
    EXPECT_EQ(spawn.GetPosition(), sky);
}

}  // namespace
}  // namespace openmoto
