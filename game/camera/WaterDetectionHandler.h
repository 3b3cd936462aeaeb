#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactListener.h"

#include <string_view>
#include <vector>

namespace engine::physics {
class Collider;
}

namespace openmoto {

/// Tells whether the main camera is under water, for the underwater tint. Sits on the
/// camera's node beside a kinematic body whose only collider is a small trigger on the
/// water probe layer (GameLayers::kWaterProbe), which meets nothing but water.
///
/// The camera counts the water volumes around it, so that crossing from one volume into an
/// overlapping one keeps the view under water.
class WaterDetectionHandler : public engine::Copyable<WaterDetectionHandler>,
                              public engine::physics::ContactListener {
public:
    /// Colliders with this tag are water.
    static constexpr std::string_view kWaterTag = "Water";

    WaterDetectionHandler() = default;
    /// The copy is in no water yet.
    WaterDetectionHandler(const WaterDetectionHandler& other);
    WaterDetectionHandler& operator=(const WaterDetectionHandler&) = delete;

    bool IsInWater() const { return mInWater; }
    /// Out of the water until the camera next enters a volume.
    void ResetState();

    void OnTriggerEnter(engine::physics::Collider& other) override;
    void OnTriggerExit(engine::physics::Collider& other) override;
    /// Before the camera manager reads it: a volume switched off around the camera (its map
    /// put away) lets the camera out.
    void Update() override;
    /// Switched off with its probe, whose exits never come.
    void OnDisable() override;

private:
    /// Volumes switched off or destroyed around the camera report no exit; true when one
    /// was dropped.
    bool ForgetVanishedVolumes();

    std::vector<engine::Ref<engine::physics::Collider>> mVolumes;
    bool mInWater = false;
};

}  // namespace openmoto
