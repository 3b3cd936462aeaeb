#include "game/core/StartNotice.h"

#include "engine/core/AsyncOperation.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Color.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"

namespace openmoto {

void StartNotice::Start() {
    StartRoutine(Run());
}

engine::Routine StartNotice::Run() {
    engine::Scene& scene = GetScene();
    // The game scene is built in one go (its builder has no waits), and a load joins as
    // soon as its build ends, so it is started when the notice has been shown long enough
    // rather than held back behind it.
    co_await engine::WaitForSecondsRealtime{kSeconds};
    mLoad = scene.LoadSceneAdditiveAsync(kNextScene);
    if (mLoad == nullptr) {
        co_return;  // logged by the scene
    }
    co_await *mLoad;
    scene.Destroy(&GetNode());
}

engine::Node* BuildStartNotice(engine::Node& parent) {
    engine::Scene& scene = parent.GetScene();
    engine::Node* root = scene.CreateNode("StartNotice", &parent);
    // Over the game scene's interface while it wakes behind the notice.
    root->AddComponent<engine::ui::UiRoot>()->SetDepth(100);
    engine::Node* backdrop = scene.CreateNode("Backdrop", root);
    auto* back = backdrop->AddComponent<engine::ui::Sprite>("White");
    back->SetColor(engine::Color(0.05f, 0.06f, 0.08f, 1.0f));
    back->SetAnchors(root, 0.0f, 0.0f, 1.0f, 1.0f);
    back->SetRaycastTarget(true);  // the menu waking behind it takes no taps yet

    engine::Node* title = scene.CreateNode("Title", root);
    title->SetLocalPosition(engine::Vec3(0.0f, 200.0f, 0.0f));
    auto* titleLabel = title->AddComponent<engine::ui::Label>();
    titleLabel->SetFontSize(40.0f);
    titleLabel->SetAlignment(engine::ui::TextAlignment::Center);
    titleLabel->SetText(StartNotice::kTitle);
    titleLabel->SetDepth(1);

    engine::Node* body = scene.CreateNode("Body", root);
    body->SetLocalPosition(engine::Vec3(0.0f, -20.0f, 0.0f));
    auto* bodyLabel = body->AddComponent<engine::ui::Label>();
    bodyLabel->SetFontSize(26.0f);
    bodyLabel->SetOverflow(engine::ui::Label::Overflow::ResizeHeight);
    bodyLabel->SetWidth(900.0f);
    bodyLabel->SetLineSpacing(8.0f);
    bodyLabel->SetText(StartNotice::kBody);
    bodyLabel->SetColor(engine::Color(0.86f, 0.88f, 0.9f, 1.0f));
    bodyLabel->SetDepth(1);

    root->AddComponent<StartNotice>();
    return root;
}

}  // namespace openmoto
