/*
 * Turns trigger contacts with water-tagged colliders into a single plunge. Entering caps the
 * body's speed and raises mTouchingWater; the next Update that finds the ride on screen adds drag
 * and has the game manager destroy the car, with mScriptTriggered blocking a repeat. mVolumes
 * holds the contact counts separately from those two flags, and a reset clears the flags without
 * touching the counts.
 */
#include "game/vehicles/WaterCollisionHandler.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/log/Log.h"
#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/ui/ScreenManager.h"

#include <algorithm>

namespace openmoto {
namespace {

bool IsLive(const engine::physics::Collider* volume) {
    return volume != nullptr && volume->IsActiveAndEnabled();
}

}  // namespace

// Contacts, flags and both counters keep their defaults. The body reference still names the
// source's body until OnCloned remaps it.
WaterCollisionHandler::WaterCollisionHandler(const WaterCollisionHandler& other)
    : Copyable(other),
      ContactListener(other),
      SelfRigidbody(other.SelfRigidbody),
      EngineHydroLockPercent(other.EngineHydroLockPercent) {}

void WaterCollisionHandler::Awake() {
    if (SelfRigidbody.Get() == nullptr) {
        SelfRigidbody = GetComponent<engine::physics::Rigidbody>();
    }
}

void WaterCollisionHandler::OnCloned(const engine::CloneMap& map) {
    SelfRigidbody = map.Remap(SelfRigidbody.Get());
}

void WaterCollisionHandler::VehicleResetWaterState() {
    // mVolumes is left alone, so a vehicle can be dry here and still be counted in an overlapping
    // volume.
    EngineHydroLockPercent = 0.0f;
    mTouchingWater = false;
    mScriptTriggered = false;
    if (engine::physics::Rigidbody* body = SelfRigidbody.Get()) {
        body->SetDrag(0.0f);
        body->SetAngularDrag(0.0f);
    }
}

void WaterCollisionHandler::OnWaterCollisionEnter(std::string_view DebugObjName) {
    // Bypasses mVolumes, so a direct call splashes even if the vehicle is already in a volume.
    EnterWater(DebugObjName, true);
}

void WaterCollisionHandler::OnWaterCollisionExit() {
    VehicleResetWaterState();
}

void WaterCollisionHandler::EnterWater(std::string_view name, bool splash) {
    engine::log::Info("{} hit the water ({})", GetNode().GetName(), name);
    mTouchingWater = true;
    if (engine::physics::Rigidbody* body = SelfRigidbody.Get()) {
        // Caps the length and keeps the direction: 12 m/s becomes 5, while 3 m/s stays 3.
        body->SetVelocity(engine::math::ClampMagnitude(body->GetVelocity(), kEntrySpeed));
    }
    if (splash) {
        ++SplashCount;
        if (SoundManager* sound = SoundManager::Instance) {
            sound->PlaySound(SoundManager::SoundList::WaterSplash, 1.0f, 1.0f, false);
        }
    }
}

void WaterCollisionHandler::OnTriggerEnter(engine::physics::Collider& other) {
    if (!other.GetNode().CompareTag(kWaterTag)) {
        return;
    }
    // Must come first: a stale entry would make fromDry false, and the reset this may cause would
    // wipe the flag EnterWater raises.
    ForgetVanishedVolumes();
    auto it = std::find_if(mVolumes.begin(), mVolumes.end(),
                           [&other](const VolumeContact& c) { return c.Volume.Get() == &other; });
    if (it != mVolumes.end()) {
        // Another of the vehicle's colliders in a volume it is already in.
        ++it->Colliders;
        return;
    }
    const bool fromDry = mVolumes.empty();
    mVolumes.push_back({&other, 1});
    EnterWater(other.GetNode().GetName(), fromDry);
}

void WaterCollisionHandler::OnTriggerExit(engine::physics::Collider& other) {
    auto it = std::find_if(mVolumes.begin(), mVolumes.end(),
                           [&other](const VolumeContact& c) { return c.Volume.Get() == &other; });
    if (it == mVolumes.end()) {
        return;  // not water, or entered before the counts were last cleared
    }
    // With three colliders inside, the first two exits leave 2 and 1 and stop here; the third
    // reaches 0 and dries the vehicle.
    if (--it->Colliders > 0) {
        return;
    }
    mVolumes.erase(it);
    VehicleResetWaterState();
}

void WaterCollisionHandler::ForgetVanishedVolumes() {
    const auto vanished =
        std::remove_if(mVolumes.begin(), mVolumes.end(),
                       [](const VolumeContact& c) { return !IsLive(c.Volume.Get()); });
    if (vanished == mVolumes.end()) {
        return;
    }
    mVolumes.erase(vanished, mVolumes.end());
    VehicleResetWaterState();
}

void WaterCollisionHandler::Update() {
    ForgetVanishedVolumes();
    // Off screen the flag simply stays raised, so the destruction waits for the ride to show.
    if (!mTouchingWater || mScriptTriggered || !ScreenManager::IsRideOnScreen()) {
        return;
    }
    if (engine::physics::Rigidbody* body = SelfRigidbody.Get()) {
        body->SetDrag(kSinkingDrag);
        body->SetAngularDrag(kSinkingAngularDrag);
    }
    // Set before CarDestroyed, so a reset made during that call would not be overwritten.
    mScriptTriggered = true;
    ++DestroyCount;
    if (GameManager* game = GameManager::Instance) {
        game->CarDestroyed();
    }
}

void WaterCollisionHandler::OnDisable() {
    // A vehicle put away takes its colliders out of the world, and their exits never come.
    // A handler merely switched off still hears them, so it keeps its count.
    if (!GetNode().IsActiveInHierarchy()) {
        // An entry left behind would make the next contact with that volume only raise its count,
        // with no plunge.
        mVolumes.clear();
    }
    VehicleResetWaterState();
}

}  // namespace openmoto
