#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <deque>
#include <string>
#include <string_view>

namespace engine::ui {
class Label;
class Panel;
}  // namespace engine::ui

namespace openmoto {

/// A system-style toast over everything else: a dark rounded box with white text near the
/// bottom of the screen, shown for a few real seconds with a short fade, one at a time in
/// the order asked. Builds its own interface root on its node.
class SystemToast : public engine::Copyable<SystemToast> {
public:
    /// Real seconds a toast with the game's duration code stays.
    static constexpr float kLongSeconds = 3.5f;
    static constexpr float kShortSeconds = 2.0f;
    static constexpr float kFadeSeconds = 0.25f;

    SystemToast() = default;
    SystemToast(const SystemToast& other);

    /// Queues a toast; duration codes of 1 or more show it long, 0 short.
    void Show(std::string_view text, int durationCode);
    /// Ends the current toast and drops the queued ones.
    void Cancel();

    bool IsShowing() const { return mShowing; }
    /// Text showing now, empty when none.
    const std::string& GetCurrentText() const { return mCurrent; }
    size_t GetQueuedCount() const { return mQueue.size(); }

    void Awake() override;
    void Update() override;

private:
    struct Pending {
        std::string text;
        float seconds;
    };
    void Begin(const Pending& toast);
    void Apply();

    std::deque<Pending> mQueue;
    std::string mCurrent;
    bool mShowing = false;
    float mShown = 0.0f;
    float mDuration = 0.0f;
    engine::Ref<engine::ui::Label> mLabel;
    engine::Ref<engine::ui::Panel> mPanel;
    engine::Ref<engine::Node> mBox;
};

}  // namespace openmoto
