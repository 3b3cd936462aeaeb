#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <cstdint>

namespace engine::physics {

class Rigidbody;

namespace detail {
struct JointRecord;
class WorldImpl;
}  // namespace detail

/// Where a joint holds a body and how it is turned, in a node's rotated, unscaled frame (or
/// the world's, for a joint held by the world).
struct JointFrame {
    Vec3 anchor{0.0f};  ///< metres
    /// A hinge's axis; a ball joint's twist axis, which its swing limits tilt.
    Vec3 axis{1.0f, 0.0f, 0.0f};
    /// Perpendicular to `axis` (made so if it is not): where a hinge's angle is 0, and the
    /// direction of a ball joint's first swing limit.
    Vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
};

/// Holds the body of its node to a connected body, or to the world when there is none. The
/// joint's frame sits on its node; the connected frame on the connected body's node. The
/// joint works while both bodies are in the world and one of them is dynamic, and comes back
/// by itself when a body is switched kinematic and back, disabled and enabled again, or
/// changes shape. Its node's Rigidbody must be on the same node.
class Joint : public Component {
public:
    enum class Type : uint8_t { Hinge, Ball };

    Joint() = default;
    /// The copy keeps the frames and the connected body (remapped when copied with it).
    Joint(const Joint& other);
    ~Joint() override;

    virtual Type GetType() const = 0;

    /// Null holds the body to the world.
    Rigidbody* GetConnectedBody() const { return mConnected.Get(); }
    void SetConnectedBody(Rigidbody* body);

    const JointFrame& GetFrame() const { return mFrame; }
    void SetFrame(const JointFrame& frame);
    /// Until set, the connected frame is worked out when the joint first joins a world so that
    /// both frames coincide then: the pose at that moment is the joint's rest pose.
    const JointFrame& GetConnectedFrame() const { return mConnectedFrame; }
    void SetConnectedFrame(const JointFrame& frame);
    bool GetAutoConfigureConnectedFrame() const { return mAutoConfigure; }
    /// True works the connected frame out again the next time the joint joins the world.
    void SetAutoConfigureConnectedFrame(bool automatic);

    /// Whether the two bodies it joins still collide with each other (default false).
    bool GetEnableCollision() const { return mEnableCollision; }
    void SetEnableCollision(bool enable);

    /// Whether the joint holds its bodies now (see the class comment).
    bool IsHolding() const;

    void OnCloned(const CloneMap& map) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    /// Subclasses call this when their limits change.
    void MarkChanged();
    detail::WorldImpl* GetWorld() const { return mWorld; }

private:
    friend class detail::WorldImpl;

    Ref<Rigidbody> mConnected;
    bool mHasConnected = false;
    JointFrame mFrame;
    JointFrame mConnectedFrame;
    bool mAutoConfigure = true;
    bool mEnableCollision = false;
    detail::JointRecord* mRecord = nullptr;
    detail::WorldImpl* mWorld = nullptr;
};

}  // namespace engine::physics
