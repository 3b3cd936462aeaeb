#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "game/traffic/LaneRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace openmoto {

/// Rides the bike on its node along waypoints on the ground plane, for scripted runs: it
/// steers toward a point a little way along the route (further the faster it goes), holds a
/// target speed, slows before sharp turns and, at the end of an open route, brakes to a
/// standstill and holds there. It drives only through the player's input path, writing the
/// on-screen controls' axes of the input manager as a finger would, so everything the bike
/// does with a rider's input it does with this one.
class BikeAutopilot : public engine::Copyable<BikeAutopilot> {
public:
    /// After the input manager has refreshed its controls, before the bike reads them.
    static constexpr int kExecutionOrder = -50;

    /// What one frame's steering and speed control works from.
    struct Situation {
        float HeadingError = 0.0f;    ///< radians to the aim point; positive: it lies to the right
        float AimDistance = 1.0f;     ///< metres to the aim point
        float SpeedMph = 0.0f;        ///< the bike's speed
        float WantedSpeedMph = 0.0f;  ///< the speed to hold now; 0 stops and holds
        float PreviousSteer = 0.0f;   ///< the steering written last frame, -1..1
        float Dt = 0.0f;              ///< seconds since then
        float MaxSteerAngle = 30.0f;  ///< the bike's full lock, degrees
    };
    /// The two touch axes to write.
    struct Controls {
        float Steer = 0.0f;     ///< -1..1; positive steers right
        float Throttle = 0.0f;  ///< -1..1; negative brakes
    };

    /// Pure pursuit on the bike's steering (whose lock narrows with speed), limited in rate and
    /// in the sideways pull the tyres can hold; throttle as a wheel-speed governor with a
    /// speed trim, coasting a little above the wanted speed and braking well above it.
    static Controls Drive(const Situation& situation);

    /// Starts along `points` ((x, z) metres, at least one) from where the bike is now, holding
    /// `speedMph`; with `loop` the last point leads back to the first, else the bike stops at
    /// the last one.
    void Follow(std::vector<engine::Vec2> points, float speedMph, bool loop);

    /// Rides the lanes of `network` from the nearest lane ahead of the bike (within 30 m,
    /// running within 60 degrees of its heading): along each lane's curve, at its end into one
    /// of the lanes it links to, picked at random from `seed` so that a run repeats. Across
    /// the map's wrapped edge (`mapSize` metres, 0 for none) the route carries on from the
    /// lane it links to on the other side once the bike has been moved there. False, and
    /// nothing changed, when no lane is near enough.
    bool FollowLanes(std::shared_ptr<const MapTrafficData> network, float mapSize, float speedMph,
                     uint32_t seed);
    /// Riding lanes rather than waypoints.
    bool FollowsLanes() const { return mNetwork != nullptr; }
    /// The lane being ridden (road and lane id); (-1, -1) when not riding lanes.
    JointLaneData CurrentLane() const;
    /// Lanes entered since FollowLanes, the first included.
    int LanesEntered() const { return mLanesEntered; }

    const std::vector<engine::Vec2>& Waypoints() const { return mPoints; }
    /// The point being ridden to.
    size_t TargetIndex() const { return mIndex; }
    float TargetSpeed() const { return mSpeedMph; }
    bool Loops() const { return mLoop; }
    /// Times a looped route came round to its first point again.
    int Laps() const { return mLaps; }
    /// An open route's end was reached; the bike is brought to a stop and held there.
    bool Arrived() const { return mArrived; }
    /// Metres from the route's current leg, now and the most since Follow.
    float OffRoute() const { return mOffRoute; }
    float MaxOffRoute() const { return mMaxOffRoute; }

    void Update() override;
    /// Hands the axes back to the player: a control left held would ride on.
    void OnDisable() override;

private:
    /// The point `ahead` metres along the route from the bike's place on the current leg.
    engine::Vec2 PointAhead(engine::Vec2 from, float ahead) const;
    /// The speed that still allows the turns and the end within reach ahead, mph.
    float AllowedSpeed(engine::Vec2 from, float speedMph) const;
    /// The point after `index` along the route; size() past an open route's end.
    size_t Next(size_t index) const;
    void WriteAxes(float steer, float throttle) const;
    /// Lane riding: adds linked lanes to the route until it reaches far enough ahead, and
    /// drops the points long passed.
    void ExtendLaneRoute();
    /// Lane riding: the points of lane `id` from `fromT` to its end, moved by mShift.
    void AppendLane(const JointLaneData& id, float fromT);
    /// Lane riding: after the bike was carried across the map's edge, the route goes with it.
    void FollowWrap(engine::Vec2 position);
    uint32_t NextRandom();

    /// A lane of the route and the index of its last point in mPoints.
    struct RouteLane {
        JointLaneData Id;
        size_t LastPoint;
    };

    std::vector<engine::Vec2> mPoints;
    float mSpeedMph = 30.0f;
    bool mLoop = false;
    /// Where the current leg starts: the previous point, or where the bike was at Follow.
    engine::Vec2 mLegStart{0.0f};
    size_t mIndex = 0;
    int mLaps = 0;
    bool mArrived = false;
    float mSteer = 0.0f;
    float mOffRoute = 0.0f;
    float mMaxOffRoute = 0.0f;

    std::shared_ptr<const MapTrafficData> mNetwork;
    float mMapSize = 0.0f;
    uint64_t mRandomState = 1;
    std::vector<RouteLane> mRoute;
    /// Lane riding: what the lanes' own positions are moved by in the route, a whole number of
    /// map sizes once it has run across an edge ahead of the bike.
    engine::Vec2 mShift{0.0f};
    int mLanesEntered = 0;
};

}  // namespace openmoto
