#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <array>
#include <map>
#include <string>

namespace openmoto {

class BikeControl;

/// Scales a bike's tyre grip by the ground under each wheel, so that a road tyre slides on
/// grass where a knobbly one bites. It runs after the bike's controller in the step pass and
/// multiplies the stiffness the controller set; the controller's own value is kept apart, so
/// the factor never compounds.
class SurfaceGrip : public engine::Copyable<SurfaceGrip> {
public:
    /// After BikeControl's step pass, before the physics step.
    static constexpr int kExecutionOrder = 100;

    engine::Ref<BikeControl> Bike;
    /// Grip factor by ground tag; a tag not listed grips fully (1).
    std::map<std::string, float, std::less<>> Grip;

    /// The factor for the ground under a wheel (index 0 front, 1 rear); 1 in the air.
    float GripUnder(size_t wheel) const;

    void FixedUpdate() override;

private:
    /// Per wheel: the controller's stiffness and what this component last wrote.
    std::array<float, 2> mBase{1.0f, 1.0f};
    std::array<float, 2> mWritten{-1.0f, -1.0f};
};

}  // namespace openmoto
