// The `map` key of a dump: which map is active and what its street plan holds.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/core/MapInit.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

void Register(ScenarioRegistry& registry) {
    registry.AddDumpSection("map", 710, [](engine::Scene& scene) -> std::optional<Json> {
        const std::vector<MapInit*> maps = scene.FindAllActive<MapInit>();
        Json loaded = Json::array();
        const MapInit* active = nullptr;
        for (const MapInit* map : maps) {
            loaded.push_back(map->MapId);
            const engine::Node* root = map->MapObject.Get();
            if (active == nullptr && root != nullptr && root->IsActiveInHierarchy()) {
                active = map;
            }
        }
        Json out;
        out["loaded"] = std::move(loaded);
        if (active == nullptr || active->Data == nullptr) {
            out["active"] = nullptr;
            return out;
        }
        const MapData& data = *active->Data;
        out["active"] = active->MapId;
        out["size"] = ScenarioTidy(data.Size());
        out["roads"] = data.Roads.Streets.size();
        // Filled once the lane network is built from the streets.
        out["lanes"] = 0;
        out["intersections"] = data.CountIntersections();
        return out;
    });
}

const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
