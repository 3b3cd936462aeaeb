// `call TestRider.View`: where the test ground's camera looks from while a rider is aboard.

#include "engine/anim/Animator.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/TestRide.h"
#include "game/vehicles/TestRider.h"

#include <optional>
#include <string_view>

namespace openmoto {
namespace {

// One more choice than RiderViewCamera::View: Chase is not a mode of that component but means
// handing the camera back to ChaseCamera.
enum class ViewChoice { Chase, Side, Front, FirstPerson };

// Matches whole words, case included, so "side" gives nullopt. The words must stay in step with
// the list given at registration.
std::optional<ViewChoice> ParseView(std::string_view word) {
    if (word == "Chase") {
        return ViewChoice::Chase;
    }
    if (word == "Side") {
        return ViewChoice::Side;
    }
    if (word == "Front") {
        return ViewChoice::Front;
    }
    if (word == "FirstPerson") {
        return ViewChoice::FirstPerson;
    }
    return std::nullopt;
}

// Returns an empty string on success and a readable reason otherwise. Both camera components place
// the same node in LateUpdate, so switching view means enabling one and disabling the other.
std::string SetView(engine::Scene& scene, ViewChoice choice) {
    BikeAnimation* rider = scene.FindFirstActive<BikeAnimation>();
    if (rider == nullptr || rider->SelfBike.Get() == nullptr) {
        return "the scene has no test rider on a bike";
    }
    const std::vector<engine::Node*> cameras = scene.FindNodesWithTag("MainCamera");
    if (cameras.empty()) {
        return "the scene has no main camera";
    }
    engine::Node& camera = *cameras.front();
    auto* chase = camera.GetComponent<ChaseCamera>();
    auto* view = camera.GetComponent<RiderViewCamera>();
    // Added on the first call and reused later, so repeated calls do not stack components on the
    // camera.
    if (view == nullptr) {
        view = camera.AddComponent<RiderViewCamera>();
    }
    view->Bike = rider->SelfBike;
    // First person needs this bone; without a head the view camera leaves its node where it is.
    if (auto* animator = rider->SelfAnimator.Get()) {
        view->Head = animator->FindBone("Head");
    }
    const bool chasing = choice == ViewChoice::Chase;
    if (chase != nullptr) {
        chase->SetEnabled(chasing);
    } else if (chasing) {
        return "the main camera has no chase camera";
    }
    view->SetEnabled(!chasing);
    switch (choice) {
        case ViewChoice::Side:
            view->Mode = RiderViewCamera::View::Side;
            break;
        case ViewChoice::Front:
            view->Mode = RiderViewCamera::View::Front;
            break;
        case ViewChoice::FirstPerson:
            view->Mode = RiderViewCamera::View::FirstPerson;
            break;
        // Nothing to set, since the view component has just been disabled.
        case ViewChoice::Chase:
            break;
    }
    return {};
}

void Register(ScenarioRegistry& registry) {
    // The parsed choice travels through the registry as a whole number, and the handler casts it
    // back to the enum.
    registry.AddCall("TestRider.View",
                     {ScenarioValueType::Choice<ViewChoice>(
                         "Chase|Side|Front|FirstPerson",
                         "a rider view (Chase, Side, Front, FirstPerson)", ParseView)},
                     [](const ScenarioRegistry::Values& args, ScenarioCallContext& context) {
                         return SetView(context.Scene, static_cast<ViewChoice>(args[0].Whole));
                     });
}

// A namespace-scope object, so static initialisation hands Register over without a call from
// elsewhere.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
