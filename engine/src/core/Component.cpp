/*
 * Ties a component to the node that holds it: scene access, the enabled switch and routines all go
 * through that node. Enable and disable callbacks depend on the component's own flag and on the
 * node being active in its hierarchy.
 */
#include "engine/core/Component.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"

namespace engine {

// The node link and the delivery state are not taken from the source; Node::AttachComponent sets
// the link.
Component::Component(const Component& other)
    : Object(other),
      mExecutionOrder(other.mExecutionOrder),
      mCallbacks(other.mCallbacks),
      mEnabled(other.mEnabled) {}

Component::~Component() = default;

Scene& Component::GetScene() const {
    return mNode->GetScene();
}

const Time& Component::GetTime() const {
    return mNode->GetScene().GetTime();
}

bool Component::IsActiveAndEnabled() const {
    return mEnabled && mNode != nullptr && mNode->IsActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) {
        return;
    }
    mEnabled = enabled;
    // The new flag is kept, but no callback is due in these states.
    if (mNode == nullptr || !mNode->IsActiveInHierarchy() || mPendingDestroy) {
        return;
    }
    Scene& scene = mNode->GetScene();
    if (enabled) {
        scene.Activate(*this);
    } else if (mEnableDelivered) {
        // Cleared before the call, so code run from OnDisable already sees the enable as ended.
        mEnableDelivered = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (mNode == nullptr || !mNode->IsActiveInHierarchy()) {
        log::Warning("A routine could not be started: node '{}' is not active",
                     mNode != nullptr ? mNode->GetName() : std::string("<none>"));
        return {};
    }
    // Passing this component as owner is what lets StopAllRoutines find the routine later.
    return mNode->GetScene().GetRoutines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) {
    if (mNode != nullptr) {
        mNode->GetScene().GetRoutines().Stop(handle);
    }
}

void Component::StopAllRoutines() {
    if (mNode != nullptr) {
        mNode->GetScene().GetRoutines().StopAllOwnedBy(this);
    }
}

}  // namespace engine
