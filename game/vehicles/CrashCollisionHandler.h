#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactListener.h"

#include <functional>
#include <string_view>
#include <vector>

namespace openmoto {

class BikeAnimation;
class BikeControl;

/// Sits on the bike body's trigger. Counts the world's colliders the trigger overlaps (the
/// bike touches the ground while there is one) and hands each new touch to the rider, who
/// decides whether it throws him off. The rider's and the bike's own layers never count.
class CrashCollisionHandler : public engine::Copyable<CrashCollisionHandler>,
                              public engine::physics::ContactListener {
public:
    /// Ground that is ridden on: a touch of it throws the rider only if the bike is tipped.
    static constexpr std::string_view kStreetTag = "Street";
    /// Touching it only counts as touching the ground.
    static constexpr std::string_view kWontFallOffTag = "PlayerWontFallOff";
    /// Throws the rider more easily.
    static constexpr std::string_view kEasierFallOffTag = "PlayerEasierFallOff";
    static constexpr std::string_view kPlayerLayer = "Player";
    static constexpr std::string_view kBikeLayer = "Bike";

    /// Another receiver of the touches than SelfBikeAnimation. An empty hook falls back to
    /// SelfBikeAnimation, and without one to the stand-in below, which records the call.
    struct CrashHooks {
        /// Takes the place of SelfBikeAnimation.OnBikeCrash; `data` is always null.
        std::function<void(bool terrainCollision, const engine::physics::Collision* data,
                           bool higherSensitivity)>
            OnBikeCrash;
    };

    struct CrashStandIns {
        struct BikeCrash {
            bool TerrainCollision = false;
            bool HigherSensitivity = false;
        };
        std::vector<BikeCrash> BikeCrashes;
    };

    // Scene data.
    engine::Ref<BikeControl> SelfBikeControl;
    /// The bike's rider, who decides whether a touch throws him off.
    engine::Ref<BikeAnimation> SelfBikeAnimation;
    CrashHooks Hooks;
    CrashStandIns StandIns;

    /// World colliders overlapping the trigger now. A collider disabled or destroyed while
    /// inside is never taken off again (its exit is never reported).
    int TotalWorldCollisions = 0;

    void OnTriggerEnter(engine::physics::Collider& other) override;
    void OnTriggerExit(engine::physics::Collider& other) override;
    /// Tells the bike whether it touches the ground.
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool IsOwnLayer(const engine::physics::Collider& other) const;
};

}  // namespace openmoto
