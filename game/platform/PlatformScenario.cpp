// What scripts can do with the platform bridge, and the `platform` key of a dump. Built into
// the scenario support, not into game_platform, which stays a leaf.

#include "engine/core/Scene.h"
#include "game/core/GameContext.h"
#include "game/platform/JarLoader.h"
#include "game/platform/OpenUrl.h"
#include "game/platform/SystemToast.h"
#include "game/scenario/ScenarioRegistry.h"

#include <limits>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Args = ScenarioRegistry::Values;

// Haptics and the toast are written in every dump, as zero and empty text when there is no bridge
// link or toast, so a script can compare them in any scene. The two link keys appear only when the
// scene has a GameContext.
Json DumpPlatform(engine::Scene& scene) {
    Json out;
    const JarLoaderSceneLink* bridge = JarLoaderSceneLink::Of(scene);
    out["haptics"] = bridge != nullptr ? bridge->HapticRequestCount : 0;
    if (const SystemToast* toast = JarLoader::GetToastOverlay()) {
        out["systemToast"] = {{"text", toast->GetCurrentText()},
                              {"queued", toast->GetQueuedCount()}};
    } else {
        out["systemToast"] = {{"text", ""}, {"queued", 0}};
    }
    if (const auto* context = scene.GetService<GameContext>()) {
        out["links"] = context->Links.GetRecordedUrls();
        out["refusedLinks"] = context->Links.GetRefusedCount();
    }
    return out;
}

void Register(ScenarioRegistry& registry) {
    // The accepted range is exactly that of int, which is what lets the cast in the operation keep
    // the value.
    registry.AddCall("JarLoader.DoHapticFeedback",
                     {ScenarioValueType::Whole(std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max())},
                     [](const Args& a, ScenarioCallContext&) -> std::string {
                         JarLoader::DoHapticFeedback(static_cast<int>(a[0].Whole));
                         return {};
                     });
    registry.AddCall("JarLoader.DisplayToastMessage", {ScenarioValueType::Text()},
                     [](const Args& a, ScenarioCallContext&) -> std::string {
                         JarLoader::DisplayToastMessage(a[0].Text);
                         return {};
                     });
    // Order 600 prints this section after those with lower numbers, such as 510, and before 700.
    // The optional is filled each time, so the `platform` key is never left out.
    registry.AddDumpSection("platform", 600, [](engine::Scene& scene) -> std::optional<Json> {
        return DumpPlatform(scene);
    });
}

// Constructing this constant runs Register on the global registry during static initialisation;
// nothing in the file refers to it afterwards.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
