/*
 * Keeps a lane's shape as four cached world positions and answers position, length and velocity
 * queries from them without touching the nodes. The number of control points picks the form: a
 * cubic for two or more, a quadratic for one, a straight line for none. UpdateCachedPoints copies
 * node positions into the cache, on Awake and after SetPoint. Swapping, snapping, adding and
 * removing points change the nodes or the list but not the cache, so UpdateCachedPoints has to run
 * before queries reflect them.
 */
#include "game/traffic/LaneBezierHandler.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/traffic/Bezier.h"

#include <string>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

// Starting above the point lets a point that has sunk below the road still find it. Together with
// the ray length, surfaces from 10 m above to 990 m below the point are in reach.
constexpr float kSnapRise = 10.0f;         ///< metres above the point the ray starts
constexpr float kSnapRayLength = 1000.0f;  ///< metres

}  // namespace

void LaneBezierHandler::Awake() {
    if (IsStartPoint && EndPoint) {
        UpdateCachedPoints();
    }
}

void LaneBezierHandler::OnCloned(const engine::CloneMap& map) {
    // The node references are passed through the clone map so that the copied lane works with its
    // own nodes and not with those of the source.
    EndPoint = map.Remap(EndPoint.Get());
    for (auto& point : BezierPoints) {
        point = map.Remap(point.Get());
    }
    for (auto& joint : JointLanes) {
        joint = map.Remap(joint.Get());
    }
}

void LaneBezierHandler::UpdateCachedPoints() {
    if (!IsStartPoint || !EndPoint) {
        return;
    }
    // A slot without a control point is stored as zero. GetPosition, GetLength and GetVelocity
    // choose their form by ControlCount, so with a short list they do not read that slot.
    const Node* first = ControlCount() >= 1 ? BezierPoints[0].Get() : nullptr;
    const Node* second = ControlCount() >= 2 ? BezierPoints[1].Get() : nullptr;
    CachedPoints[0] = GetNode().GetPosition();
    CachedPoints[1] = first != nullptr ? first->GetPosition() : Vec3(0.0f);
    CachedPoints[2] = second != nullptr ? second->GetPosition() : Vec3(0.0f);
    CachedPoints[3] = EndPoint->GetPosition();
}

Vec3 LaneBezierHandler::GetPoint(int i) const {
    if (i < 0 || i >= static_cast<int>(CachedPoints.size())) {
        engine::log::Error("Lane point {} does not exist; a lane has points 0 to 3", i);
        return Vec3(0.0f);
    }
    return CachedPoints[static_cast<size_t>(i)];
}

void LaneBezierHandler::SetPoint(int i, const Vec3& newPos) {
    Node* target = nullptr;
    if (i == 0) {
        target = &GetNode();
    } else if (i == 1 && ControlCount() >= 1) {
        target = BezierPoints[0].Get();
    } else if (i == 2 && ControlCount() >= 2) {
        target = BezierPoints[1].Get();
    } else if (i == 3) {
        target = EndPoint.Get();
    }
    if (target != nullptr) {
        target->SetPosition(newPos);
    }
    // All four entries are read again, because moving the start node also carries its children,
    // the control points and the end point.
    UpdateCachedPoints();
}

Vec3 LaneBezierHandler::GetPosition(float t, bool useBezierCurve) const {
    if (t == 0.0f) {
        return CachedPoints[0];
    }
    if (t == 1.0f) {
        return CachedPoints[3];
    }
    // Bezier::GetPoint clamps t, so a position on the curve stops at the lane's end. The straight
    // line below does not: on a 50 m chord, t = 1.1 lies 5 m past the end.
    if (useBezierCurve && ControlCount() >= 2) {
        return Bezier::GetPoint(CachedPoints[0], CachedPoints[1], CachedPoints[2], CachedPoints[3],
                                t);
    }
    // A single control point makes a quadratic, whose last point is the lane end in slot 3; slot 2
    // is unused.
    if (useBezierCurve && ControlCount() == 1) {
        return Bezier::GetPoint(CachedPoints[0], CachedPoints[1], CachedPoints[3], t);
    }
    // Far-away cars ride the chord, and may overshoot it a little before they hand over.
    return CachedPoints[0] + (CachedPoints[3] - CachedPoints[0]) * t;
}

float LaneBezierHandler::GetLength(int accuracy) {
    // A stored positive length wins whatever accuracy is passed, and refreshing the cached points
    // does not clear it. Setting CachedLength to 0 makes the next call measure again.
    if (CachedLength > 0.0f) {
        return CachedLength;
    }
    if (ControlCount() >= 2) {
        CachedLength = Bezier::GetLength(CachedPoints[0], CachedPoints[1], CachedPoints[2],
                                         CachedPoints[3], accuracy);
    } else if (ControlCount() == 1) {
        CachedLength =
            Bezier::GetLength(CachedPoints[0], CachedPoints[1], CachedPoints[3], accuracy);
    } else {
        CachedLength = engine::math::Distance(CachedPoints[0], CachedPoints[3]);
    }
    return CachedLength;
}

Vec3 LaneBezierHandler::GetVelocity(float t) const {
    if (ControlCount() >= 2) {
        return Bezier::GetFirstDerivative(CachedPoints[0], CachedPoints[1], CachedPoints[2],
                                          CachedPoints[3], t);
    }
    // The quadratic derivative does not clamp t, while the cubic one above does, so outside [0, 1]
    // the two forms behave differently.
    if (ControlCount() == 1) {
        return Bezier::GetFirstDerivative(CachedPoints[0], CachedPoints[1], CachedPoints[3], t);
    }
    return CachedPoints[3] - CachedPoints[0];
}

engine::Quat LaneBezierHandler::GetDirection(float t) const {
    // Six samples lie 0.2 apart, so t * 5 is the index: t = 0.65 gives 3.25 and picks sample 3,
    // the one for 0.6. The clamp keeps the index within 0 to 5.
    const int sample = engine::math::RoundToInt(engine::math::Clamp01(t) * 5.0f);
    return CachedDir[static_cast<size_t>(sample)];
}

void LaneBezierHandler::SwapStartAndEndPositions() {
    Node& self = GetNode();
    if (!EndPoint) {
        engine::log::Warning("{} has no end point to swap with", self.GetName());
        return;
    }
    // The end and control points are detached first; as children they would be carried along when
    // this node moves. They are attached again once both positions are set.
    EndPoint->SetParent(nullptr, true);
    for (auto& point : BezierPoints) {
        if (point) {
            point->SetParent(nullptr, true);
        }
    }
    const Vec3 start = self.GetPosition();
    self.SetPosition(EndPoint->GetPosition());
    EndPoint->SetPosition(start);
    EndPoint->SetParent(&self, true);
    for (auto& point : BezierPoints) {
        if (point) {
            point->SetParent(&self, true);
        }
    }
}

void LaneBezierHandler::SnapPointsToRoadSurface() {
    auto* world = GetScene().GetService<engine::physics::PhysicsWorld>();
    if (world == nullptr) {
        engine::log::Warning("{} cannot snap to the road surface: the scene has no physics",
                             GetNode().GetName());
        return;
    }
    // The rays query the physics world, so node transforms are synced into it before the first
    // cast.
    world->SyncTransforms();
    const int32_t roadMask = GetScene().GetLayers().GetMask({"Road"});
    auto snap = [&](Node& point) {
        const auto hit = world->Raycast(point.GetPosition() + Vec3(0.0f, kSnapRise, 0.0f),
                                        Vec3(0.0f, -1.0f, 0.0f), kSnapRayLength, roadMask);
        if (hit) {
            point.SetPosition(hit->point);
            engine::log::Info(point.GetName() + " snapped to road surface!");
        } else {
            engine::log::Warning("Could not find any valid surfaces below " + point.GetName() +
                                 " to snap to!");
        }
    };
    // The start node has to go first. Its children move with it, so snapping it last would pull
    // the points already placed off the road again.
    snap(GetNode());
    if (EndPoint) {
        snap(*EndPoint);
    }
    if (ControlCount() >= 2 && BezierPoints[1]) {
        snap(*BezierPoints[1]);
    }
    if (ControlCount() >= 1 && BezierPoints[0]) {
        snap(*BezierPoints[0]);
    }
}

void LaneBezierHandler::AddBezierPoint() {
    // The first control point lands at t = 0.333 and the second at 0.666. Appending before
    // GetPosition would raise ControlCount and bring in a cache slot that has not been filled for
    // the new point.
    const int newCount = ControlCount() + 1;
    // Placed on the curve as it is before the new point joins it.
    const Vec3 position = GetPosition(static_cast<float>(newCount) * 0.333f, true);
    Node* point = GetScene().CreateNode("Bezier " + std::to_string(newCount - 1), &GetNode());
    point->SetPosition(position);
    BezierPoints.emplace_back(point);
}

void LaneBezierHandler::RemoveBezierPoint(int pointId) {
    if (pointId < 0 || pointId >= ControlCount()) {
        engine::log::Error("{} has no control point {} to remove", GetNode().GetName(), pointId);
        return;
    }
    const auto at = BezierPoints.begin() + pointId;
    // An entry whose node is gone skips the destruction but is still erased. Later entries move
    // down one place, so removing point 0 of two turns the old point 1 into the only control point
    // of a quadratic.
    if (Node* point = at->Get()) {
        GetScene().DestroyImmediate(point);
    }
    BezierPoints.erase(at);
}

}  // namespace openmoto
