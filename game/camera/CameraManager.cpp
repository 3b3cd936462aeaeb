/*
 * Splits the camera's work in two: a mode change sets the engine's timing, the lens and the menu
 * music, while LateUpdate moves the camera according to the current mode and angle. Awake reads
 * the graphics tier before entering Menu mode, which depends on it, and Start then applies the
 * stored angle over the lens settings that mode has reset. In a level, the follow step turns the
 * target's movement between frames into a smoothed heading and places the camera behind it.
 * SeamlessTeleport and the velocity override work by changing what the next follow step reads.
 */
#include "game/camera/CameraManager.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/audio/SoundManager.h"
#include "game/camera/WaterDetectionHandler.h"
#include "game/core/GameContext.h"
#include "game/ui/IngameMessageManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/VehicleManager.h"

#include <cmath>

namespace openmoto {
namespace {

using Sound = SoundManager::SoundList;

// Both the angle a mode change resets to and the pivot UpdateFOV scales around, so changing it
// also shifts the first-person view.
constexpr float kDefaultFieldOfView = 60.0f;
constexpr float kNearClip = 0.1f;
// A tenth of the normal near plane, so that geometry right in front of the lens is not cut away in
// first person.
constexpr float kFirstPersonNearClip = 0.01f;
/// The angle's message stays a second and fades in and out over a fifth of one.
constexpr float kMessageSeconds = 1.0f;
constexpr float kMessageFade = 0.2f;

/// Physics step and longest frame, seconds, per mode and tier.
constexpr float kIngameStep = 0.0175f;
constexpr float kIngameMaxFrame = 0.065f;
constexpr float kIngameStepLowTier = 0.02f;
constexpr float kIngameMaxFrameLowTier = 0.06f;
constexpr float kMenuStep = 0.05f;
constexpr float kMenuMaxFrame = 0.1f;
/// The lowest tier steps physics at this rate whatever the mode chose; the adaptive step
/// never goes beyond it either.
constexpr float kLowTierStep = 0.04f;
// Equal to kLowTierStep, so the lowest tier starts at the ceiling and the adaptive step can only
// shorten it from there.
constexpr float kLongestAdaptiveStep = 0.04f;

/// Metres per second of the menu camera's drift, backwards along the world's Z.
constexpr float kMenuDriftSpeed = 15.0f;
/// Chase placement: metres behind and above the target.
constexpr float kThirdPersonDistance = 4.5f;
// Shared by far chase and cinematic chase, which differ in height (8 and 10 metres) and in how
// softly the camera follows.
constexpr float kFarDistance = 15.0f;
/// Metres above the target's origin the chase angles look at.
constexpr float kLookHeight = 1.5f;

// Node names searched for when no active vehicle supplies its anchors; they must match the bike's
// nodes exactly.
constexpr std::string_view kBikeAnchorName = "Camera1stPersonTransform_Bike";
constexpr std::string_view kPlayerAnchorName = "Camera1stPersonTransform_Player";

// Null in a scene without a GameContext; the angle then still works but is neither read nor
// stored.
engine::platform::PreferenceStore* Preferences(const engine::Scene& scene) {
    const auto* context = scene.GetService<GameContext>();
    return context != nullptr ? &context->Preferences : nullptr;
}

// Depth-first search below `node`, which is not itself tested. With duplicate names the first one
// in child order wins, and a whole branch is searched before the next sibling.
engine::Node* FindDescendant(engine::Node& node, std::string_view name) {
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        engine::Node* child = node.GetChild(i);
        if (child->GetName() == name) {
            return child;
        }
        if (engine::Node* found = FindDescendant(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Metres the camera sits above the target; the default covers third person.
float HeightAbove(int angle) {
    switch (angle) {
        case CameraManager::kFirstPerson:
            return 0.0f;
        case CameraManager::kFarChase:
            return 8.0f;
        case CameraManager::kCinematicChase:
            return 10.0f;
        default:
            return 2.0f;
    }
}

}  // namespace

CameraManager* CameraManager::Instance = nullptr;

// The views point at string literals, so they stay valid for the whole run.
std::string_view CameraManager::AngleMessage(int angle) {
    switch (angle) {
        case kThirdPerson:
            return "第三人称相机";
        case kFirstPerson:
            return "第一人称相机";
        case kFarChase:
            return "远摄相机";
        case kCinematicChase:
            return "电影追逐相机";
        default:
            return "";
    }
}

void CameraManager::Awake() {
    // The first manager to wake keeps the slot; a later one leaves it alone.
    if (Instance == nullptr) {
        Instance = this;
    }
    if (!MainCamera) {
        MainCamera = GetComponent<engine::render::Camera>();
    }
    // Must follow the MainCamera lookup above, because the detector is searched for on that
    // camera's node.
    if (!MainCameraWaterDetectionHandler && MainCamera) {
        MainCameraWaterDetectionHandler =
            MainCamera->GetNode().GetComponent<WaterDetectionHandler>();
    }
    // The tier has to be known before SetCameraMode below, which picks its physics step by it.
    // Without a renderer the scene counts as high tier.
    const auto* renderer = GetScene().GetService<engine::render::Renderer>();
    ActiveGraphicsTier = renderer != nullptr ? static_cast<int>(renderer->GetGraphicsTier())
                                             : static_cast<int>(engine::render::GraphicsTier::High);
    // A slow device is better served by an even 45 than by a 60 it keeps missing.
    TFR = ActiveGraphicsTier != 0 ? 60 : 45;
    GetScene().GetTime().SetTargetFrameRate(TFR);
    SetCameraMode(CameraMode::Menu);
}

void CameraManager::Start() {
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlaySound(Sound::MenuMusic, 1.0f, 1.0f, true);
    }
    int angle = kThirdPerson;
    // Stays true when nothing is stored or the stored value is out of range, so ApplyAngle writes
    // a valid angle back; a stored 9, for example, is replaced by 0.
    bool store = true;
    if (engine::platform::PreferenceStore* preferences = Preferences(GetScene())) {
        const engine::platform::PreferenceRead<int32_t> read =
            preferences->TryGetInt(kAnglePreference);
        if (read.IsFound()) {
            angle = read.Value();
            if (angle < 0 || angle >= kAngleCount) {
                engine::log::Warning("Stored camera angle {} is not one of 0 to {}; third person",
                                     angle, kAngleCount - 1);
            }
        } else if (read.IsFailed()) {
            // Keep what is stored: it may read again next time.
            engine::log::Warning("The stored camera angle could not be read ({}); third person",
                                 read.Error());
            store = false;
        }
    }
    ApplyAngle(angle, false, store);
}

void CameraManager::OnDestroy() {
    // Only the manager that holds the slot clears it, so destroying a second one does not cut off
    // the first.
    if (Instance == this) {
        Instance = nullptr;
    }
}

// Sets lens, timing and music for the mode. The order matters at the end: the mode's step is set,
// then recorded as BaseFixedDeltaTime, and only then replaced on the lowest tier.
void CameraManager::SetCameraMode(CameraMode RequestedMode) {
    mCurrentCameraMode = RequestedMode;
    engine::render::Camera* camera = MainCamera.Get();
    if (camera != nullptr) {
        camera->SetNearClipPlane(kNearClip);
    }
    // Clears the halving flag first, because SetCameraFOV finishes by calling UpdateFOV with
    // whatever that flag holds.
    UpdateFOV(false);
    SetCameraFOV(kDefaultFieldOfView);

    engine::Time& time = GetScene().GetTime();
    SoundManager* sound = SoundManager::Instance;
    const bool lowTier = ActiveGraphicsTier == 0;
    switch (RequestedMode) {
        case CameraMode::Ingame:
            time.SetFixedDeltaTime(lowTier ? kIngameStepLowTier : kIngameStep);
            time.SetMaximumDeltaTime(lowTier ? kIngameMaxFrameLowTier : kIngameMaxFrame);
            if (sound != nullptr) {
                sound->PauseSound(Sound::MenuMusic);
            }
            break;
        case CameraMode::Menu:
            // The menus only drift a camera about: a long step spares the device.
            time.SetFixedDeltaTime(kMenuStep);
            time.SetMaximumDeltaTime(kMenuMaxFrame);
            if (sound != nullptr) {
                sound->UnPauseSound(Sound::MenuMusic);
            }
            break;
        // Sets no timing of its own, so a cutscene runs on with the step and frame limit already
        // in force.
        case CameraMode::Cutscene:
            break;
    }
    BaseFixedDeltaTime = time.GetFixedDeltaTime();
    if (auto* renderer = GetScene().GetService<engine::render::Renderer>()) {
        // Half the longest frame: 0.0325 seconds in a level on the higher tiers, 0.05 on the
        // menus.
        renderer->SetMaximumParticleDeltaTime(time.GetMaximumDeltaTime() * 0.5f);
    }
    if (lowTier) {
        // Taken after BaseFixedDeltaTime on purpose: the adaptive step may bring the low
        // tier back down to the mode's own step when the device keeps up.
        time.SetFixedDeltaTime(kLowTierStep);
    }
}

void CameraManager::NextCameraAngle() {
    // Walks 0, 1, 3, 4 and back to 0: from 1 the request is 2, which ApplyAngle turns into 3, and
    // from 4 it is 5, which is out of range and becomes 0.
    SetCameraAngle(CameraAngle + 1, true);
}

void CameraManager::SetCameraAngle(int AngleID, bool IsUserSet) {
    ApplyAngle(AngleID, IsUserSet, true);
}

// Common path for the stored angle and the player's choice. Sets near plane, field of view and
// culling mask together, since first person needs its own value for each.
void CameraManager::ApplyAngle(int AngleID, bool IsUserSet, bool store) {
    if (AngleID < 0 || AngleID >= kAngleCount) {
        AngleID = kThirdPerson;
    }
    CameraAngle = AngleID;
    engine::platform::PreferenceStore* preferences = store ? Preferences(GetScene()) : nullptr;
    // The inner call does all the work and leaves CameraAngle at 3, so the value stored here is 3
    // as well. Returning at once keeps the message from being shown a second time with the empty
    // text of angle 2.
    if (AngleID == 2) {
        ApplyAngle(kFarChase, IsUserSet, store);
        if (preferences != nullptr) {
            preferences->SetInt(kAnglePreference, CameraAngle);
        }
        return;
    }
    const bool firstPerson = AngleID == kFirstPerson;
    if (engine::render::Camera* camera = MainCamera.Get()) {
        camera->SetNearClipPlane(firstPerson ? kFirstPersonNearClip : kNearClip);
    }
    UpdateFOV(firstPerson);
    SetCameraCullingMask(firstPerson ? FirstPersonLayerMask : ThirdPersonLayerMask);
    if (IsUserSet) {
        if (IngameMessageManager::Instance != nullptr) {
            IngameMessageManager::Instance->ShowMessage(std::string(AngleMessage(AngleID)),
                                                        kMessageSeconds, kMessageFade, true);
        }
    }
    if (preferences != nullptr) {
        preferences->SetInt(kAnglePreference, CameraAngle);
    }
}

void CameraManager::SetCameraFOV(float Amount) {
    // Keeps the full angle rather than the shown one, so leaving first person restores it exactly.
    // The UpdateFOV call below has the last word on what the camera shows.
    ActiveFOVFull = Amount;
    if (engine::render::Camera* camera = MainCamera.Get()) {
        camera->SetFieldOfView(Amount);
    }
    UpdateFOV(IsHalfFOVMode);
}

void CameraManager::UpdateFOV(bool UseHalfed) {
    IsHalfFOVMode = UseHalfed;
    if (engine::render::Camera* camera = MainCamera.Get()) {
        const float scale = UseHalfed ? 0.5f : 1.0f;
        // Scales only the difference from 60: with a full angle of 80, first person shows 0.5 * 20
        // + 60 = 70, while a full angle of 60 looks the same in both modes.
        camera->SetFieldOfView(scale * (ActiveFOVFull - kDefaultFieldOfView) + kDefaultFieldOfView);
    }
}

// The value is movement per frame, not speed: the follow step divides it by the frame time. It
// stays in force until DisableOverrideVelocity is called.
void CameraManager::EnableOverrideVelocity(const engine::Vec3& WantedVelocity) {
    VelocityOverride = WantedVelocity;
    UseVelocityOverride = true;
}

void CameraManager::DisableOverrideVelocity() {
    UseVelocityOverride = false;
}

void CameraManager::SetInitialCamera(const engine::Node& BikeTransform) {
    // A forward vector of length 1 counts as one metre per frame, which at 60 frames a second is
    // 60 metres per second, far above the speed below which the heading is held.
    EnableOverrideVelocity(BikeTransform.GetForward());
}

// Moves LastPosition together with the camera so the jump does not appear as speed in the next
// follow step. The flag covers the frames in which the target itself has not been moved yet.
void CameraManager::SeamlessTeleport(const engine::Vec3& Movement) {
    LastPosition += Movement;
    engine::Node& camera = GetNode();
    camera.SetPosition(camera.GetPosition() + Movement);
    HasBeenTeleported = true;
}

void CameraManager::SetCameraFarViewDistance(float WantedDistance) {
    if (engine::render::Camera* camera = MainCamera.Get()) {
        camera->SetFarClipPlane(WantedDistance);
    }
}

void CameraManager::SetSkyboxScale(float WantedScale) {
    if (engine::Node* skybox = SkyboxTransform.Get()) {
        skybox->SetLocalScale(engine::Vec3(WantedScale));
    }
}

void CameraManager::SetCameraCullingMask(int32_t WantedMask) {
    if (engine::render::Camera* camera = MainCamera.Get()) {
        camera->SetCullingMask(WantedMask);
    }
}

void CameraManager::SetUnderwaterEffects(bool Active) {
    // LateUpdate calls this every frame, so the overlay is touched only when the state changes.
    if (Active == UnderwaterEffectActive) {
        return;
    }
    UnderwaterEffectActive = Active;
    if (engine::Node* overlay = UnderwaterUIOverlay.Get()) {
        overlay->SetActive(Active);
    }
}

// Counts frames over at least one second of unscaled time, then moves the step by one small amount
// and starts a new count. The frame count is compared with TFR directly, so it stands for frames
// per second.
void CameraManager::UpdateFixedDeltaTime() {
    engine::Time& time = GetScene().GetTime();
    TimeSinceLastFDTUpdate += time.GetUnscaledDeltaTime();
    ++FramesSinceLastFDTUpdate;
    if (TimeSinceLastFDTUpdate < 1.0f) {
        return;
    }
    const bool lowTier = ActiveGraphicsTier == 0;
    const int frames = FramesSinceLastFDTUpdate;
    const float step = time.GetFixedDeltaTime();
    // With a TFR of 60, 55 frames or more shorten the step, 50 to 54 leave it alone, 40 to 49 add
    // 0.0005 and fewer than 40 add 0.0015. On the lowest tier, with 45, the same limits are 30, 25
    // and 20. The band without change keeps the step from swinging back and forth.
    if (frames >= TFR - (lowTier ? 20 : 10)) {
        if (frames >= TFR - (lowTier ? 15 : 5)) {
            const float shorter = step - 0.0005f;
            // A change that would pass the limit is dropped rather than cut to fit, here and for
            // the longer step: at 0.039 an increase of 0.0015 gives 0.0405, so the step stays at
            // 0.039.
            if (shorter >= BaseFixedDeltaTime) {
                time.SetFixedDeltaTime(shorter);
            }
        }
    } else {
        const float longer = step + (frames < TFR - (lowTier ? 25 : 20) ? 0.0015f : 0.0005f);
        if (longer <= kLongestAdaptiveStep) {
            time.SetFixedDeltaTime(longer);
        }
    }
    TimeSinceLastFDTUpdate = 0.0f;
    FramesSinceLastFDTUpdate = 0;
}

void CameraManager::LateUpdate() {
    engine::Node& camera = GetNode();
    const engine::Time& time = GetTime();
    switch (mCurrentCameraMode) {
        case CameraMode::Menu: {
            const float u = time.GetUnscaledDeltaTime();
            const engine::Vec3 position = camera.GetPosition();
            // The frame time enters twice, in the end point and in the blend, so one frame moves
            // the camera 15 * u * u metres: about 0.004 at 60 frames a second.
            camera.SetPosition(engine::math::Lerp(
                position, position + engine::Vec3(0.0f, 0.0f, -1.0f) * u * kMenuDriftSpeed, u));
            break;
        }
        case CameraMode::Ingame: {
            if (CameraAngle == kFirstPerson) {
                UpdateFirstPerson(camera);
            } else if (const engine::Node* target = ActiveFollowTarget.Get()) {
                // An ease of 1 puts the camera straight on its spot. Cinematic chase closes only a
                // fraction of the gap, about a sixtieth per frame at 60 frames a second, and so
                // trails behind.
                const float ease = CameraAngle == kCinematicChase ? time.GetDeltaTime() : 1.0f;
                UpdateIngameCam(camera, *target, engine::Vec3(0.0f), ease);
            }
            break;
        }
        case CameraMode::Cutscene:
            break;
    }
    // Water and skybox come after the move, so the sky is centred on this frame's camera position
    // and not the last one's.
    SetUnderwaterEffects(IsCameraInWater());
    if (engine::Node* skybox = SkyboxTransform.Get()) {
        skybox->SetPosition(camera.GetPosition());
    }
}

// In a crash the camera copies the player anchor outright. Otherwise, or when a crashed bike has
// no player anchor, it takes the bike anchor's position at once but eases into its rotation, which
// softens the bike's jolts.
void CameraManager::UpdateFirstPerson(engine::Node& camera) {
    const FirstPersonAnchors anchors = ActiveAnchors();
    if (anchors.CrashedBike && anchors.Player != nullptr) {
        camera.SetPositionAndRotation(anchors.Player->GetPosition(), anchors.Player->GetRotation());
        return;
    }
    if (anchors.Bike == nullptr) {
        // Warns once per manager; this runs every frame and would otherwise flood the log.
        if (!mWarnedNoAnchor) {
            engine::log::Warning(
                "First-person camera: the active vehicle has no {}; the camera "
                "stays where it is",
                kBikeAnchorName);
            mWarnedNoAnchor = true;
        }
        return;
    }
    camera.SetPosition(anchors.Bike->GetPosition());
    camera.SetRotation(engine::math::Lerp(camera.GetRotation(), anchors.Bike->GetRotation(),
                                          GetTime().GetDeltaTime() * 5.0f));
}

void CameraManager::UpdateIngameCam(engine::Node& camera, const engine::Node& target,
                                    const engine::Vec3& offset, float ease) {
    const float u = GetTime().GetUnscaledDeltaTime();
    if (u <= 0.0f) {
        return;  // a frame without time says nothing about the target's speed
    }
    const engine::Vec3 targetPosition = target.GetPosition();
    // LastPosition already includes the offset of the previous step, so the difference is pure
    // movement. It must be taken before LastPosition is overwritten below.
    engine::Vec3 velocity =
        UseVelocityOverride ? VelocityOverride : targetPosition + offset - LastPosition;
    velocity /= u;
    if (HasBeenTeleported) {
        // The wrap moved LastPosition and the camera already; a target still far from it
        // has not been carried across yet, and following it would swing the camera round
        // the whole map.
        if (engine::math::Distance(targetPosition, LastPosition) >= kTeleportDistance) {
            return;
        }
        HasBeenTeleported = false;
    }
    LastPosition = targetPosition + offset;

    // Height is dropped so that jumps and falls do not affect the heading. At 1 metre per second
    // or less the old heading is kept, since the direction of a nearly still target is mostly
    // noise.
    velocity.y = 0.0f;
    if (engine::math::Magnitude(velocity) > 1.0f) {
        LastVelocity =
            engine::math::Lerp(LastVelocity, velocity, u * (UseVelocityOverride ? 25.0f : 5.0f));
        // With x first, +Z gives 0 degrees and +X gives 90, matching a yaw about +Y; the factor
        // converts radians to degrees.
        LastTargetAngle = std::atan2(LastVelocity.x, LastVelocity.z) * 57.29578f;
    }

    const float height = targetPosition.y + offset.y + HeightAbove(CameraAngle);
    // Starts from the camera's own yaw and closes u * 3 of the gap, about 5 percent per frame at
    // 60 frames a second. LerpAngle is used because yaw wraps round at 360 degrees.
    const float yaw = engine::math::LerpAngle(camera.GetEulerAngles().y, LastTargetAngle, u * 3.0f);
    const engine::Quat heading = engine::math::Euler(0.0f, yaw, 0.0f);
    const engine::Vec3 forward(0.0f, 0.0f, 1.0f);
    engine::Vec3 spot = targetPosition;
    if (CameraAngle == kThirdPerson) {
        spot = targetPosition - (heading * forward) * kThirdPersonDistance;
    } else if (CameraAngle == kFarChase || CameraAngle == kCinematicChase) {
        spot = targetPosition - heading * (forward * kFarDistance);
    }
    // Height comes from the target alone, not from the rotated offset, so 0.5 in LookChangePercent
    // raises the camera by 1.5 metres at whatever heading.
    const engine::Vec3 wanted(spot.x, height + LookChangePercent * 3.0f, spot.z);
    const engine::Vec3 position = engine::math::Lerp(camera.GetPosition(), wanted, ease);
    camera.SetPosition(position);

    const engine::Vec3 lookPoint = targetPosition + offset + engine::Vec3(0.0f, kLookHeight, 0.0f);
    const engine::Vec3 toLook = lookPoint - position;
    // A camera standing on the look point has no direction to look in, so it keeps its rotation.
    if (engine::math::SqrMagnitude(toLook) > 1e-8f) {
        camera.SetRotation(
            engine::math::Lerp(camera.GetRotation(), engine::math::LookRotation(toLook), ease));
    }
}

// Asks the vehicle roster first. An active vehicle settles the answer even if its anchors are
// null; the search through the scene happens only without a roster or an active vehicle.
CameraManager::FirstPersonAnchors CameraManager::ActiveAnchors() const {
    FirstPersonAnchors anchors;
    if (VehicleManager* roster = VehicleManager::Instance) {
        if (const VehicleData* vehicle = roster->GetActiveVehicle()) {
            anchors.Bike = vehicle->Camera1stPersonTransform_Bike.Get();
            anchors.Player = vehicle->Camera1stPersonTransform_Player.Get();
            const BikeControl* bike = vehicle->BikeScript.Get();
            anchors.CrashedBike = bike != nullptr && bike->Crashed();
            return anchors;
        }
    }
    // A scene without a roster (the test ground) rides its one bike.
    if (BikeControl* bike = GetScene().FindFirstActive<BikeControl>()) {
        anchors.Bike = FindDescendant(bike->GetNode(), kBikeAnchorName);
        anchors.Player = FindDescendant(bike->GetNode(), kPlayerAnchorName);
        anchors.CrashedBike = bike->Crashed();
    }
    return anchors;
}

bool CameraManager::IsCameraInWater() const {
    // Without a detector the camera counts as dry, which also hides an overlay that was showing.
    const WaterDetectionHandler* detector = MainCameraWaterDetectionHandler.Get();
    return detector != nullptr && detector->IsInWater();
}

}  // namespace openmoto
