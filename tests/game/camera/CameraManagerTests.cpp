/*
 * Drives a camera manager in a small hand-built scene and checks its angles, field of view, frame
 * timing, underwater overlay and chase movement. CameraWorld wires the scene and runs one frame,
 * so a test begins with a manager that has started; the test then calls the manager, steps frames
 * and reads the outcome from the camera, the scene's time, the preference store and the toast
 * label. CameraFollow adds a moving target and a skybox in in-level mode. Tier and stored angle
 * have to be set before the manager's first frame, because that frame already acts on them.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Label.h"
#include "game/camera/CameraManager.h"
#include "game/camera/WaterDetectionHandler.h"
#include "game/core/GameContext.h"
#include "game/platform/OpenUrl.h"
#include "game/ui/IngameMessageManager.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace openmoto {
namespace {

using engine::Vec3;
using engine::render::GraphicsTier;
using Mode = CameraManager::CameraMode;

/// A scene with the camera manager on its camera, a renderer on the chosen tier, a
/// preference store, the in-level toast and the underwater overlay. Frames are stepped by
/// hand.
class CameraWorld {
public:
    // The tier and the stored angle are put in place before the manager's node exists, so the
    // manager's start sees the values the test chose. Without a stored angle the preference is
    // left absent, which is a different case from a stored 0.
    explicit CameraWorld(GraphicsTier tier = GraphicsTier::High,
                         std::optional<int> storedAngle = std::nullopt)
        : context{preferences, "", GameConfig{}, links} {
        scene.SetService<GameContext>(&context);
        renderer.SetGraphicsTier(tier);
        if (storedAngle) {
            preferences.SetInt(CameraManager::kAnglePreference, *storedAngle);
        }
        engine::Node* toast = scene.CreateNode("Toast");
        messages = toast->AddComponent<IngameMessageManager>();
        messages->MessageLabel = toast->AddComponent<engine::ui::Label>();

        overlay = scene.CreateNode("UnderwaterOverlay");
        // Hidden at first, so a visible overlay in a test is the manager's doing.
        overlay->SetActive(false);
        cameraNode = scene.CreateNode("Main Camera");
        camera = cameraNode->AddComponent<engine::render::Camera>();
        detector = cameraNode->AddComponent<WaterDetectionHandler>();
        manager = cameraNode->AddComponent<CameraManager>();
        manager->MainCamera = camera;
        manager->UnderwaterUIOverlay = overlay;
        // The two masks differ so that the camera's culling mask tells which kind of angle was
        // applied last.
        manager->FirstPersonLayerMask = 0x0f;
        manager->ThirdPersonLayerMask = 0xff;
        // The first frame runs after the manager's references are assigned; a frame before that
        // would start it without its camera and overlay.
        Frame();
    }
    // Quits the scene while the members are still alive. They are destroyed in reverse order of
    // declaration, so the context and the preferences would otherwise be gone before the scene
    // winds down.
    ~CameraWorld() { scene.Quit(); }
    CameraWorld(const CameraWorld&) = delete;
    CameraWorld& operator=(const CameraWorld&) = delete;

    // The clock moves before the frame runs, so the frame sees exactly this much time pass. The
    // default of 0.02 s is 50 frames a second.
    void Frame(double seconds = 0.02) {
        clock.Advance(seconds);
        scene.RunFrame();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }

    std::string Message() const { return messages->MessageLabel->GetText(); }
    // An absent preference comes back as nullopt, so a test can tell "nothing stored" from angle
    // 0.
    std::optional<int> StoredAngle() const {
        const auto read = preferences.TryGetInt(CameraManager::kAnglePreference);
        return read.IsFound() ? std::optional<int>(read.Value()) : std::nullopt;
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::render::Renderer renderer{scene};
    // The preferences and the link opener have to be declared before the context: members are
    // initialised in declaration order, and the context is constructed from both.
    engine::platform::MemoryPreferenceStore preferences;
    UrlOpener links{UrlOpener::Mode::Record};
    GameContext context;
    IngameMessageManager* messages = nullptr;
    engine::Node* overlay = nullptr;
    engine::Node* cameraNode = nullptr;
    engine::render::Camera* camera = nullptr;
    WaterDetectionHandler* detector = nullptr;
    CameraManager* manager = nullptr;
};

// One step of the angle cycle: the angle it starts from and all that is expected once the next one
// is chosen.
struct CycleCase {
    const char* name;
    int from;
    int to;
    const char* message;
    float nearClip;
    float fov;  // after SetCameraFOV(80)
    int32_t mask;
};

class AngleCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(AngleCycle, TheNextAngleShowsItsMessageAndIsRemembered) {
    const CycleCase& c = GetParam();
    CameraWorld world;
    // Passing false sets the starting angle without a toast, so the message checked further down
    // can come only from NextCameraAngle.
    world.manager->SetCameraAngle(c.from, false);
    EXPECT_EQ(world.Message(), "") << "an angle the game chose is not announced";

    world.manager->NextCameraAngle();
    // A width other than 60 is needed here: at 60 the halved and the full field of view would be
    // the same, and the check could not tell the angles apart.
    world.manager->SetCameraFOV(80.0f);
    EXPECT_EQ(world.manager->CameraAngle, c.to);
    EXPECT_EQ(world.Message(), c.message);
    EXPECT_FLOAT_EQ(world.messages->ActiveMessageFadeTime, 1.0f);
    EXPECT_FLOAT_EQ(world.messages->FadeInOutTime, 0.2f);
    EXPECT_EQ(world.StoredAngle(), c.to);
    EXPECT_FLOAT_EQ(world.camera->GetNearClipPlane(), c.nearClip);
    EXPECT_FLOAT_EQ(world.camera->GetFieldOfView(), c.fov);
    EXPECT_EQ(world.camera->GetCullingMask(), c.mask);
}

// The rows go once round the ring 0, 1, 3, 4 and back to 0. First person alone has the nearer clip
// plane, the smaller mask and the halved widening: asked for 80, it shows 60 + (80 - 60) / 2 = 70.
const CycleCase kCycleCases[] = {
    {"ThirdToFirst", 0, 1, "第一人称相机", 0.01f, 70.0f, 0x0f},
    {"FirstSkipsTwoToFar", 1, 3, "远摄相机", 0.1f, 80.0f, 0xff},
    {"FarToCinematic", 3, 4, "电影追逐相机", 0.1f, 80.0f, 0xff},
    {"CinematicWrapsToThird", 4, 0, "第三人称相机", 0.1f, 80.0f, 0xff},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them distinct
// within the suite, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Angles, AngleCycle, testing::ValuesIn(kCycleCases),
                         [](const testing::TestParamInfo<CycleCase>& param) {
                             return std::string(param.param.name);
                         });

// Checks both corrections of a requested angle: 2 becomes 3, and values outside 0 to 4 become 0.
// The corrected angle is the one that is stored and announced, not the one asked for.
TEST(CameraAngles, AnAngleOutsideTheListIsThirdPersonAndTwoIsFarChase) {
    CameraWorld world;
    const struct {
        int asked;
        int chosen;
    } cases[] = {{2, 3}, {5, 0}, {-1, 0}, {4, 4}};
    // One manager serves all the rows, so each row starts from the angle the row before left
    // behind: -1 is asked for while 0 is already in force.
    for (const auto& c : cases) {
        world.manager->SetCameraAngle(c.asked, true);
        EXPECT_EQ(world.manager->CameraAngle, c.chosen) << c.asked;
        EXPECT_EQ(world.StoredAngle(), c.chosen) << c.asked;
        EXPECT_EQ(world.Message(), CameraManager::AngleMessage(c.chosen)) << c.asked;
    }
}

// The start also writes the angle it settled on: with nothing stored the preference becomes 0, a
// stored 2 becomes 3, and a stored 9 becomes 0.
TEST(CameraAngles, TheStoredAngleIsTakenBackSilentlyAtStart) {
    const struct {
        std::optional<int> stored;
        int angle;
    } cases[] = {{std::nullopt, 0}, {1, 1}, {4, 4}, {2, 3}, {9, 0}, {-3, 0}};
    for (const auto& c : cases) {
        // The capture has to exist before the world, since the warning is logged while the
        // constructor runs the first frame.
        engine::log::Capture log;
        CameraWorld world(GraphicsTier::High, c.stored);
        // The -99 merely labels the row without a stored angle in a failure message.
        EXPECT_EQ(world.manager->CameraAngle, c.angle) << c.stored.value_or(-99);
        EXPECT_EQ(world.StoredAngle(), c.angle) << c.stored.value_or(-99);
        EXPECT_EQ(world.Message(), "");
        // A stored 2 is inside the range, so it is changed to 3 without the warning; 9 and -3 are
        // reported.
        const bool outside = c.stored && (*c.stored < 0 || *c.stored > 4);
        EXPECT_EQ(log.Contains(engine::log::Level::Warning, "Stored camera angle"), outside);
    }
}

// The halving works on both sides of 60: 80 gives 60 + 10 = 70, and 40 gives 60 - 10 = 50.
TEST(CameraFieldOfView, FirstPersonShowsHalfTheDifferenceFromSixty) {
    CameraWorld world;
    world.manager->SetCameraAngle(CameraManager::kFirstPerson, false);
    world.manager->SetCameraFOV(80.0f);
    EXPECT_FLOAT_EQ(world.camera->GetFieldOfView(), 70.0f);
    world.manager->SetCameraFOV(40.0f);
    EXPECT_FLOAT_EQ(world.camera->GetFieldOfView(), 50.0f);
    // No new width is set here. The manager remembers the 40 that was asked for, not the 50 that
    // was shown, and gives it back in full on leaving first person.
    world.manager->SetCameraAngle(CameraManager::kThirdPerson, false);
    EXPECT_FLOAT_EQ(world.camera->GetFieldOfView(), 40.0f);

    // A mode change goes back to 60 at full width and the near plane of the chase angles,
    // also in first person: the angle is not applied again.
    world.manager->SetCameraAngle(CameraManager::kFirstPerson, false);
    // Moves the shown width to 70, so the 60 expected below must come from the mode change.
    world.manager->SetCameraFOV(80.0f);
    world.manager->SetCameraMode(Mode::Ingame);
    EXPECT_FLOAT_EQ(world.camera->GetFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(world.camera->GetNearClipPlane(), 0.1f);
    EXPECT_FALSE(world.manager->IsHalfFOVMode);
}

// One tier and mode with the timing they should give. The step in force and the base step are
// separate fields because they differ on the low tier.
struct TimingCase {
    const char* name;
    GraphicsTier tier;
    Mode mode;
    float step;      // physics step in force
    float baseStep;  // BaseFixedDeltaTime
    float maxFrame;
    int frameRate;
};

class CameraTiming : public testing::TestWithParam<TimingCase> {};

// Sets a mode on a renderer of the given tier and reads the limits back from the scene's time. The
// particle limit is tied to the longest frame: 0.065 s in a level gives 0.0325 s for particles.
TEST_P(CameraTiming, EachModeSetsThePhysicsStepOfItsTier) {
    const TimingCase& c = GetParam();
    CameraWorld world(c.tier);
    world.manager->SetCameraMode(c.mode);
    const engine::Time& time = world.scene.GetTime();
    EXPECT_FLOAT_EQ(time.GetFixedDeltaTime(), c.step);
    EXPECT_FLOAT_EQ(world.manager->BaseFixedDeltaTime, c.baseStep);
    EXPECT_FLOAT_EQ(time.GetMaximumDeltaTime(), c.maxFrame);
    EXPECT_FLOAT_EQ(world.renderer.GetMaximumParticleDeltaTime(), c.maxFrame * 0.5f);
    EXPECT_EQ(time.GetTargetFrameRate(), c.frameRate);
    EXPECT_EQ(world.manager->CurrentCameraMode(), c.mode);
}

// On the low tier the step in force is 0.04 in both modes, while the base step still follows the
// mode: 0.02 in a level and 0.05 in the menus. Medium behaves as high does in a level.
const TimingCase kTimingCases[] = {
    {"HighIngame", GraphicsTier::High, Mode::Ingame, 0.0175f, 0.0175f, 0.065f, 60},
    {"MediumIngame", GraphicsTier::Medium, Mode::Ingame, 0.0175f, 0.0175f, 0.065f, 60},
    {"LowIngame", GraphicsTier::Low, Mode::Ingame, 0.04f, 0.02f, 0.06f, 45},
    {"HighMenu", GraphicsTier::High, Mode::Menu, 0.05f, 0.05f, 0.1f, 60},
    {"LowMenu", GraphicsTier::Low, Mode::Menu, 0.04f, 0.05f, 0.1f, 45},
    // A cut-scene keeps the menus' timing the manager started with.
    {"HighCutscene", GraphicsTier::High, Mode::Cutscene, 0.05f, 0.05f, 0.1f, 60},
};

INSTANTIATE_TEST_SUITE_P(Tiers, CameraTiming, testing::ValuesIn(kTimingCases),
                         [](const testing::TestParamInfo<TimingCase>& param) {
                             return std::string(param.param.name);
                         });

// One second of play at a given frame count, with the physics step before and after it.
struct AdaptiveCase {
    const char* name;
    GraphicsTier tier;
    float stepBefore;
    int framesInASecond;
    float stepAfter;
};

class AdaptiveStep : public testing::TestWithParam<AdaptiveCase> {};

TEST_P(AdaptiveStep, TheStepFollowsTheFramesOfTheLastSecond) {
    const AdaptiveCase& c = GetParam();
    CameraWorld world(c.tier);
    world.manager->SetCameraMode(Mode::Ingame);
    engine::Time& time = world.scene.GetTime();
    // Must come after SetCameraMode, which sets a step of its own and would overwrite this one.
    time.SetFixedDeltaTime(c.stepBefore);
    // Just over a second in all, so the last frame completes it.
    const double frame = 1.0 / (c.framesInASecond - 0.5);
    for (int i = 0; i < c.framesInASecond; ++i) {
        world.Frame(frame);
        world.manager->UpdateFixedDeltaTime();
    }
    EXPECT_NEAR(time.GetFixedDeltaTime(), c.stepAfter, 1e-6f);
    // A zero count shows that the second was closed and the next one begins afresh.
    EXPECT_EQ(world.manager->FramesSinceLastFDTUpdate, 0);
}

// Each row makes one adjustment. On the high tier 60 frames shorten 0.02 by 0.0005, 52 leave it,
// 45 lengthen it by 0.0005 and 30 by 0.0015. The count is judged by tier: the same 30 frames
// shorten the step on the low one. At 0.0175 and at 0.0395 the rows expect no further move in that
// direction.
const AdaptiveCase kAdaptiveCases[] = {
    {"FullRateShortens", GraphicsTier::High, 0.02f, 60, 0.0195f},
    {"FullRateStopsAtTheModesStep", GraphicsTier::High, 0.0175f, 60, 0.0175f},
    {"SlightlyShortHolds", GraphicsTier::High, 0.02f, 52, 0.02f},
    {"ShortLengthensALittle", GraphicsTier::High, 0.02f, 45, 0.0205f},
    {"FarShortLengthensMore", GraphicsTier::High, 0.02f, 30, 0.0215f},
    {"NeverBeyondTheLongest", GraphicsTier::High, 0.0395f, 30, 0.0395f},
    {"LowTierAtItsRateShortens", GraphicsTier::Low, 0.04f, 30, 0.0395f},
    {"LowTierFarShortLengthensMore", GraphicsTier::Low, 0.03f, 19, 0.0315f},
};

INSTANTIATE_TEST_SUITE_P(Frames, AdaptiveStep, testing::ValuesIn(kAdaptiveCases),
                         [](const testing::TestParamInfo<AdaptiveCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(CameraWater, TheOverlayFollowsOnlyChangesOfTheWaterState) {
    CameraWorld world;
    ASSERT_EQ(world.manager->MainCameraWaterDetectionHandler.Get(), world.detector)
        << "the manager finds the detector on its camera";
    engine::Node* sea = world.scene.CreateNode("Sea");
    sea->SetTag("Water");
    auto* volume = sea->AddComponent<engine::physics::BoxCollider>(Vec3(10.0f));
    volume->SetTrigger(true);

    // The trigger callbacks are called by hand, as this world has no physics world to report them;
    // the volume's position therefore plays no part.
    world.detector->OnTriggerEnter(*volume);
    world.Frame();
    EXPECT_TRUE(world.overlay->IsActiveSelf());
    // Something else hid the overlay; while the camera stays under water it stays hidden.
    world.overlay->SetActive(false);
    world.Frame();
    EXPECT_FALSE(world.overlay->IsActiveSelf());
    EXPECT_TRUE(world.manager->UnderwaterEffectActive);

    world.detector->OnTriggerExit(*volume);
    world.Frame();
    EXPECT_FALSE(world.manager->UnderwaterEffectActive);
    // The overlay is shown by hand while the camera is dry. The manager acts when the water state
    // changes, not on each frame, so it must leave this alone.
    world.overlay->SetActive(true);
    world.Frame();
    EXPECT_TRUE(world.overlay->IsActiveSelf()) << "out of water it is not hidden again";
    world.detector->OnTriggerEnter(*volume);
    world.Frame();
    // A reset counts as leaving the water, and the next frame hides the overlay without any exit
    // being reported.
    world.detector->ResetState();
    world.Frame();
    EXPECT_FALSE(world.overlay->IsActiveSelf());
}

/// A level in progress with a target for the chase to follow.
class CameraFollow : public testing::Test {
protected:
    CameraFollow() {
        target = world.scene.CreateNode("Bike");
        skybox = world.scene.CreateNode("Skybox");
        world.manager->SkyboxTransform = skybox;
        world.manager->SetCameraMode(Mode::Ingame);
        world.manager->SetFollowTarget(target);
    }

    /// Moves the target by `step` each frame of `seconds`.
    void Ride(const Vec3& step, int frames, double seconds = 0.02) {
        for (int i = 0; i < frames; ++i) {
            target->SetPosition(target->GetPosition() + step);
            world.Frame(seconds);
        }
    }

    CameraWorld world;
    engine::Node* target = nullptr;
    engine::Node* skybox = nullptr;
};

TEST_F(CameraFollow, TheChaseSitsBehindWhereTheTargetIsGoingAndLooksAtIt) {
    target->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    target->SetEulerAngles(Vec3(0.0f, 180.0f, 0.0f));  // facing back: it slides sideways
    Ride(Vec3(0.2f, 0.0f, 0.0f), 300);                 // 10 m/s along +X
    EXPECT_NEAR(world.manager->LastTargetAngle, 90.0f, 0.01f);
    // The chase sits 4.5 m back along the direction of travel and 2 m up, so with the target at
    // height 1 the camera is expected at height 3. The 300 frames, 6 s in all, give it time to
    // settle.
    const Vec3 behind = target->GetPosition() - Vec3(4.5f, -2.0f, 0.0f);
    const Vec3 camera = world.cameraNode->GetPosition();
    EXPECT_NEAR(camera.x, behind.x, 0.05f);
    EXPECT_NEAR(camera.y, behind.y, 1e-4f);
    EXPECT_NEAR(camera.z, behind.z, 0.05f);
    // A view from 4.5 m behind and 2 m above, aimed exactly at the target, gives 4.5 / 4.92, about
    // 0.914, so 0.9 leaves little room for looking elsewhere.
    EXPECT_GT(glm::dot(world.cameraNode->GetForward(), Vec3(1.0f, 0.0f, 0.0f)), 0.9f);
    EXPECT_EQ(skybox->GetPosition(), camera);

    // Under a metre a second (horizontally) the heading stays; climbing does not count.
    Ride(Vec3(0.0f, 0.05f, 0.015f), 50);
    EXPECT_NEAR(world.manager->LastTargetAngle, 90.0f, 0.01f);
}

TEST_F(CameraFollow, TheOverrideSwingsTheChaseBehindAStandingTarget) {
    world.Frame();
    world.manager->EnableOverrideVelocity(Vec3(0.0f, 0.0f, -1.0f));
    world.Frame();
    // Along -Z the heading is 180 or -180, which are the same direction, hence the absolute value.
    EXPECT_NEAR(std::abs(world.manager->LastTargetAngle), 180.0f, 0.01f);
    // With the override gone a standing target gives no direction of its own, so the last heading
    // has to hold.
    world.manager->DisableOverrideVelocity();
    world.Frames(10);
    EXPECT_NEAR(std::abs(world.manager->LastTargetAngle), 180.0f, 0.01f) << "standing still";
}

TEST_F(CameraFollow, AfterAWrapTheCameraWaitsForItsTargetToArrive) {
    // Riding along +Z gives heading 0, the value the checks after the wrap compare with.
    Ride(Vec3(0.0f, 0.0f, 0.2f), 100);
    const Vec3 before = world.cameraNode->GetPosition();
    const Vec3 wrap(-2000.0f, 0.0f, 0.0f);
    world.manager->SeamlessTeleport(wrap);
    EXPECT_EQ(world.cameraNode->GetPosition(), before + wrap);

    // The target is moved a frame later: until then the follow step leaves the camera be.
    world.Frames(3);
    // The flag stays set for as long as the target has not followed; it is what keeps the camera
    // from chasing back to the old place.
    EXPECT_TRUE(world.manager->HasBeenTeleported);
    EXPECT_EQ(world.cameraNode->GetPosition(), before + wrap);
    EXPECT_NEAR(world.manager->LastTargetAngle, 0.0f, 0.01f);

    target->SetPosition(target->GetPosition() + wrap);
    // Between two frames the target has now moved by the wrap as well as its normal step. Taken as
    // a speed, 2000 m in 0.02 s along -X would turn the heading to -90; it must stay at 0.
    Ride(Vec3(0.0f, 0.0f, 0.2f), 1);
    EXPECT_FALSE(world.manager->HasBeenTeleported);
    EXPECT_NEAR(world.manager->LastTargetAngle, 0.0f, 0.01f) << "no swing across the map";
    const Vec3 camera = world.cameraNode->GetPosition();
    EXPECT_NEAR(camera.x, target->GetPosition().x, 0.05f);
    EXPECT_NEAR(camera.z, target->GetPosition().z - 4.5f, 0.05f);
}

}  // namespace
}  // namespace openmoto
