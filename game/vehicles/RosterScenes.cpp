/*
 * Registers a display scene that builds the test ground, hides its own bike and stands the roster
 * bikes in a row centred on x = 0 at z = 4, then aims the camera at the row's middle. The bikes
 * come from the content folder when the scene has a GameContext, otherwise from the fallback
 * roster.
 */
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "game/core/GameContext.h"
#include "game/vehicles/Roster.h"
#include "game/vehicles/SirenHandler.h"
#include "game/vehicles/TestGround.h"

namespace openmoto {
namespace {

using engine::Vec3;

/// The roster side by side on the test ground's pad, seen from the front quarter, the
/// police bike's lights flashing.
engine::Routine BuildLineup(engine::SceneBuild& build) {
    engine::Node& root = build.Root();
    engine::Scene& scene = build.GetScene();
    const TestGround ground = TestGround::Build(root, TestGround::View::Overview);
    // The ground's own bike makes room for the roster.
    if (engine::Node* testBike = ground.Bike.Root.Get()) {
        testBike->SetActive(false);
    }
    const auto* context = scene.GetService<GameContext>();
    const RosterFile file =
        context != nullptr ? RosterFile::Load(context->ContentFolder / "vehicles" / "roster.json")
                           : RosterFile::Fallback();
    engine::Node* row = scene.CreateNode("Roster", &root);
    constexpr float kSpacing = 2.2f;
    // Half the row's length to the left: five bikes run from -4.4 to 4.4.
    const float first = -kSpacing * static_cast<float>(file.Entries.size() - 1) * 0.5f;
    for (size_t i = 0; i < file.Entries.size(); ++i) {
        const VehicleData bike = BuildRosterBike(*row, file.Entries[i], context);
        engine::Node* container = bike.Container.Get();
        container->SetLocalPosition(Vec3(first + kSpacing * static_cast<float>(i), 0.0f, 4.0f));
        container->SetLocalEulerAngles(Vec3(0.0f, -35.0f, 0.0f));
        if (SirenHandler* siren = bike.Siren.Get()) {
            siren->SetSirenState(true);
        }
        // The container arrives hidden, so the bike is placed and its siren switched on before it
        // wakes; SirenHandler::Start then shows the lamps from the stored state.
        container->SetActive(true);
    }
    if (engine::Node* camera = ground.Camera.Get()) {
        camera->SetLocalPosition(Vec3(0.8f, 2.3f, 12.2f));
        camera->LookAt(Vec3(0.0f, 0.6f, 4.0f));
    }
    co_return;
}

}  // namespace

void RegisterRosterScenes(engine::SceneLibrary& library) {
    library.Register("RosterLineup", BuildLineup);
}

}  // namespace openmoto
