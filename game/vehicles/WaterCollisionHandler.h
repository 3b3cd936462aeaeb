#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactListener.h"

#include <string_view>
#include <vector>

namespace engine::physics {
class Collider;
class Rigidbody;
}  // namespace engine::physics

namespace openmoto {

/// Water ends a ride. Sits on a player vehicle's body node: a plunge slows the vehicle to a
/// sinking pace with a splash, and on the first frame the ride is on screen the body is
/// dragged down and the game manager destroys the vehicle, once per plunge.
///
/// The physics reports each of the vehicle's colliders (shell, crash trigger, guards ...) on
/// its own, so contacts are counted per water volume: the first of the vehicle's colliders
/// enters a volume, the last one leaves it. Leaving any volume dries the vehicle, even while
/// it is still in an overlapping one, and only a plunge from dry ground splashes.
class WaterCollisionHandler : public engine::Copyable<WaterCollisionHandler>,
                              public engine::physics::ContactListener {
public:
    /// Colliders with this tag are water.
    static constexpr std::string_view kWaterTag = "Water";
    /// m/s: the most a vehicle keeps of its speed as it hits the water.
    static constexpr float kEntrySpeed = 5.0f;
    /// Per second: the body's drag and angular drag while it sinks.
    static constexpr float kSinkingDrag = 2.0f;
    static constexpr float kSinkingAngularDrag = 1.5f;

    /// Found on the node when the handler wakes, unless set before.
    engine::Ref<engine::physics::Rigidbody> SelfRigidbody;
    /// Nothing floods the engine yet; kept for the reset.
    float EngineHydroLockPercent = 0.0f;
    /// Times this handler had the vehicle destroyed, and splashes it played (for scripted
    /// runs and tests).
    int DestroyCount = 0;
    int SplashCount = 0;

    WaterCollisionHandler() = default;
    /// The copy touches no water yet.
    WaterCollisionHandler(const WaterCollisionHandler& other);
    WaterCollisionHandler& operator=(const WaterCollisionHandler&) = delete;

    bool IsTouchingWater() const { return mTouchingWater; }
    /// The vehicle has been destroyed for its current contact with the water.
    bool HasScriptTriggered() const { return mScriptTriggered; }
    /// Water volumes the vehicle is in now, by the physics' account.
    int VolumesTouched() const { return static_cast<int>(mVolumes.size()); }

    /// Dry again: no contact, no destroy pending or done, the body's drag off.
    void VehicleResetWaterState();
    /// The vehicle hits water (`DebugObjName` names it in the log): it slows to the entry
    /// speed and splashes.
    void OnWaterCollisionEnter(std::string_view DebugObjName);
    void OnWaterCollisionExit();

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::physics::Collider& other) override;
    void OnTriggerExit(engine::physics::Collider& other) override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    struct VolumeContact {
        engine::Ref<engine::physics::Collider> Volume;
        int Colliders = 0;  ///< of the vehicle's, inside the volume
    };

    void EnterWater(std::string_view name, bool splash);
    /// Volumes switched off or destroyed while the vehicle was in them report no exit.
    void ForgetVanishedVolumes();

    std::vector<VolumeContact> mVolumes;
    bool mTouchingWater = false;
    bool mScriptTriggered = false;
};

}  // namespace openmoto
