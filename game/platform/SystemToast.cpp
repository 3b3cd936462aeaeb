/*
 * Shows short messages one at a time in a box near the bottom of the screen. Show either starts a
 * toast at once through Begin or queues it; Update ages the current one and, when its time is up,
 * begins the next or hides the box. Begin lays out the text and background, and Apply sets fade
 * and position from the elapsed time. Awake has to build the box first, since Begin and Apply draw
 * nothing without it.
 */
#include "game/platform/SystemToast.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Color.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"

#include <algorithm>

namespace openmoto {
namespace {

constexpr int kRootDepth = 1000;  // over every screen, popup and in-game message
constexpr float kMaxTextWidth = 640.0f;
constexpr float kPadding = 22.0f;
constexpr float kBottomMargin = 96.0f;
constexpr size_t kMaxQueued = 8;

}  // namespace

// Copies only the base part. The queue, timing and node references start from their defaults, so a
// copy shows nothing until its own Awake builds a box.
SystemToast::SystemToast(const SystemToast& other) : Copyable<SystemToast>(other) {}

void SystemToast::Awake() {
    engine::Node& node = GetNode();
    if (node.GetComponent<engine::ui::UiRoot>() == nullptr) {
        node.AddComponent<engine::ui::UiRoot>()->SetDepth(kRootDepth);
    }
    engine::Scene& scene = GetScene();
    engine::Node* box = scene.CreateNode("Box", &node);
    mBox = box;
    mPanel = box->AddComponent<engine::ui::Panel>();
    auto* background =
        box->AddComponent<engine::ui::Sprite>("Panel", engine::ui::Sprite::Type::Sliced);
    background->SetColor(engine::Color(0.13f, 0.13f, 0.13f, 0.92f));
    engine::Node* text = scene.CreateNode("Text", box);
    auto* label = text->AddComponent<engine::ui::Label>();
    label->SetFontSize(24.0f);
    label->SetColor(engine::Color::White());
    label->SetAlignment(engine::ui::TextAlignment::Center);
    label->SetDepth(1);
    mLabel = label;
    box->SetActive(false);
}

void SystemToast::Show(std::string_view text, int durationCode) {
    Pending toast{std::string(text), durationCode >= 1 ? kLongSeconds : kShortSeconds};
    if (!mShowing) {
        Begin(toast);
        return;
    }
    // The toast on screen is not in the queue, so a ninth waiting toast pushes out the oldest
    // waiting one and leaves the visible one alone.
    if (mQueue.size() >= kMaxQueued) {
        mQueue.pop_front();  // a burst of toasts keeps the newest ones
    }
    mQueue.push_back(std::move(toast));
}

void SystemToast::Cancel() {
    mQueue.clear();
    mCurrent.clear();
    mShowing = false;
    if (mBox) {
        mBox->SetActive(false);
    }
}

void SystemToast::Begin(const Pending& toast) {
    mCurrent = toast.text;
    mShowing = true;
    mDuration = toast.seconds;
    mShown = 0.0f;
    engine::Node* box = mBox.Get();
    // The text and timing are already set here, so a toast without a box still runs its time and
    // lets the queue move on.
    if (!mLabel || box == nullptr) {
        return;
    }
    box->SetActive(true);
    engine::ui::Label& label = *mLabel;
    label.SetOverflow(engine::ui::Label::Overflow::ResizeFreely);
    label.SetText(toast.text);
    // The text is first measured on a single free width; only when that exceeds 640 is it set
    // again at a fixed width, wrapping downwards.
    if (label.GetPrintedSize().x > kMaxTextWidth) {
        label.SetOverflow(engine::ui::Label::Overflow::ResizeHeight);
        label.SetWidth(kMaxTextWidth);
        label.SetText(toast.text);
    }
    const engine::Vec2 size = label.GetPrintedSize();
    if (auto* background = box->GetComponent<engine::ui::Sprite>()) {
        background->SetSize(std::max(size.x, 48.0f) + 2.0f * kPadding,
                            std::max(size.y, 24.0f) + 2.0f * kPadding * 0.7f);
    }
    Apply();
}

void SystemToast::Update() {
    if (!mShowing) {
        return;
    }
    // Toasts belong to the system, not the game: they run on real time, paused or not.
    mShown += GetTime().GetUnscaledDeltaTime();
    if (mShown >= mDuration) {
        mCurrent.clear();
        mShowing = false;
        if (mQueue.empty()) {
            if (mBox) {
                mBox->SetActive(false);
            }
            return;
        }
        // Moved out before the pop, because Begin takes a reference that popping the front would
        // leave dangling.
        Pending next = std::move(mQueue.front());
        mQueue.pop_front();
        Begin(next);
        return;
    }
    Apply();
}

void SystemToast::Apply() {
    engine::Node* box = mBox.Get();
    if (box == nullptr || !mPanel) {
        return;
    }
    // With a fade of 0.25 s, a 2 s toast has alpha 0.4 both at 0.1 s and at 1.9 s.
    float alpha = 1.0f;
    if (mShown < kFadeSeconds) {
        alpha = mShown / kFadeSeconds;
    } else if (mDuration - mShown < kFadeSeconds) {
        alpha = (mDuration - mShown) / kFadeSeconds;
    }
    mPanel->SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
    float bottom = -360.0f;
    if (const auto* root = GetNode().GetComponent<engine::ui::UiRoot>()) {
        bottom = -root->GetSize().y * 0.5f;
    }
    float height = 0.0f;
    if (const auto* background = box->GetComponent<engine::ui::Sprite>()) {
        height = background->GetHeight();
    }
    // The box is placed by its centre: a root 720 high and a box 60 high give -360 + 96 + 30 =
    // -234.
    box->SetLocalPosition(engine::Vec3(0.0f, bottom + kBottomMargin + height * 0.5f, 0.0f));
}

}  // namespace openmoto
