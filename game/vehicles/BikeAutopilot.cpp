#include "game/vehicles/BikeAutopilot.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/input/InputManager.h"
#include "game/traffic/LaneBezierHandler.h"
#include "game/traffic/LaneQuery.h"
#include "game/vehicles/BikeControl.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <optional>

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

// Lane riding: points along a lane's curve this far apart, enough route ahead to plan the
// braking for any corner, and a short tail kept behind the bike.
constexpr float kLanePointSpacing = 3.0f;  // metres
constexpr float kLaneRouteAhead = 300.0f;  // metres
constexpr size_t kLanePointsKept = 40;
constexpr float kLaneStartReach = 30.0f;  // metres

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
    mNetwork = nullptr;
    mRoute.clear();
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

bool BikeAutopilot::FollowLanes(std::shared_ptr<const MapTrafficData> network, float mapSize,
                                float speedMph, uint32_t seed) {
    if (network == nullptr) {
        return false;
    }
    const engine::Vec3 position = GetNode().GetPosition();
    const engine::Vec3 forward = GetNode().GetForward();
    const std::optional<LanePlace> start =
        NearestLane(*network, position, kLaneStartReach, &forward);
    if (!start) {
        return false;
    }
    Follow({}, speedMph, false);
    mNetwork = std::move(network);
    mMapSize = std::max(mapSize, 0.0f);
    mRandomState = seed * 0x9E3779B97F4A7C15ull + 1;
    mShift = Vec2(0.0f);
    mLanesEntered = 0;
    AppendLane(JointLaneData(start->RoadID, start->LaneID), start->T);
    ExtendLaneRoute();
    mArrived = mPoints.empty();
    return true;
}

JointLaneData BikeAutopilot::CurrentLane() const {
    for (const RouteLane& lane : mRoute) {
        if (lane.LastPoint >= mIndex) {
            return lane.Id;
        }
    }
    return JointLaneData(-1, -1);
}

uint32_t BikeAutopilot::NextRandom() {
    mRandomState ^= mRandomState << 13;
    mRandomState ^= mRandomState >> 7;
    mRandomState ^= mRandomState << 17;
    return static_cast<uint32_t>(mRandomState >> 16);
}

void BikeAutopilot::AppendLane(const JointLaneData& id, float fromT) {
    const Road& road = mNetwork->RoadData.at(static_cast<size_t>(id.RoadID));
    const LaneBezierHandler* curve = road.Lanes.at(static_cast<size_t>(id.LaneID)).Bezier.Get();
    if (curve == nullptr) {
        return;
    }
    const engine::Vec3 start = curve->GetPosition(0.0f, true);
    const engine::Vec3 end = curve->GetPosition(1.0f, true);
    if (!mPoints.empty() && mMapSize > 0.0f) {
        // A lane that goes on at the opposite edge starts a whole number of map sizes away.
        const Vec2 gap = mPoints.back() - (Vec2(start.x, start.z) + mShift);
        mShift += glm::round(gap / mMapSize) * mMapSize;
    }
    const float length = std::max(glm::length(end - start), curve->CachedLength);
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(length * (1.0f - fromT) / kLanePointSpacing)));
    for (int i = 0; i <= pieces; ++i) {
        const float t = fromT + (1.0f - fromT) * static_cast<float>(i) / static_cast<float>(pieces);
        const engine::Vec3 p = curve->GetPosition(t, true);
        const Vec2 point = Vec2(p.x, p.z) + mShift;
        // The lane before ended where this one starts.
        if (!mPoints.empty() && glm::length(point - mPoints.back()) < 0.05f) {
            continue;
        }
        mPoints.push_back(point);
    }
    if (mPoints.empty()) {
        return;
    }
    mRoute.push_back({id, mPoints.size() - 1});
    ++mLanesEntered;
}

void BikeAutopilot::ExtendLaneRoute() {
    // Drop what is long behind, so the route stays short however far the bike rides.
    if (mIndex > kLanePointsKept * 2) {
        const size_t drop = mIndex - kLanePointsKept;
        mPoints.erase(mPoints.begin(), mPoints.begin() + static_cast<std::ptrdiff_t>(drop));
        mIndex -= drop;
        std::erase_if(mRoute, [drop](const RouteLane& lane) { return lane.LastPoint < drop; });
        for (RouteLane& lane : mRoute) {
            lane.LastPoint -= drop;
        }
    }
    float ahead = 0.0f;
    for (size_t i = mIndex + 1; i < mPoints.size(); ++i) {
        ahead += glm::length(mPoints[i] - mPoints[i - 1]);
    }
    for (int guard = 0; guard < 64 && ahead < kLaneRouteAhead && !mRoute.empty(); ++guard) {
        const JointLaneData last = mRoute.back().Id;
        const Lane& lane = mNetwork->RoadData.at(static_cast<size_t>(last.RoadID))
                               .Lanes.at(static_cast<size_t>(last.LaneID));
        if (lane.JointLanes.empty()) {
            break;  // a dead end: the bike stops at it
        }
        const size_t before = mPoints.size();
        const JointLaneData next =
            lane.JointLanes[NextRandom() % static_cast<uint32_t>(lane.JointLanes.size())];
        AppendLane(next, 0.0f);
        for (size_t i = std::max<size_t>(before, 1); i < mPoints.size(); ++i) {
            ahead += glm::length(mPoints[i] - mPoints[i - 1]);
        }
    }
}

void BikeAutopilot::FollowWrap(Vec2 position) {
    if (mMapSize <= 0.0f || mPoints.empty()) {
        return;
    }
    const Vec2 offset = glm::round((mPoints[mIndex] - position) / mMapSize) * mMapSize;
    if (offset == Vec2(0.0f)) {
        return;
    }
    for (Vec2& point : mPoints) {
        point -= offset;
    }
    mLegStart -= offset;
    mShift -= offset;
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
    if (mNetwork != nullptr) {
        FollowWrap(position);
        ExtendLaneRoute();
        mArrived = mArrived && mIndex + 1 >= mPoints.size();
    }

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
