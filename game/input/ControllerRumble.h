#pragma once

#include "engine/core/Component.h"

namespace openmoto {

/// The desktop's answer to the platform bridge's vibration: a short rumble of the main
/// game controller while one is in use. Lives with the input manager.
class ControllerRumble : public engine::Copyable<ControllerRumble> {
public:
    /// Strengths 0..1 of the two motors and the length of one buzz.
    float LowStrength = 0.5f;
    float HighStrength = 0.5f;
    int Milliseconds = 60;

    void Awake() override;
    void OnDestroy() override;

    /// True when a controller was asked to rumble.
    bool Rumble();
};

}  // namespace openmoto
