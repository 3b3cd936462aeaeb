#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace engine::physics {
class Rigidbody;
}

namespace openmoto {

/// Tuning of the rider's ragdoll.
struct RagdollSettings {
    float TotalMass = 75.0f;  ///< kg, shared out over the bodies like a person's
    /// The physics layer of every body and collider; the rider's own contacts are told
    /// apart by it.
    std::string_view Layer = "Player";
};

/// The rider's ragdoll: a physics body on each major bone of the rider's skeleton, with
/// capsules and boxes sized from the bones and joints with a person's limits. Hands, feet and
/// neck have no body of their own and ride on the body of their parent bone. Kinematic,
/// colliders off, while animated; dynamic with colliders on when switched on.
///
/// Sits on the rider's root node. The bones are found by name anywhere under it: Pelvis,
/// Spine, Chest, Neck, Head, UpperArm/LowerArm/Hand, UpperLeg/LowerLeg/Foot with L and R;
/// a limb bone's local +Y runs from its joint toward its child. The joints' rest pose is
/// worked out from the bone directions, not from the pose the skeleton stands in.
class Ragdoll : public engine::Copyable<Ragdoll> {
public:
    /// The bodies, pelvis first; each on the bone of the same name.
    enum class Part : uint8_t {
        Pelvis,
        Spine,
        Chest,
        Head,
        UpperArmL,
        LowerArmL,
        UpperArmR,
        LowerArmR,
        UpperLegL,
        LowerLegL,
        UpperLegR,
        LowerLegR,
        Count
    };
    static constexpr size_t kPartCount = static_cast<size_t>(Part::Count);

    static std::string_view PartName(Part part);

    /// Makes the bodies, colliders and joints on the skeleton under `rider` and the Ragdoll
    /// on it, switched off. Null (logged, nothing made) when a bone is missing or `rider`
    /// already has a ragdoll.
    static Ragdoll* Build(engine::Node& rider, const RagdollSettings& settings = {});

    /// Every body under the rider: maximum depenetration velocity 1 m/s, kinematic exactly
    /// when not active; every collider under the rider enabled exactly when active.
    void SetActive(bool active);
    bool IsActive() const { return mActive; }

    /// Every body moves as one rigid body would: `velocity` (m/s) at the pelvis's centre of
    /// mass and `angularVelocity` (rad/s, world axes) about it. Call after SetActive(true).
    void Launch(const engine::Vec3& velocity, const engine::Vec3& angularVelocity);

    engine::physics::Rigidbody* GetBody(Part part) const;
    engine::physics::Rigidbody* GetPelvisBody() const { return GetBody(Part::Pelvis); }
    /// kg, of the bodies that still exist.
    float GetTotalMass() const;

    /// The copy keeps the settings; its bodies are remapped when copied with the rider.
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::array<engine::Ref<engine::physics::Rigidbody>, kPartCount> mBodies;
    bool mActive = false;
};

}  // namespace openmoto
