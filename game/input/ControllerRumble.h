#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace openmoto {

class JarLoaderSceneLink;

/// The desktop's answer to the platform bridge's vibration: a short rumble of the main
/// game controller while one is in use. Lives with the input manager and serves the bridge
/// link of its own scene.
class ControllerRumble : public engine::Copyable<ControllerRumble> {
public:
    /// Strengths 0..1 of the two motors and the length of one buzz.
    float LowStrength = 0.5f;
    float HighStrength = 0.5f;
    int Milliseconds = 60;

    ControllerRumble() = default;
    /// A copy serves no link until it starts.
    ControllerRumble(const ControllerRumble& other);

    void Start() override;
    void OnDestroy() override;

    /// True when a controller was asked to rumble.
    bool Rumble();

private:
    engine::Ref<JarLoaderSceneLink> mLink;
};

}  // namespace openmoto
