#pragma once

#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "game/vehicles/BikeModel.h"

#include <string_view>
#include <vector>

namespace engine {
class Node;
class SceneLibrary;
}  // namespace engine

namespace openmoto {

/// A flat place to try bikes on: an asphalt pad with a kerb, a ramp, a row of speed bumps and
/// a wall, grass around it, and a closed road of about a kilometre.
class TestGround {
public:
    /// Ground tags, matched by the riding code against the surface under a wheel. Road, kerb,
    /// ramp and bumps are street; the wall keeps the default tag, so hitting it is a crash.
    static constexpr std::string_view kStreetTag = "Street";
    /// Throws dust.
    static constexpr std::string_view kGrassTag = "Grass";

    /// Where the scene's camera stands.
    enum class View { Riding, Side, Overview, Loop };

    /// Every child of this node is one surface: a mesh renderer whose mesh (in the node's
    /// space) is the ground's shape, tagged with its surface. Colliders are made from these;
    /// painted lines, cones and trees live elsewhere and are only seen.
    engine::Ref<engine::Node> Surfaces;
    engine::Ref<engine::Node> Camera;
    BikeModel Bike;

    /// Builds the ground with its colliders, the sky and sun, a rideable bike on the pad
    /// facing +Z at the origin, and the camera (following the bike in the riding view), all
    /// under `root`.
    static TestGround Build(engine::Node& root, View view = View::Riding);

    /// The loop road's centre line, closed (the last point repeats the first), metres.
    static std::vector<engine::Vec3> LoopCentreLine();

    /// "TestGround" (riding camera), "TestGroundSide" (the bike from its right side),
    /// "TestGroundOverview" (the obstacles from above) and "TestGroundLoop" (on the road).
    static void RegisterScenes(engine::SceneLibrary& library);
};

}  // namespace openmoto
