// The wheels of one body: a suspension ray per wheel each step, then substeps of
// suspension, tyre and spin that change the body's velocity before the contact solve.

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TireModel.h"
#include "engine/physics/WheelCollider.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <numbers>

namespace engine::physics::detail {

namespace {

// The reference step of the substep counts.
constexpr float kReferenceStep = 0.02f;
constexpr int kMostSubsteps = 64;

struct WheelFrame {
    WheelCollider* wheel = nullptr;
    // In the body's centre-of-mass frame.
    Vec3 center{0.0f};
    Vec3 up{0.0f};
    Vec3 forward{0.0f};
    float maxCompression = 0.0f;
    float maxDroop = 0.0f;
    float rayLength = 0.0f;
    float sprungMass = 0.0f;
    bool hasGround = false;
    Vec3 groundPoint{0.0f};
    Vec3 groundNormal{0.0f};
    ColliderRecord* ground = nullptr;
    Vec3 reaction{0.0f};  // impulse for a dynamic ground body, N·s
    Vec3 reactionPoint{0.0f};
};

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

Vec3 Multiply(const btMatrix3x3& m, const Vec3& v) {
    return FromBt(m * ToBt(v));
}

// The share of a contact's sliding that one substep's friction may turn into sliding the
// other way. Zero would stop it dead, but a tyre held in a steady slide (cornering) then
// falls short of its grip on average; below one, any chatter still dies away.
constexpr float kMostSlideReversal = 0.6f;

// Newtons of friction that one substep of `dt` may apply against a contact sliding at
// `slideSpeed` (m/s) whose velocity answers an impulse with `inverseMass` (1/kg); unlimited
// when nothing answers.
float StoppingForce(float slideSpeed, float inverseMass, float dt) {
    if (inverseMass <= 0.0f) {
        return std::numeric_limits<float>::infinity();
    }
    return (1.0f + kMostSlideReversal) * std::fabs(slideSpeed) / (inverseMass * dt);
}

Vec3 GroundVelocity(const ColliderRecord* ground, const Vec3& point) {
    if (ground == nullptr || ground->owner == nullptr) {
        return Vec3(0.0f);
    }
    const btRigidBody& body = *ground->owner->body;
    return FromBt(body.getVelocityInLocalPoint(ToBt(point) - body.getWorldTransform().getOrigin()));
}

}  // namespace

void WorldImpl::UpdateWheels(BodyRecord& record, float dt) {
    btRigidBody& body = *record.body;
    const Rigidbody& component = *record.component;
    const bool dynamic = !record.kinematic && record.inWorld;
    const btTransform& start = body.getWorldTransform();
    const Vec3 startCenter = FromBt(start.getOrigin());
    const Quat startRotation = glm::normalize(FromBt(start.getRotation()));
    const Quat toBody = glm::inverse(startRotation);

    std::vector<WheelFrame> frames;
    frames.reserve(record.wheels.size());
    for (WheelCollider* wheel : record.wheels) {
        if (!wheel->IsActiveAndEnabled()) {
            continue;
        }
        const WheelSettings& s = wheel->mSettings;
        const Node& node = wheel->GetNode();
        const Quat nodeRotation = node.GetRotation();
        const Quat steered =
            nodeRotation * math::AngleAxis(wheel->mSteerAngle, Vec3(0.0f, 1.0f, 0.0f));
        WheelFrame frame;
        frame.wheel = wheel;
        frame.center = toBody * (node.TransformPoint(s.center) - startCenter);
        frame.up = toBody * (nodeRotation * Vec3(0.0f, 1.0f, 0.0f));
        frame.forward = toBody * (steered * Vec3(0.0f, 0.0f, 1.0f));
        const float travel = s.suspensionDistance;
        const float target = s.suspensionSpring.targetPosition;
        frame.maxCompression = travel * (1.0f - target);
        frame.maxDroop = travel * target;
        frame.rayLength = 2.0f * s.radius + frame.maxCompression + frame.maxDroop;
        frames.push_back(frame);
    }
    if (frames.empty()) {
        return;
    }
    if (dynamic) {
        body.activate(true);  // a vehicle on its wheels does not fall asleep under the rider
    }

    // Sprung masses balance the body on its wheels about its centre of mass.
    std::vector<Vec3> positions;
    for (const WheelFrame& frame : frames) {
        positions.push_back(frame.center - frame.up * frame.maxCompression);
    }
    const std::vector<float> sprung =
        tire::SprungMasses(positions, Vec3(0.0f), component.GetMass());
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].sprungMass = sprung[i];
        frames[i].wheel->mSprungMass = sprung[i];
    }

    // One ray per wheel, from the top of the wheel at full compression down the travel.
    const Vec3 gravity = mSettings.gravity;
    for (WheelFrame& frame : frames) {
        const float radius = frame.wheel->mSettings.radius;
        const Vec3 up = startRotation * frame.up;
        const Vec3 origin = startCenter + startRotation * frame.center + up * radius;
        QueryFilter filter;
        filter.layerMask = LayerMask(frame.wheel->GetNode().GetLayer());
        filter.hitTriggers = false;
        filter.ignoreBody = &record;
        const auto hit = Raycast(origin, -up, frame.rayLength, filter);
        if (hit && glm::dot(hit->normal, -up) < 0.0f) {
            frame.hasGround = true;
            frame.groundPoint = hit->point;
            frame.groundNormal = hit->normal;
            frame.ground = hit->collider->mRecord;
        }
    }

    // Substeps: more at low speed, where tyre slip reacts fastest, and always enough for each
    // spring and damper to stay stable on its share of the body.
    const float speed = glm::length(FromBt(body.getLinearVelocity()));
    const int perReference = speed < mSettings.wheelSubstepSpeedThreshold
                                 ? mSettings.wheelSubstepsBelow
                                 : mSettings.wheelSubstepsAbove;
    float longest = dt;
    for (const WheelFrame& frame : frames) {
        const JointSpring& spring = frame.wheel->mSettings.suspensionSpring;
        const float mass = std::max(frame.sprungMass, 1e-3f);
        if (spring.damper > 0.0f) {
            longest = std::min(longest, mass / spring.damper);
        }
        if (spring.spring > 0.0f) {
            longest = std::min(longest, 0.5f * std::sqrt(mass / spring.spring));
        }
    }
    int substeps = std::max(
        1, static_cast<int>(std::ceil(
               static_cast<float>(std::max(perReference, 1)) * dt / kReferenceStep - 1e-3f)));
    substeps = std::max(substeps, static_cast<int>(std::ceil(dt / longest - 1e-3f)));
    substeps = std::clamp(substeps, 1, kMostSubsteps);
    const float sub = dt / static_cast<float>(substeps);

    const float mass = component.GetMass();
    const btMatrix3x3 inverseInertia = body.getInvInertiaTensorWorld();
    const Vec3 linearFactor = FromBt(body.getLinearFactor());
    const Vec3 angularFactor = FromBt(body.getAngularFactor());
    // 1/kg: the velocity change along `direction` at `at` (from the centre of mass) that a
    // unit impulse along it gives when it acts at `push`.
    const auto inverseMassAlong = [&](const Vec3& direction, const Vec3& push, const Vec3& at) {
        const Vec3 linear = direction * linearFactor / mass;
        const Vec3 turn = Multiply(inverseInertia, glm::cross(push, direction)) * angularFactor;
        // An application point far from the contact could make this look negative; the
        // body alone is a floor that is always right in sign.
        return std::max(glm::dot(direction, linear + glm::cross(turn, at)),
                        0.1f * glm::dot(direction, linear));
    };
    Vec3 center = startCenter;
    Quat rotation = startRotation;
    Vec3 v = FromBt(body.getLinearVelocity());
    Vec3 w = FromBt(body.getAngularVelocity());
    const bool gravityOn = component.GetUseGravity();
    // Forces given for this step act through the substeps too, so that the suspension sees
    // them; impulses arrive at once.
    Vec3 pushAcceleration(0.0f);
    Vec3 pushTorque(0.0f);
    Vec3 pushAngularAcceleration(0.0f);
    if (dynamic) {
        auto& linear = record.linear;
        auto& angular = record.angular;
        const auto mode = [](ForceMode m) { return static_cast<size_t>(m); };
        pushAcceleration =
            linear[mode(ForceMode::Force)] / mass + linear[mode(ForceMode::Acceleration)];
        v += (linear[mode(ForceMode::Impulse)] / mass + linear[mode(ForceMode::VelocityChange)]) *
             linearFactor;
        pushTorque = angular[mode(ForceMode::Force)];
        pushAngularAcceleration = angular[mode(ForceMode::Acceleration)];
        w += (Multiply(inverseInertia, angular[mode(ForceMode::Impulse)]) +
              angular[mode(ForceMode::VelocityChange)]) *
             angularFactor;
        linear.fill(Vec3(0.0f));
        angular.fill(Vec3(0.0f));
    }

    for (int step = 0; step < substeps; ++step) {
        const bool last = step == substeps - 1;
        Vec3 force(0.0f);
        Vec3 torque(0.0f);
        for (WheelFrame& frame : frames) {
            WheelCollider& wheel = *frame.wheel;
            const WheelSettings& s = wheel.mSettings;
            const float radius = s.radius;
            const float inertia = 0.5f * s.mass * radius * radius;
            const Vec3 up = rotation * frame.up;
            const Vec3 down = -up;
            const Vec3 origin = center + rotation * frame.center + up * radius;
            bool grounded = false;
            float distance = 0.0f;
            float denominator = 0.0f;
            if (frame.hasGround) {
                // The plane the ray found at the start of the step, met by this substep's ray.
                denominator = glm::dot(down, frame.groundNormal);
                if (denominator < -1e-4f) {
                    distance =
                        glm::dot(frame.groundPoint - origin, frame.groundNormal) / denominator;
                    grounded = distance >= 0.0f && distance < frame.rayLength;
                }
            }
            if (!grounded) {
                wheel.mAngularVelocity =
                    tire::IntegrateSpin(wheel.mAngularVelocity, sub, inertia, wheel.mMotorTorque,
                                        0.0f, wheel.mBrakeTorque, s.wheelDampingRate, 0.0f);
                if (last) {
                    wheel.mGrounded = false;
                    wheel.mCompression = -frame.maxDroop;
                    wheel.mHit = WheelHit{};
                }
                continue;
            }
            const Vec3 n = frame.groundNormal;
            const Vec3 contact = origin + down * distance;
            float jounce = (2.0f * radius + frame.maxCompression) - distance;
            jounce = std::min(jounce, frame.maxCompression);
            const Vec3 groundVelocity = GroundVelocity(frame.ground, contact);

            // Suspension: the spring carries the sprung mass's weight at rest (the wheel
            // then sits at its target position) plus its stiffness times the jounce; the
            // damper works on the jounce rate, read from the contact's velocity.
            const float alpha = std::max(0.0f, glm::dot(gravity, down));
            const Vec3 originVelocity = v + glm::cross(w, origin - center) - groundVelocity;
            const float jounceSpeed = glm::dot(originVelocity, n) / denominator;
            const JointSpring& spring = s.suspensionSpring;
            const float suspension =
                std::max(0.0f, frame.sprungMass * alpha + spring.spring * jounce) +
                spring.damper * jounceSpeed;
            const float load =
                glm::dot(n, -down * suspension - (gravity - down * alpha) * frame.sprungMass);
            const float tyreLoad = std::max(0.0f, load);

            // Tyre: slips at the contact, relative to the ground it stands on.
            const Vec3 forward = rotation * frame.forward;
            Vec3 along = forward - n * glm::dot(forward, n);
            const float alongLength = glm::length(along);
            along = alongLength > 1e-6f ? along / alongLength : glm::normalize(glm::cross(up, n));
            const Vec3 side = glm::cross(n, along);
            const Vec3 slideVelocity = v + glm::cross(w, contact - center) - groundVelocity;
            const float longSpeed = glm::dot(slideVelocity, along);
            const float latSpeed = glm::dot(slideVelocity, side);
            const bool driven = wheel.mMotorTorque != 0.0f || wheel.mBrakeTorque != 0.0f;
            const float wheelSpeed = wheel.mAngularVelocity * radius;
            const float longSlip = tire::LongitudinalSlip(wheelSpeed, longSpeed, driven);
            const float latSlip = tire::LateralSlip(latSpeed, longSpeed);
            const WheelFrictionCurve& forwardCurve = s.forwardFriction;
            const WheelFrictionCurve& sideCurve = s.sidewaysFriction;
            float longForce = Sign(longSlip) * forwardCurve.Evaluate(longSlip) *
                              forwardCurve.stiffness * tyreLoad;
            float latForce =
                -Sign(latSlip) * sideCurve.Evaluate(latSlip) * sideCurve.stiffness * tyreLoad;

            const Vec3 restBase = origin + down * (2.0f * radius + frame.maxCompression);
            const Vec3 applyAt = restBase + up * s.forceAppPointDistance;

            // Grip is a function of slip, and near zero slip velocity its slope is steep
            // enough (a stiff tyre, a driven wheel's small divisor) that an explicit substep
            // would push the contact past standstill and back, growing each time: the body
            // chatters or is thrown. No substep's friction may turn the contact's sliding
            // around by more than kMostSlideReversal, against this wheel's share of the body
            // and, for a wheel free to spin, the wheel's own inertia.
            const float share = std::clamp(frame.sprungMass / mass, 1e-3f, 1.0f);
            const float bodyLongInverseMass =
                dynamic ? inverseMassAlong(along, applyAt - center, contact - center) / share
                        : 0.0f;
            const float longSlide = longSpeed - wheelSpeed;
            const float curveLongForce = longForce;
            bool longLimited = false;
            // A wheel the brake holds answers with the body alone; one it cannot hold, or a
            // turning one, spins up under the tyre as well.
            bool held = false;
            if (wheel.mBrakeTorque > 0.0f && wheel.mAngularVelocity == 0.0f) {
                const float limit = StoppingForce(longSlide, bodyLongInverseMass, sub);
                const float heldForce = std::clamp(curveLongForce, -limit, limit);
                if (std::fabs(wheel.mMotorTorque - heldForce * radius) <= wheel.mBrakeTorque) {
                    held = true;
                    longForce = heldForce;
                    longLimited = heldForce != curveLongForce;
                }
            }
            if (!held) {
                const float limit = StoppingForce(
                    longSlide, bodyLongInverseMass + radius * radius / std::max(inertia, 1e-6f),
                    sub);
                longForce = std::clamp(curveLongForce, -limit, limit);
                longLimited = longForce != curveLongForce;
            }
            if (dynamic) {
                const float latLimit = StoppingForce(
                    latSpeed, inverseMassAlong(side, applyAt - center, contact - center) / share,
                    sub);
                latForce = std::clamp(latForce, -latLimit, latLimit);
            }
            const Vec3 total = n * load + along * longForce + side * latForce;
            // Every wheel of a substep reads the same state; the sums move the body after.
            force += total;
            torque += glm::cross(applyAt - center, total);
            if (frame.ground != nullptr && frame.ground->owner != nullptr &&
                !frame.ground->owner->kinematic) {
                frame.reaction -= total * sub;
                frame.reactionPoint = contact;
            }

            // A limited force already brings the wheel and the body to (about) a common
            // speed; the implicit spin would hold the wheel back a second time.
            const float divisor = tire::LongitudinalSlipDivisor(wheelSpeed, longSpeed, driven);
            const float stiffness = longLimited
                                        ? 0.0f
                                        : radius * radius * forwardCurve.stiffness * tyreLoad *
                                              forwardCurve.Slope(longSlip) / divisor;
            wheel.mAngularVelocity = tire::IntegrateSpin(
                wheel.mAngularVelocity, sub, inertia, wheel.mMotorTorque, -longForce * radius,
                wheel.mBrakeTorque, s.wheelDampingRate, stiffness);

            if (last) {
                wheel.mGrounded = true;
                wheel.mCompression = jounce;
                WheelHit hit;
                hit.point = contact;
                hit.normal = n;
                hit.forwardDir = along;
                hit.sidewaysDir = side;
                hit.force = load;
                hit.forwardSlip = longSlip;
                hit.sidewaysSlip = latSlip;
                hit.collider = frame.ground != nullptr ? frame.ground->component : nullptr;
                wheel.mHit = hit;
            }
        }
        if (dynamic) {
            Vec3 push = force / mass + pushAcceleration;
            if (gravityOn) {
                push += gravity;
            }
            v += push * sub * linearFactor;
            w += (Multiply(inverseInertia, torque + pushTorque) + pushAngularAcceleration) * sub *
                 angularFactor;
        }
        center += v * sub;
        const float spin = glm::length(w);
        if (spin > 1e-9f) {
            rotation =
                glm::normalize(math::AngleAxis(glm::degrees(spin * sub), w / spin) * rotation);
        }
    }

    for (WheelFrame& frame : frames) {
        WheelCollider& wheel = *frame.wheel;
        wheel.mSpinAngle =
            std::fmod(wheel.mSpinAngle + glm::degrees(wheel.mAngularVelocity) * dt, 360.0f);
        if (frame.reaction != Vec3(0.0f)) {
            btRigidBody& other = *frame.ground->owner->body;
            other.activate(true);
            other.applyImpulse(ToBt(frame.reaction),
                               ToBt(frame.reactionPoint) - other.getWorldTransform().getOrigin());
        }
    }
    if (dynamic) {
        body.setLinearVelocity(ToBt(v));
        body.setAngularVelocity(ToBt(w));
        record.gravityApplied = gravityOn;
    }
}

}  // namespace engine::physics::detail
