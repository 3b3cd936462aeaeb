/*
 * Turns trigger events into two separate results: a running count of foreign colliders, and crash
 * reports for the rider. An enter event raises the count and passes the touch on, an exit event
 * lowers it, and Update hands the bike only whether the count is above zero. Both events use the
 * same layer filter, which keeps the count balanced.
 */
#include "game/vehicles/CrashCollisionHandler.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"

namespace openmoto {

bool CrashCollisionHandler::IsOwnLayer(const engine::physics::Collider& other) const {
    const std::string_view layer = GetScene().GetLayers().LayerToName(other.GetNode().GetLayer());
    return layer == kPlayerLayer || layer == kBikeLayer;
}

void CrashCollisionHandler::OnTriggerEnter(engine::physics::Collider& other) {
    if (IsOwnLayer(other)) {
        return;
    }
    const engine::Node& node = other.GetNode();
    // This tag skips only the report: the count below still rises, so the bike can stand on such a
    // node.
    if (!node.CompareTag(kWontFallOffTag)) {
        const bool terrain = node.CompareTag(kStreetTag);
        const bool easier = node.CompareTag(kEasierFallOffTag);
        if (Hooks.OnBikeCrash) {
            Hooks.OnBikeCrash(terrain, nullptr, easier);
        } else if (BikeAnimation* rider = SelfBikeAnimation.Get()) {
            rider->OnBikeCrash(terrain, nullptr, easier);
        } else {
            StandIns.BikeCrashes.push_back({terrain, easier});
        }
    }
    ++TotalWorldCollisions;
}

void CrashCollisionHandler::OnTriggerExit(engine::physics::Collider& other) {
    if (!IsOwnLayer(other)) {
        --TotalWorldCollisions;
    }
}

void CrashCollisionHandler::Update() {
    if (BikeControl* bike = SelfBikeControl.Get()) {
        // With two colliders overlapped the count is 2; leaving one makes it 1, so the bike stays
        // grounded across a seam.
        bike->SetBikeTouchingGround(TotalWorldCollisions > 0);
    }
}

void CrashCollisionHandler::OnCloned(const engine::CloneMap& map) {
    if (BikeControl* bike = SelfBikeControl.Get()) {
        SelfBikeControl = map.Remap(bike);
    }
    SelfBikeAnimation = map.Remap(SelfBikeAnimation.Get());
}

}  // namespace openmoto
