#pragma once

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <array>
#include <string_view>

namespace engine {
class Node;
namespace render {
class Camera;
}
}  // namespace engine

namespace openmoto {

class WaterDetectionHandler;

/// The game's eye. Switches the engine's timing between the menus and a level, places the
/// main camera each frame (a slow drift on the menus; in a level one of four angles the
/// player cycles and the game remembers), keeps the skybox on the camera and shows the
/// underwater tint while the camera is in water.
///
/// The chase angles steer by where the target has been going, not by where it points: a
/// bike sliding sideways or a rider tumbling through a crash does not swing the camera
/// round with it. Sits on the main camera's node; one per game scene, reached through
/// `Instance`.
class CameraManager : public engine::Copyable<CameraManager> {
public:
    enum class CameraMode : int { Menu = 0, Cutscene = 1, Ingame = 2 };

    /// The player's angles; 2 is never active (choosing it selects far chase).
    static constexpr int kThirdPerson = 0;
    static constexpr int kFirstPerson = 1;
    static constexpr int kFarChase = 3;
    static constexpr int kCinematicChase = 4;
    static constexpr int kAngleCount = 5;
    /// Preference int holding the last angle chosen.
    static constexpr std::string_view kAnglePreference = "CameraAngle";
    /// A follow target found this far (metres) from where it was is taken for a target that
    /// has not been carried across the map's edge yet.
    static constexpr float kTeleportDistance = 50.0f;

    /// What first person looks through: the active vehicle's two anchors and whether it is
    /// a bike lying in a crash (its rider's head then carries the view).
    struct FirstPersonAnchors {
        engine::Node* Bike = nullptr;    ///< Camera1stPersonTransform_Bike
        engine::Node* Player = nullptr;  ///< Camera1stPersonTransform_Player
        bool CrashedBike = false;
    };

    static CameraManager* Instance;

    /// The message shown when the player picks `angle`; empty for 2 and unknown angles.
    static std::string_view AngleMessage(int angle);

    // Scene data.

    engine::Ref<engine::render::Camera> MainCamera;
    /// Moved onto the camera every frame so the sky never shows its edges; may be empty.
    engine::Ref<engine::Node> SkyboxTransform;
    /// Shown while the camera is in water; may be empty.
    engine::Ref<engine::Node> UnderwaterUIOverlay;
    int32_t FirstPersonLayerMask = engine::Layers::kAllLayers;
    int32_t ThirdPersonLayerMask = engine::Layers::kAllLayers;
    /// Extra height of the chase angles in units of 3 metres.
    float LookChangePercent = 0.0f;

    // State.

    int CameraAngle = kThirdPerson;
    engine::Ref<engine::Node> ActiveFollowTarget;
    /// The follow target's position in the last follow step (metres).
    engine::Vec3 LastPosition{0.0f};
    /// The target's smoothed horizontal velocity (metres per second).
    engine::Vec3 LastVelocity{0.0f};
    /// Heading of LastVelocity, degrees about +Y from +Z.
    float LastTargetAngle = 0.0f;
    bool UnderwaterEffectActive = false;
    /// Vertical field of view, degrees, before first person halves its difference from 60.
    float ActiveFOVFull = 60.0f;
    bool IsHalfFOVMode = false;
    /// Frames per second the game aims for on this tier.
    int TFR = 60;
    /// 0 = the lowest graphics tier; read once, when the manager is created.
    int ActiveGraphicsTier = 2;
    /// Seconds: the physics step the current mode chose, the floor of the adaptive step.
    float BaseFixedDeltaTime = 0.02f;
    float TimeSinceLastFDTUpdate = 0.0f;
    int FramesSinceLastFDTUpdate = 0;
    /// Movement per frame the follow step uses instead of the target's own while set.
    engine::Vec3 VelocityOverride{0.0f};
    bool UseVelocityOverride = false;
    /// Set by a map wrap; cleared by the first follow step that finds the target near.
    bool HasBeenTeleported = false;

    /// The water detector on MainCamera's node, found when the manager wakes unless set
    /// before; without one the camera is never under water.
    engine::Ref<WaterDetectionHandler> MainCameraWaterDetectionHandler;

    CameraMode CurrentCameraMode() const { return mCurrentCameraMode; }

    void SetCameraMode(CameraMode RequestedMode);
    void NextCameraAngle();
    /// `AngleID` outside 0..4 is third person. `IsUserSet` shows the angle's message.
    void SetCameraAngle(int AngleID, bool IsUserSet);
    /// Degrees; first person shows half its difference from 60.
    void SetCameraFOV(float Amount);
    void UpdateFOV(bool UseHalfed);
    void SetFollowTarget(engine::Node* Target) { ActiveFollowTarget = Target; }
    /// Turns the chase heading toward `WantedVelocity` at once (level entry).
    void EnableOverrideVelocity(const engine::Vec3& WantedVelocity);
    void DisableOverrideVelocity();
    /// The override along `BikeTransform`'s forward direction.
    void SetInitialCamera(const engine::Node& BikeTransform);
    /// The map wrap moved the follow target by `Movement` metres: the camera jumps with it.
    void SeamlessTeleport(const engine::Vec3& Movement);
    /// Metres to the far clip plane.
    void SetCameraFarViewDistance(float WantedDistance);
    void SetSkyboxScale(float WantedScale);
    void SetCameraCullingMask(int32_t WantedMask);
    /// Shows or hides the overlay only when `Active` differs from the current state.
    void SetUnderwaterEffects(bool Active);
    /// The adaptive physics step: call once per frame. It lengthens the step while the
    /// frame rate falls short of TFR and shortens it back (never below the mode's) once
    /// the frames come again.
    void UpdateFixedDeltaTime();

    CameraManager() = default;
    CameraManager(const CameraManager& other) = default;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    /// `store` false leaves the saved angle alone (it could not be read).
    void ApplyAngle(int AngleID, bool IsUserSet, bool store);
    void UpdateFirstPerson(engine::Node& camera);
    /// One frame of following `target` at `offset`, easing the camera by `ease` (0..1).
    void UpdateIngameCam(engine::Node& camera, const engine::Node& target,
                         const engine::Vec3& offset, float ease);
    FirstPersonAnchors ActiveAnchors() const;
    bool IsCameraInWater() const;

    CameraMode mCurrentCameraMode = CameraMode::Menu;
    bool mWarnedNoAnchor = false;
};

}  // namespace openmoto
