#include "GameWorld.h"

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/core/GameScenes.h"
#include "game/core/MapContent.h"
#include "game/core/MapInit.h"
#include "game/core/MapScenes.h"
#include "game/maps/MapFile.h"
#include "game/platform/OpenUrl.h"
#include "game/traffic/LaneNetworkCheck.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace openmoto {
namespace {

using engine::Vec3;

/// A map scene loaded on its own, as `--scene MapN` does, with physics.
class MapScene : public testing::Test {
protected:
    explicit MapScene(std::filesystem::path content = OPENMOTO_CONTENT_DIR)
        : context{preferences, std::move(content), GameConfig{}, links} {
        scene.SetService<GameContext>(&context);
        RegisterGameScenes(scene.GetSceneLibrary());
    }
    ~MapScene() override { scene.Quit(); }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    engine::platform::MemoryPreferenceStore preferences;
    UrlOpener links{UrlOpener::Mode::Record};
    GameContext context;
};

// Wheels and traffic find the road by casting down onto the "Road" layer and read the
// surface from the tag: every point of every street's centre line must be there.
TEST_F(MapScene, EveryStreetCentreLineLiesOnATaggedRoad) {
    for (const char* name : {"Map0", "Map1"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scene.LoadSceneNow(name));
        physics.SyncTransforms();
        const MapInit* init = scene.FindFirstActive<MapInit>();
        ASSERT_NE(init, nullptr);
        ASSERT_NE(init->Data, nullptr);
        const int32_t roads = 1 << MapScenes::RoadLayer(scene);
        int misses = 0;
        int points = 0;
        for (const RoadGraph::Street& street : init->Data->Roads.Streets) {
            for (const Vec3& p : street.CentreLine) {
                ++points;
                // A centimetre aside: Bullet lets a ray pass exactly along a triangle's edge,
                // and centre-line points are the strips' vertices.
                const auto hit = physics.Raycast(p + Vec3(0.01f, 3.0f, 0.013f),
                                                 Vec3(0.0f, -1.0f, 0.0f), 6.0f, roads);
                if (!hit || hit->node == nullptr || hit->node->GetTag() != MapScenes::kStreetTag) {
                    ADD_FAILURE_AT(__FILE__, __LINE__)
                        << street.Kind << " point " << p.x << ", " << p.y << ", " << p.z << " hit "
                        << (hit && hit->node ? hit->node->GetName() + "/" + hit->node->GetTag() +
                                                   " at " + std::to_string(hit->point.y)
                                             : "nothing");
                    if (++misses > 10) {
                        return;
                    }
                } else {
                    // Away from junctions the surface is at the line's height (give or take a
                    // kerb where two roads run side by side); inside one it runs straight to
                    // the junction's centre and may part from the line.
                    const auto& js = init->Data->Roads.Junctions;
                    const float fromEnds =
                        std::min(glm::length(p - js[static_cast<size_t>(street.From)].Position),
                                 glm::length(p - js[static_cast<size_t>(street.To)].Position));
                    if (fromEnds > 50.0f) {
                        EXPECT_NEAR(hit->point.y, p.y, 0.5f)
                            << street.Kind << " at " << p.x << ", " << p.z;
                    }
                }
            }
        }
        EXPECT_GT(points, 1000);
        // The map in use goes before the next one is loaded in its place.
        for (const auto& root : scene.GetRoots()) {
            scene.Destroy(root.get());
        }
        clock.Advance(0.02);
        scene.RunFrame();
    }
}

TEST_F(MapScene, PutsTheBikeAtTheSpawnWithTheMapsSizeForTheWrap) {
    ASSERT_TRUE(scene.LoadSceneNow("Map0"));
    const MapInit* init = scene.FindFirstActive<MapInit>();
    ASSERT_NE(init, nullptr);
    EXPECT_FLOAT_EQ(init->MapSize, 2000.0f);
    const engine::Node* spawn = init->FreeRideSpawn.Get();
    const engine::Node* bike = scene.FindNode("Bike");
    ASSERT_NE(spawn, nullptr);
    ASSERT_NE(bike, nullptr);
    EXPECT_LT(glm::length(bike->GetPosition() - spawn->GetPosition()), 0.5f);
    for (int frame = 0; frame < 50; ++frame) {
        clock.Advance(0.02);
        scene.RunFrame();
    }
    // Settled on its wheels on the road, not fallen through it.
    EXPECT_NEAR(bike->GetPosition().y, spawn->GetPosition().y, 0.5f);
    EXPECT_GT(bike->GetUp().y, 0.95f);
    // Water is a trigger the bike can fall into, not a floor.
    const auto water = scene.FindNodesWithTag(MapScenes::kWaterTag);
    EXPECT_FALSE(water.empty());
}

// The map's lanes are in the scene under its root, whole as traffic relies on them.
TEST_F(MapScene, CarriesItsSoundLaneNetwork) {
    ASSERT_TRUE(scene.LoadSceneNow("Map0"));
    const MapInit* init = scene.FindFirstActive<MapInit>();
    ASSERT_NE(init, nullptr);
    ASSERT_NE(init->Traffic, nullptr);
    EXPECT_GT(init->Traffic->RoadCount, 100);
    EXPECT_TRUE(CheckLaneNetwork(*init->Traffic).empty());
    const engine::Node* firstRoad = init->Traffic->RoadData.front().RoadObj.Get();
    ASSERT_NE(firstRoad, nullptr);
    ASSERT_NE(firstRoad->GetParent(), nullptr);
    EXPECT_EQ(firstRoad->GetParent()->GetParent(), init->MapObject.Get());
}

/// Content whose map 0 holds a lane network with a link to a lane that does not exist.
class BrokenLanesMapScene : public MapScene {
protected:
    BrokenLanesMapScene() : MapScene(Folder()) {}
    static std::filesystem::path Folder() {
        const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "bad-lanes";
        std::filesystem::create_directories(dir / "maps");
        std::optional<MapData> map =
            MapFile::Load(std::filesystem::path(OPENMOTO_CONTENT_DIR) / "maps" / "map0.omap");
        EXPECT_TRUE(map.has_value());
        if (map) {
            EXPECT_FALSE(map->Lanes.Roads.empty());
            if (!map->Lanes.Roads.empty()) {
                map->Lanes.Roads.front().Lanes.front().JointLanes = {JointLaneData(99999, 0)};
            }
            EXPECT_TRUE(MapFile::Save(dir / "maps" / "map0.omap", *map));
        }
        return dir;
    }
};

// A broken lane network costs the map its traffic, not the ride.
TEST_F(BrokenLanesMapScene, RidesWithoutTraffic) {
    ASSERT_TRUE(scene.LoadSceneNow("Map0"));
    const MapInit* init = scene.FindFirstActive<MapInit>();
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->Traffic, nullptr);
    EXPECT_NE(scene.FindNode("Bike"), nullptr);
    EXPECT_EQ(scene.FindNode("Lanes"), nullptr);
}

class DamagedMapScene : public MapScene {
protected:
    DamagedMapScene() : MapScene(Folder()) {}
    static std::filesystem::path Folder() {
        const std::filesystem::path dir =
            std::filesystem::path(testing::TempDir()) / "damaged-maps";
        std::filesystem::create_directories(dir / "maps");
        std::ofstream(dir / "maps" / "map0.omap", std::ios::binary) << "OMMAP\r\n\x1a garbage";
        std::filesystem::remove(dir / "maps" / "map1.omap");
        return dir;
    }
};

// A map that cannot be read is left out; its scene loads empty and the game goes on.
TEST_F(DamagedMapScene, LeavesTheSceneEmpty) {
    for (const char* name : {"Map0", "Map1"}) {
        EXPECT_TRUE(scene.LoadSceneNow(name)) << name;
        EXPECT_EQ(scene.FindNode(name), nullptr) << name;
        EXPECT_EQ(scene.FindFirstActive<MapInit>(), nullptr) << name;
    }
}

// Loaded into the game, each map hands its root and spawn to the game manager, and only
// map 0 is shown once the maps are ready.
/// The game scene with both maps loaded; null when it does not get there.
GameManager* LoadUntilMapsReady(test::GameWorld& world) {
    if (!world.LoadGame()) {
        return nullptr;
    }
    for (int frame = 0; frame < 100 && !GameManager::Instance->IsMapsReady; ++frame) {
        world.Frame();
    }
    return GameManager::Instance->IsMapsReady ? GameManager::Instance : nullptr;
}

TEST(MapsInTheGame, RegisterWithTheGameManager) {
    test::GameWorld world;
    GameManager* manager = LoadUntilMapsReady(world);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->MapObjects.size(), 2u);
    ASSERT_TRUE(manager->MapObjects[0]);
    ASSERT_TRUE(manager->MapObjects[1]);
    EXPECT_EQ(manager->MapObjects[0]->GetName(), "Map0");
    EXPECT_TRUE(manager->MapObjects[0]->IsActiveSelf());
    EXPECT_FALSE(manager->MapObjects[1]->IsActiveSelf());
    ASSERT_EQ(manager->SpawnPositions.FreeplaySpawns.size(), 2u);
    for (const auto& spawn : manager->SpawnPositions.FreeplaySpawns) {
        EXPECT_TRUE(spawn);
    }
}

// A ride's first frames should not be spent making the ground under its start: the shown
// map makes the tiles round its spawn while the menus show it, and the hidden map waits.
TEST(MapsInTheGame, TheShownMapMakesTheGroundRoundItsSpawnOnTheMenus) {
    test::GameWorld world;
    GameManager* manager = LoadUntilMapsReady(world);
    ASSERT_NE(manager, nullptr);
    auto* shown = manager->MapObjects[0]->GetComponent<MapContent>();
    auto* hidden = manager->MapObjects[1]->GetComponent<MapContent>();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(shown->PrepareAround.has_value());
    world.Frames(60);
    EXPECT_FALSE(shown->PrepareAround.has_value());
    EXPECT_TRUE(hidden->PrepareAround.has_value());
    EXPECT_FALSE(hidden->IsBuilt());
}

}  // namespace
}  // namespace openmoto
