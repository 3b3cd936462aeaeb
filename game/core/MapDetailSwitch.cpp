/*
 * Each frame, after the updates, measures the main camera's ground distance to every tile and
 * swaps the tile's two nodes to match.
 */
#include "game/core/MapDetailSwitch.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace openmoto {

void MapDetailSwitch::LateUpdate() {
    const auto* camera = GetScene().FindFirstActive<engine::render::Camera>();
    if (camera != nullptr) {
        Apply(camera->GetNode().GetPosition());
    }
}

void MapDetailSwitch::Apply(const engine::Vec3& eye) {
    const engine::Vec2 p(eye.x, eye.z);
    for (Tile& tile : Tiles) {
        // Clamping gives zero distance inside a tile; with x from 0 to 100, an eye 400 m past the
        // edge exceeds 380 and gets Far.
        const engine::Vec2 nearest = glm::clamp(p, tile.Min, tile.Max);
        const bool near = glm::length(nearest - p) < NearDistance;
        if (engine::Node* n = tile.Near.Get(); n != nullptr && n->IsActiveSelf() != near) {
            n->SetActive(near);
        }
        if (engine::Node* f = tile.Far.Get(); f != nullptr && f->IsActiveSelf() == near) {
            f->SetActive(!near);
        }
    }
}

}  // namespace openmoto
