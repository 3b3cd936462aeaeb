#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>
#include <vector>

namespace engine {
class Node;
namespace ui {
class Label;
class Panel;
}  // namespace ui
}  // namespace engine

namespace openmoto {

/// A toast waiting for the one on screen to finish.
struct QueuedIngameMessageStorage {
    std::string Message;
    float TimeUntilFade = 5.0f;    ///< seconds from the start until the fade-out begins
    float TimeOfFadeInOut = 1.0f;  ///< seconds of the fade-in and of the fade-out

    QueuedIngameMessageStorage() = default;
    QueuedIngameMessageStorage(std::string inMessage, float inTimeUntilFade,
                               float inTimeOfFadeInOut)
        : Message(std::move(inMessage)),
          TimeUntilFade(inTimeUntilFade),
          TimeOfFadeInOut(inTimeOfFadeInOut) {}
};

/// The in-level toast: a line that fades in, stays and fades out, with a queue for messages
/// that arrive while one is showing. It advances in game time and only during a level, so
/// it stands still while the game is paused.
class IngameMessageManager : public engine::Copyable<IngameMessageManager> {
public:
    static IngameMessageManager* Instance;

    /// The toast's panel; its alpha (0..1) is animated.
    engine::Ref<engine::ui::Panel> MessageContainer;
    engine::Ref<engine::ui::Label> MessageLabel;
    /// Game seconds since the current message started.
    float ActiveMessageDisplayTime = 0.0f;
    /// Seconds from the start at which the fade-out begins.
    float ActiveMessageFadeTime = 0.0f;
    /// Seconds of the fade-in and of the fade-out.
    float FadeInOutTime = 0.0f;
    bool IsMessageVisible = false;
    /// Waiting messages, oldest first.
    std::vector<QueuedIngameMessageStorage> MessageQueue;

    /// Shows a message now when nothing is in progress or when forced (replacing the current
    /// one); otherwise queues it unless the same text already waits.
    void ShowMessage(const std::string& message, float timeUntilFade = 5.0f,
                     float timeOfFadeInOut = 1.0f, bool forceShow = false);
    /// Shows the first waiting message and then takes it off the queue; does nothing while
    /// a message is in progress.
    void ShowNextQueuedMessage();

    /// The panel's alpha (0 without a panel).
    float GetOpacity() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetOpacity(float opacity);
};

}  // namespace openmoto
