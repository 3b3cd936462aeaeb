/*
 * Moves a factor between 0 and 1 over time, eases it and hands it to Apply, which the subclasses
 * turn into a colour, alpha, position or scale. Update picks scaled or unscaled time and passes it
 * to Advance, which spends the delay, steps the factor and then wraps, reflects or ends it by
 * style. Sample eases a factor without storing it.
 */
#include "engine/ui/Tween.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace engine::ui {
namespace {

// The curves all keep 0 at 0 and 1 at 1. At t = 0.5 ease-in gives about 0.29 and ease-out about
// 0.71; ease-in-out gives about 0.09 at t = 0.25.
float Ease(Tween::Easing easing, float t) {
    switch (easing) {
        case Tween::Easing::EaseIn:
            return 1.0f - std::sin(0.5f * glm::pi<float>() * (1.0f - t));
        case Tween::Easing::EaseOut:
            return std::sin(0.5f * glm::pi<float>() * t);
        case Tween::Easing::EaseInOut:
            return t - std::sin(t * glm::two_pi<float>()) / glm::two_pi<float>();
        case Tween::Easing::Linear:
            break;
    }
    return t;
}

}  // namespace

// The finish callbacks and the remaining delay are not carried over to the copy.
Tween::Tween(const Tween& other)
    : Component(other),
      duration(other.duration),
      delay(other.delay),
      style(other.style),
      easing(other.easing),
      ignoreTimeScale(other.ignoreTimeScale),
      mFactor(other.mFactor),
      mDirection(other.mDirection) {}

// The factor stays where it is, so a reversal halfway runs back from that point.
void Tween::Play(bool forward) {
    mDirection = forward ? 1.0f : -1.0f;
    SetEnabled(true);
}

// The start depends on the direction: 0 when playing forward, 1 when playing backward. Set the
// direction with Play first.
void Tween::ResetToBeginning() {
    mDelayLeft = -1.0f;
    mFactor = mDirection > 0.0f ? 0.0f : 1.0f;
    Sample(mFactor);
}

void Tween::Sample(float factor) {
    Apply(Ease(easing, std::clamp(factor, 0.0f, 1.0f)));
}

void Tween::Update() {
    const Time& time = GetTime();
    Advance(ignoreTimeScale ? time.GetUnscaledDeltaTime() : time.GetDeltaTime());
}

void Tween::Advance(float seconds) {
    // A negative value means the delay has not begun; zero means it is spent.
    if (mDelayLeft < 0.0f) {
        mDelayLeft = delay;
    }
    if (mDelayLeft > 0.0f) {
        // Time left over after the delay moves the value in the same frame.
        const float used = std::min(mDelayLeft, seconds);
        mDelayLeft -= used;
        seconds -= used;
        if (mDelayLeft > 0.0f) {
            return;
        }
    }
    // The lower bound keeps a zero duration from dividing by zero.
    const float step = seconds / std::max(duration, 0.0001f);
    mFactor += step * mDirection;
    switch (style) {
        case Style::Loop:
            if (mFactor > 1.0f || mFactor < 0.0f) {
                // Keeps the fraction: 1.25 becomes 0.25 and -0.25 becomes 0.75.
                mFactor -= std::floor(mFactor);
            }
            break;
        case Style::PingPong:
            // A long frame can cross several ends: 2.5 reflects to -0.5, then to 0.5, and the two
            // flips restore the direction.
            while (mFactor > 1.0f || mFactor < 0.0f) {
                if (mFactor > 1.0f) {
                    mFactor = 2.0f - mFactor;
                } else {
                    mFactor = -mFactor;
                }
                mDirection = -mDirection;
            }
            break;
        case Style::Once:
            if ((mDirection > 0.0f && mFactor >= 1.0f) || (mDirection < 0.0f && mFactor <= 0.0f)) {
                mFactor = std::clamp(mFactor, 0.0f, 1.0f);
                Sample(mFactor);
                // The next play starts a new run with its delay.
                mDelayLeft = -1.0f;
                // Runs a copy, so a callback may change the list during the loop.
                const std::vector<std::function<void()>> callbacks = mOnFinished;
                for (const auto& callback : callbacks) {
                    callback();
                }
                // A callback may have started it again the other way.
                if ((mDirection > 0.0f && mFactor >= 1.0f) ||
                    (mDirection < 0.0f && mFactor <= 0.0f)) {
                    SetEnabled(false);
                }
                return;
            }
            break;
    }
    Sample(mFactor);
}

void TweenColor::Apply(float t) {
    if (Widget* w = GetComponent<Widget>()) {
        w->SetColor(Color::Lerp(from, to, t));
    }
}

void TweenAlpha::Apply(float t) {
    const float alpha = from + (to - from) * t;
    if (Widget* w = GetComponent<Widget>()) {
        w->SetAlpha(alpha);
    } else if (Panel* p = GetComponent<Panel>()) {
        p->SetAlpha(alpha);
    }
}

void TweenPosition::Apply(float t) {
    GetNode().SetLocalPosition(from + (to - from) * t);
}

void TweenScale::Apply(float t) {
    GetNode().SetLocalScale(from + (to - from) * t);
}

}  // namespace engine::ui
