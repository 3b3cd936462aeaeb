#include "game/vehicles/BikeAutopilot.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeControl.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace openmoto {
namespace {

using engine::Vec2;
namespace math = engine::math;

constexpr float kMph = BikeControl::kMetresPerSecondToMph;

// The aim point: close at a crawl so tight corners are followed, further out at speed so the
// bike settles into long arcs instead of weaving.
constexpr float kAimMinimum = 4.0f;    // metres
constexpr float kAimPerSpeed = 0.55f;  // metres per m/s
constexpr float kAimMaximum = 25.0f;   // metres

// The test ground's bike holds about 8 m/s² sideways before its rear tyre lets go; steering
// asks for less, and the speed plan for less again, so a corner is taken with grip to spare.
constexpr float kMaxSidewaysPull = 8.5f;  // m/s²
constexpr float kCornerPull = 7.0f;       // m/s²
// Plans with a gentle deceleration: the bike brakes harder, so it arrives a little early.
constexpr float kPlanBrake = 3.5f;  // m/s²
// A polyline vertex stands for a bend of about this length (a corner drawn with two long legs
// is not taken as a point).
constexpr float kCornerSpan = 12.0f;  // metres
// Stops this far before the last point, so it does not roll past it, and counts a point
// reached from a little further out.
constexpr float kStopShort = 0.5f;      // metres
constexpr float kReachedWithin = 1.5f;  // metres

// Steering response measured on the test ground: a wheelbase of about 1.8 m and understeer
// that grows with the square of the speed.
constexpr float kWheelbase = 1.8f;         // metres
constexpr float kUndersteer = 0.004f;      // metres per (m/s)²
constexpr float kSteerRate = 2.5f;         // full lock per 0.4 s at most
constexpr float kPowerSlideSpeed = 35.0f;  // mph: above it a brake while steering slides
constexpr float kStraightEnough = 0.05f;   // steering let go of for a straight brake

// The throttle sets the rear wheel's top speed rather than a torque: 1 lets it spin to
// 5500 rpm, which on the 0.3 m wheel, with the tyre's slip, is about 380 mph.
constexpr float kMphPerThrottle = 380.0f;
constexpr float kThrottlePerMphShort = 0.01f;
// A throttle of exactly 0 rolls on the bike's brakes, so a light one is kept while cruising.
constexpr float kLightThrottle = 0.005f;
constexpr float kCoastAbove = 3.0f;  // mph over the wanted speed: let go of the throttle
constexpr float kBrakeAbove = 8.0f;  // mph over it: brake
// Below this the brake is let go: held at a standstill in first it would select reverse.
constexpr float kHoldSpeed = 2.0f;  // mph

float SignedAngle(Vec2 from, Vec2 to) {
    // Heading angles measured from +Z toward +X, so positive is a turn to the right.
    const float a = std::atan2(to.x, to.y) - std::atan2(from.x, from.y);
    return std::remainder(a, glm::two_pi<float>());
}

}  // namespace

BikeAutopilot::Controls BikeAutopilot::Drive(const Situation& s) {
    Controls out;
    const float speed = std::max(s.SpeedMph, 0.0f) / kMph;  // m/s

    // Pure pursuit: the arc through the aim point, tangent to the heading.
    const float error = math::Clamp(s.HeadingError, -glm::half_pi<float>(), glm::half_pi<float>());
    float curvature = 2.0f * std::sin(error) / std::max(s.AimDistance, 1.0f);
    // The arc asked for also sets a speed: a bike running wide out of a corner must not
    // accelerate onto the straight before it is back on its line.
    float wantedSpeed = s.WantedSpeedMph;
    if (std::abs(curvature) > 1e-4f) {
        wantedSpeed = std::min(wantedSpeed, std::sqrt(kCornerPull / std::abs(curvature)) * kMph);
    }
    if (speed > 1.0f) {
        const float most = kMaxSidewaysPull / (speed * speed);
        curvature = math::Clamp(curvature, -most, most);
    }
    const float wheelAngle =
        std::atan(curvature * (kWheelbase + kUndersteer * speed * speed)) * math::kRad2Deg;
    const float maxSteer = std::max(s.MaxSteerAngle, 1.0f);
    const float lock = maxSteer / math::Clamp(s.SpeedMph / maxSteer, 1.0f, maxSteer);
    const float wanted = math::Clamp(wheelAngle / lock, -1.0f, 1.0f);
    out.Steer = math::MoveTowards(s.PreviousSteer, wanted, kSteerRate * std::max(s.Dt, 0.0f));

    const float over = s.SpeedMph - wantedSpeed;
    if (wantedSpeed <= 0.0f) {
        out.Throttle = s.SpeedMph > kHoldSpeed ? -1.0f : 0.0f;
    } else if (over > kBrakeAbove) {
        out.Throttle = -1.0f;
    } else if (over > kCoastAbove) {
        out.Throttle = 0.0f;
    } else {
        out.Throttle = math::Clamp(wantedSpeed / kMphPerThrottle - over * kThrottlePerMphShort,
                                   kLightThrottle, 1.0f);
    }
    if (out.Throttle < 0.0f && s.SpeedMph >= kPowerSlideSpeed && out.Steer != 0.0f) {
        // The bike reads a brake held into a turn at this speed as a power slide on the
        // throttle. Nearly straight, brake straight; in the turn, coast on the rolling brake.
        if (std::abs(out.Steer) < kStraightEnough) {
            out.Steer = 0.0f;
        } else {
            out.Throttle = 0.0f;
        }
    }
    return out;
}

void BikeAutopilot::Follow(std::vector<Vec2> points, float speedMph, bool loop) {
    mPoints = std::move(points);
    mSpeedMph = speedMph;
    mLoop = loop;
    const engine::Vec3 position = GetNode().GetPosition();
    mLegStart = Vec2(position.x, position.z);
    mIndex = 0;
    mLaps = 0;
    mArrived = mPoints.empty();
    mSteer = 0.0f;
    mOffRoute = 0.0f;
    mMaxOffRoute = 0.0f;
    SetEnabled(true);
}

size_t BikeAutopilot::Next(size_t index) const {
    if (index + 1 < mPoints.size()) {
        return index + 1;
    }
    return mLoop ? 0 : mPoints.size();
}

Vec2 BikeAutopilot::PointAhead(Vec2 from, float ahead) const {
    Vec2 start = mLegStart;
    size_t index = mIndex;
    // From the bike's place on the current leg.
    const Vec2 leg = mPoints[index] - start;
    const float length2 = glm::dot(leg, leg);
    if (length2 > 1e-6f) {
        start += leg * math::Clamp01(glm::dot(from - start, leg) / length2);
    }
    for (size_t guard = 0; guard <= mPoints.size(); ++guard) {
        const Vec2 end = mPoints[index];
        const float length = glm::length(end - start);
        if (ahead <= length && length > 1e-6f) {
            return start + (end - start) * (ahead / length);
        }
        ahead -= length;
        const size_t next = Next(index);
        if (next >= mPoints.size()) {
            return end;
        }
        start = end;
        index = next;
    }
    return mPoints[index];
}

float BikeAutopilot::AllowedSpeed(Vec2 from, float speedMph) const {
    const float cruise = mSpeedMph / kMph;
    float allowed = cruise;
    const float speed = std::max(speedMph / kMph, cruise);
    const float reach = speed * speed / (2.0f * kPlanBrake) + 30.0f;
    Vec2 previous = mLegStart;
    size_t index = mIndex;
    float distance = glm::length(mPoints[index] - from);
    for (size_t guard = 0; guard <= mPoints.size() && distance < reach; ++guard) {
        const Vec2 corner = mPoints[index];
        const size_t next = Next(index);
        if (next >= mPoints.size()) {
            const float room = std::max(distance - kStopShort, 0.0f);
            allowed = std::min(allowed, std::sqrt(2.0f * kPlanBrake * room));
            break;
        }
        const Vec2 in = corner - previous;
        const Vec2 out = mPoints[next] - corner;
        const float inLength = glm::length(in);
        const float outLength = glm::length(out);
        if (inLength > 1e-3f && outLength > 1e-3f) {
            const float turn = std::abs(SignedAngle(in, out));
            if (turn > 1e-3f) {
                const float radius = std::min({inLength, outLength, kCornerSpan}) / turn;
                const float cornerSpeed2 = kCornerPull * radius;
                allowed = std::min(allowed, std::sqrt(cornerSpeed2 + 2.0f * kPlanBrake * distance));
            }
        }
        distance += outLength;
        previous = corner;
        index = next;
    }
    return allowed * kMph;
}

void BikeAutopilot::Update() {
    const BikeControl* bike = GetComponent<BikeControl>();
    if (bike == nullptr || mPoints.empty()) {
        return;
    }
    const engine::Vec3 position3 = GetNode().GetPosition();
    const Vec2 position(position3.x, position3.z);

    // A point is passed once the bike is level with it along its leg, or close to it.
    for (size_t guard = 0; guard <= mPoints.size() && !mArrived; ++guard) {
        const Vec2 target = mPoints[mIndex];
        const Vec2 leg = target - mLegStart;
        const float length2 = glm::dot(leg, leg);
        const bool passed = length2 < 1e-6f || glm::dot(position - mLegStart, leg) >= length2 ||
                            glm::length(target - position) < kReachedWithin;
        if (!passed) {
            break;
        }
        const size_t next = Next(mIndex);
        if (next >= mPoints.size()) {
            mArrived = true;
            break;
        }
        if (next == 0) {
            ++mLaps;
        }
        mLegStart = target;
        mIndex = next;
    }

    const Vec2 target = mPoints[mIndex];
    const Vec2 leg = target - mLegStart;
    const float length2 = glm::dot(leg, leg);
    const float along =
        length2 > 1e-6f ? math::Clamp01(glm::dot(position - mLegStart, leg) / length2) : 1.0f;
    mOffRoute = glm::length(position - (mLegStart + leg * along));
    mMaxOffRoute = std::max(mMaxOffRoute, mOffRoute);

    const float speed = bike->Speed();
    Situation situation;
    situation.SpeedMph = speed;
    situation.PreviousSteer = mSteer;
    situation.Dt = GetTime().GetDeltaTime();
    situation.MaxSteerAngle = bike->BikeSettings.MaxSteerAngle;
    if (!mArrived) {
        const float aim =
            math::Clamp(kAimMinimum + kAimPerSpeed * speed / kMph, kAimMinimum, kAimMaximum);
        const Vec2 toAim = PointAhead(position, aim) - position;
        const engine::Vec3 forward3 = GetNode().GetForward();
        const Vec2 forward(forward3.x, forward3.z);
        if (glm::length(toAim) > 1e-3f && glm::length(forward) > 1e-3f) {
            situation.HeadingError = SignedAngle(forward, toAim);
        }
        situation.AimDistance = std::max(glm::length(toAim), aim);
        situation.WantedSpeedMph = AllowedSpeed(position, speed);
    }
    const Controls controls = Drive(situation);
    mSteer = controls.Steer;
    WriteAxes(controls.Steer, controls.Throttle);
}

void BikeAutopilot::OnDisable() {
    mSteer = 0.0f;
    WriteAxes(0.0f, 0.0f);
}

void BikeAutopilot::WriteAxes(float steer, float throttle) const {
    if (InputManager* input = InputManager::Instance) {
        input->SetAxis("Horizontal_TouchInput", steer);
        input->SetAxis("Vertical_TouchInput", throttle);
    }
}

}  // namespace openmoto
