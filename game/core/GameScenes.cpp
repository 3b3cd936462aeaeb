#include "game/core/GameScenes.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "game/core/CatalogueComponents.h"
#include "game/core/GameManager.h"
#include "game/core/SaveDataManagerComponent.h"
#include "game/platform/JarLoader.h"

namespace openmoto {

void RegisterGameScenes(engine::SceneLibrary& library) {
    library.Register("Game", [](engine::SceneBuild& build) -> engine::Routine {
        engine::Scene& scene = build.GetScene();
        engine::Node& root = build.Root();
        // Creation order is wake order: the catalogues publish before the save records
        // load, because the load sizes the records to them.
        scene.CreateNode("MissionManager", &root)->AddComponent<MissionManagerComponent>();
        scene.CreateNode("VehicleManager", &root)->AddComponent<VehicleManagerComponent>();
        scene.CreateNode("SaveDataManager", &root)->AddComponent<SaveDataManagerComponent>();
        scene.CreateNode("GameManager", &root)->AddComponent<GameManager>();
        scene.CreateNode("PlatformBridge", &root)->AddComponent<JarLoaderSceneLink>();
        co_return;
    });
}

}  // namespace openmoto
