#pragma once

namespace engine {

/// An engine service that takes part in the frame (physics, input, rendering, audio).
/// The scene calls the hooks at their fixed points; see docs/ARCHITECTURE.md.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    /// After FixedUpdate: advance the simulation by `dt` and deliver contact callbacks.
    virtual void OnFixedStep(float /*dt*/) {}
    /// After the physics steps, before Update.
    virtual void OnInput() {}
    /// After LateUpdate and the deferred destruction.
    virtual void OnRender() {}
};

}  // namespace engine
