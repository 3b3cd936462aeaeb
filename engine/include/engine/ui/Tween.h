#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <functional>
#include <vector>

namespace engine::ui {

/// A widget animation: moves a value from `from` to `to` over `duration` seconds after
/// `delay`. It runs while enabled: PlayForward / PlayReverse enable it, a finished
/// one-shot disables itself. Menus keep animating while the game is paused, so real time
/// is used unless `ignoreTimeScale` is turned off.
class Tween : public Component {
public:
    enum class Style : uint8_t {
        Once,      ///< stops at the end
        Loop,      ///< starts again from the beginning
        PingPong,  ///< turns around at each end
    };
    enum class Easing : uint8_t { Linear, EaseIn, EaseOut, EaseInOut };

    /// Seconds, at least 0.0001.
    float duration = 1.0f;
    /// Seconds after the start before the value moves.
    float delay = 0.0f;
    Style style = Style::Once;
    Easing easing = Easing::Linear;
    bool ignoreTimeScale = true;

    /// Runs toward `to` from where it stands (enables the tween).
    void PlayForward() { Play(true); }
    /// Runs back toward `from` from where it stands.
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    /// Back to the start of the current direction (`from` when forward), waiting for its
    /// delay again; the value is applied at once. Does not enable or disable the tween.
    void ResetToBeginning();
    /// 0..1: how far along the animation is (before easing).
    float GetFactor() const { return mFactor; }
    bool IsForward() const { return mDirection > 0.0f; }
    /// Applies the value for a factor without changing the running state.
    void Sample(float factor);
    /// Called each time a one-shot reaches its end (before it disables itself).
    void AddOnFinished(std::function<void()> callback) {
        mOnFinished.push_back(std::move(callback));
    }
    void ClearOnFinished() { mOnFinished.clear(); }

    void Update() override;
    /// Advances by `seconds` as Update would.
    void Advance(float seconds);

protected:
    Tween() = default;
    Tween(const Tween& other);
    /// Writes the value at eased factor t (0..1).
    virtual void Apply(float t) = 0;

private:
    std::vector<std::function<void()>> mOnFinished;
    float mFactor = 0.0f;
    float mDirection = 1.0f;
    float mDelayLeft = -1.0f;  // < 0: the current run has not started yet
};

/// Animates the colour of the widget on the same node.
class TweenColor : public Copyable<TweenColor, Tween> {
public:
    Color from = Color::White();
    Color to = Color::White();

protected:
    void Apply(float t) override;
};

/// Animates the alpha of the widget on the same node, or of its panel when it has no widget.
class TweenAlpha : public Copyable<TweenAlpha, Tween> {
public:
    float from = 1.0f;
    float to = 1.0f;

protected:
    void Apply(float t) override;
};

/// Animates the node's local position.
class TweenPosition : public Copyable<TweenPosition, Tween> {
public:
    Vec3 from{0.0f};
    Vec3 to{0.0f};

protected:
    void Apply(float t) override;
};

/// Animates the node's local scale.
class TweenScale : public Copyable<TweenScale, Tween> {
public:
    Vec3 from{1.0f};
    Vec3 to{1.0f};

protected:
    void Apply(float t) override;
};

}  // namespace engine::ui
