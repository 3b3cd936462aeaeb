/*
 * Passes tyre marks on to a SkidStrip on the same node and publishes the first instance to wake.
 * Awake must run before AddSkidMark, which returns -1 while there is no strip.
 */
#include "game/vehicles/Skidmarks.h"

#include "engine/core/Node.h"
#include "engine/render/SkidStrip.h"

namespace openmoto {

Skidmarks* Skidmarks::Instance = nullptr;

// The strip reference is left empty; the copy's own Awake finds or adds one on its node.
Skidmarks::Skidmarks(const Skidmarks& other) : engine::Copyable<Skidmarks>(other) {
    MaxMarks = other.MaxMarks;
}

Skidmarks::~Skidmarks() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void Skidmarks::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
    engine::render::SkidStrip* strip = GetComponent<engine::render::SkidStrip>();
    if (strip == nullptr) {
        strip = GetNode().AddComponent<engine::render::SkidStrip>(MaxMarks > 0 ? MaxMarks : 1);
    }
    mStrip = strip;
}

void Skidmarks::OnDestroy() {
    // A second instance going away must not clear the first one's entry.
    if (Instance == this) {
        Instance = nullptr;
    }
}

int Skidmarks::AddSkidMark(const engine::Vec3& position, const engine::Vec3& normal,
                           float intensity, int LastIndex, float width) {
    engine::render::SkidStrip* strip = mStrip.Get();
    if (strip == nullptr || intensity < 0.0f) {
        return -1;
    }
    return strip->AddSkidMark(position, normal, intensity, LastIndex, width);
}

}  // namespace openmoto
