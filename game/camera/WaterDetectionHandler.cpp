/*
 * Trigger events keep a list of the water colliders around the probe, and a flag follows it:
 * entering water sets it, and it clears when the last volume leaves. Colliders that go away
 * silently are pruned on each event and update.
 */
#include "game/camera/WaterDetectionHandler.h"

#include "engine/core/Node.h"
#include "engine/physics/Collider.h"

#include <algorithm>

namespace openmoto {

WaterDetectionHandler::WaterDetectionHandler(const WaterDetectionHandler& other)
    : Copyable(other), ContactListener(other) {}

void WaterDetectionHandler::ResetState() {
    mInWater = false;
}

void WaterDetectionHandler::OnTriggerEnter(engine::physics::Collider& other) {
    if (!other.GetNode().CompareTag(kWaterTag)) {
        return;
    }
    ForgetVanishedVolumes();
    mVolumes.emplace_back(&other);
    mInWater = true;
}

void WaterDetectionHandler::OnTriggerExit(engine::physics::Collider& other) {
    auto it = std::find_if(mVolumes.begin(), mVolumes.end(),
                           [&other](const auto& volume) { return volume.Get() == &other; });
    // Exits of colliders without the water tag, or of volumes already pruned, end here and leave
    // the flag alone.
    if (it == mVolumes.end()) {
        return;
    }
    mVolumes.erase(it);
    ForgetVanishedVolumes();
    if (mVolumes.empty()) {
        mInWater = false;
    }
}

bool WaterDetectionHandler::ForgetVanishedVolumes() {
    return std::erase_if(mVolumes, [](const auto& volume) {
               const engine::physics::Collider* collider = volume.Get();
               return collider == nullptr || !collider->IsActiveAndEnabled();
           }) > 0;
}

void WaterDetectionHandler::Update() {
    if (ForgetVanishedVolumes() && mVolumes.empty()) {
        mInWater = false;
    }
}

void WaterDetectionHandler::OnDisable() {
    // Disabling just this component, with its node still active, keeps the list.
    if (!GetNode().IsActiveInHierarchy()) {
        mVolumes.clear();
        mInWater = false;
    }
}

}  // namespace openmoto
