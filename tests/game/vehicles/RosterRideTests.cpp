/*
 * Rides roster bikes in the full game scene, frame by frame on a manual clock, and checks what the
 * managers do together: distance and fuel, unlocks, vehicle changes, sirens, the refuel screen and
 * the restart after a flip. A test first calls Load, which fills the manager pointers, then
 * usually Show to pick a bike and its speed, and Ride where distance must count. Frames then moves
 * time on, and results are read from the managers, the labels and the in-memory preferences.
 * Distance and fuel are booked in flushes some ten frames apart, so many frame counts are chosen
 * around them.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputService.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/core/GameScenes.h"
#include "game/input/InputManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/OpenUrl.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/RefuelingButton.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/FuelManager.h"
#include "game/vehicles/SirenHandler.h"
#include "game/vehicles/VehicleManager.h"

#include <gtest/gtest.h>

#include <chrono>

namespace openmoto {
namespace {

using Screen = ScreenManager::ScreenType;
using engine::log::Capture;
using engine::log::Level;

constexpr double kFrame = 1.0 / 60.0;
// Dividing miles per hour by this gives metres per second.
constexpr float kMph = BikeControl::kMetresPerSecondToMph;
// Roster ids of the shipped roster.
constexpr int kCommuter = 0;
// The ids double as indexes into the manager's Vehicles and the saved PlayerVehicleData, so
// reordering the roster file breaks these tests.
constexpr int kSport = 1;
constexpr int kPolice = 5;

/// Holds a bike at a steady speed: its velocity is set before the controller reads it.
class SteadySpeed : public engine::Copyable<SteadySpeed> {
public:
    static constexpr int kExecutionOrder = -1000;
    engine::Ref<engine::physics::Rigidbody> Body;
    float Mph = 0.0f;

    // Overwrites the whole velocity at each physics step, so drag or throttle cannot build up
    // between steps. 60 mph becomes about 26.8 m/s along the node's forward axis; with no body
    // set, nothing happens.
    void FixedUpdate() override {
        if (engine::physics::Rigidbody* body = Body.Get()) {
            body->SetVelocity(GetNode().GetForward() * (Mph / kMph));
        }
    }
};

/// The game scene with physics, the roster's commuter shown and floating (no gravity) so that
/// a SteadySpeed can hold it at any speed; the ride itself is switched on by `Ride`.
class RosterRide : public ::testing::Test {
protected:
    RosterRide() : context{preferences, OPENMOTO_CONTENT_DIR, GameConfig{}, links} {
        // A short tone for every sound, so that what plays can be seen playing.
        context.SoundClips = [](std::string_view name) {
            // 800 samples at 8000 per second in one channel make a tenth of a second.
            return engine::audio::AudioClip::Create(std::string(name), 8000, 1,
                                                    std::vector<float>(800, 0.1f));
        };
        // Input, the context service and the scene library must all be in place before Load asks
        // for the scene by name.
        input.Attach(scene);
        scene.SetService<GameContext>(&context);
        RegisterGameScenes(scene.GetSceneLibrary());
    }
    ~RosterRide() override {
        // The scene quits while the input service, the context and the preferences are still
        // alive, and only then is the input detached.
        scene.Quit();
        input.Detach(scene);
    }

    void Load() {
        ASSERT_TRUE(scene.LoadSceneNow("Game"));
        // The manager instances are read after these frames, not straight after the load, so that
        // the scene has had time to start up.
        Frames(10);
        roster = VehicleManager::Instance;
        fuel = FuelManager::Instance;
        screens = ScreenManager::Instance;
        ASSERT_TRUE(roster != nullptr && fuel != nullptr && screens != nullptr);
    }

    /// Shows a vehicle and holds it at `mph`.
    void Show(int id, float mph) {
        roster->OnVehicleChanged(id);
        VehicleData& v = roster->Vehicles[static_cast<size_t>(id)];
        v.SelfRigidbody->SetUseGravity(false);
        // A bike shown a second time reuses its component, so two of them never compete over one
        // body's velocity.
        auto* steady = v.BikeScript->GetNode().GetComponent<SteadySpeed>();
        if (steady == nullptr) {
            steady = v.BikeScript->GetNode().AddComponent<SteadySpeed>();
        }
        steady->Body = v.SelfRigidbody.Get();
        steady->Mph = mph;
        Frames(5);  // the controller has read the speed
    }

    /// Riding: the level runs and the in-game screen is on top.
    void Ride() {
        // Clearing the two flush counters fixes where the flushes fall relative to this call,
        // whatever ran before it. The frame counts in the distance and fuel tests depend on that.
        MissionManager::Instance->IsActiveFreeplay = true;
        screens->SetScreen(Screen::Ingame, true);
        roster->FramesSinceLastFlush = 0;
        roster->DriveDistanceSinceLastFlush = 0.0f;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock moves first, so the frame that follows sees exactly one sixtieth of a
            // second pass.
            clock.Advance(kFrame);
            scene.RunFrame();
        }
    }

    // Members are built from top to bottom and destroyed in reverse: the clock precedes the scene
    // that points to it, the scene precedes physics and audio, and the preferences and links
    // precede the context built from them.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::input::InputService input;
    engine::platform::MemoryPreferenceStore preferences;
    UrlOpener links{UrlOpener::Mode::Record};
    GameContext context;
    VehicleManager* roster = nullptr;
    FuelManager* fuel = nullptr;
    ScreenManager* screens = nullptr;
};

// One mile a minute at 60 mph: the first flush sums 11 frames, every later one 10; the
// distance goes to the total, the session, the bike's record, the label and the tank.
TEST_F(RosterRide, SixtyMilesAnHourIsAMileAMinute) {
    Load();
    Show(kCommuter, 60.0f);
    Frames(60);
    // The bike has already moved at 60 mph for a second, so a zero here shows that movement alone
    // is not enough.
    EXPECT_EQ(roster->TotalDriveDistance, 0.0f) << "nothing counts outside a ride";

    Ride();
    const float fullTank = fuel->RemainingFuel;
    Frames(11);
    // Eleven frames of a sixtieth of a second at 60 miles per 3600 seconds make 11/3600, about
    // 0.0031 miles.
    EXPECT_NEAR(roster->TotalDriveDistance, 11.0 * 60.0 / 3600.0 / 60.0, 1e-5);
    Frames(10);
    EXPECT_NEAR(roster->TotalDriveDistance, 21.0 / 3600.0, 1e-5);
    // Flushes fall on frames 11, 21, ... 3601.
    Frames(60 * 60 + 1 - 21);
    // By now 3601 frames have been summed, which is 1.0003 miles and within the tolerance.
    // Stopping just short of a flush would leave the last frames uncounted.
    EXPECT_NEAR(roster->TotalDriveDistance, 1.0, 1e-3);
    EXPECT_EQ(roster->TotalDriveDistanceSession, roster->TotalDriveDistance);
    EXPECT_NEAR(SaveDataManager::Instance->PlayerVehicleData[kCommuter].MilesDriven, 1.0, 1e-3);
    EXPECT_NEAR(fullTank - fuel->RemainingFuel, 1.0, 1e-3);
    // The label rounds to two decimals, so 1.0003 reads as 1.00.
    EXPECT_EQ(roster->IngameTotalDriveDistanceLabel->GetText(), "1.00 公里");
}

TEST_F(RosterRide, ATelevisionBuildNeverBurnsFuel) {
    Load();
    GameManager::Instance->IsAndroidTVBuild = true;
    Show(kCommuter, 60.0f);
    Ride();
    const float fullTank = fuel->RemainingFuel;
    Frames(600);
    // 600 frames at a mile a minute come to about 0.167 miles. This proves that the ride was
    // counted, without which an unchanged tank would mean nothing.
    EXPECT_GT(roster->TotalDriveDistance, 0.1f);
    EXPECT_EQ(fuel->RemainingFuel, fullTank);
}

// A flush that finds a rule newly met announces the bike once: toast, timestamp, save, sound.
// Bikes already usable when the game starts are unlocked without a word.
TEST_F(RosterRide, AnUnlockIsAnnouncedOnceWhenTheDistanceIsReached) {
    // Written before the load so that the manager starts from this total. The first flush adds
    // 11/3600 miles, giving about 15.002 and crossing the 15 that the sport bike needs.
    preferences.SetFloat(VehicleManager::kDriveDistanceKey, 14.999f);
    Load();
    EXPECT_TRUE(roster->Vehicles[kCommuter].IsUnlocked);
    EXPECT_FALSE(roster->Vehicles[kSport].IsUnlocked) << "15 miles are needed";
    EXPECT_FALSE(IngameMessageManager::Instance->IsMessageVisible);

    Show(kCommuter, 60.0f);
    Ride();
    Frames(11);
    ASSERT_TRUE(roster->Vehicles[kSport].IsUnlocked);
    EXPECT_EQ(IngameMessageManager::Instance->MessageLabel->GetText(),
              "新车解锁!\n" + roster->Vehicles[kSport].BikeName);
    // The stamp is compared with the real system clock, not the manual one, hence the tolerance of
    // five seconds.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const VehicleStore& sport = SaveDataManager::Instance->PlayerVehicleData[kSport];
    EXPECT_NEAR(static_cast<double>(sport.UnlockTimestamp), static_cast<double>(now), 5.0);
    EXPECT_TRUE(
        SoundManager::Instance->SourceList[static_cast<size_t>(SoundManager::SoundList::BikeUnlock)]
            ->IsPlaying());
    EXPECT_NE(preferences.GetString("SavedData_VehicleData"), "") << "the unlock is saved";

    // Copied by value, because sport refers to the live record. The 100 frames that follow hold
    // about ten more flushes, and a repeated unlock in one of them could write a new stamp.
    const int32_t stamped = sport.UnlockTimestamp;
    Frames(100);
    EXPECT_EQ(SaveDataManager::Instance->PlayerVehicleData[kSport].UnlockTimestamp, stamped);
}

TEST_F(RosterRide, ChangingVehicleTakesTheOldOnesPlace) {
    Load();
    Show(kCommuter, 0.0f);
    VehicleData& commuter = roster->Vehicles[kCommuter];
    // An arbitrary place away from the start, so that matching it below cannot be a coincidence of
    // default positions.
    commuter.Container->SetPosition(engine::Vec3(40.0f, 2.0f, -8.0f));

    roster->OnVehicleChanged(kPolice);
    const VehicleData& police = roster->Vehicles[kPolice];
    EXPECT_FALSE(commuter.Container->IsActiveInHierarchy());
    EXPECT_TRUE(police.Container->IsActiveInHierarchy());
    EXPECT_EQ(police.Container->GetPosition(), engine::Vec3(40.0f, 2.0f, -8.0f));
    EXPECT_EQ(CameraManager::Instance->ActiveFollowTarget.Get(),
              police.Camera3rdPersonTransform.Get());
    EXPECT_EQ(SaveDataManager::Instance->PlayerAnalytics.LastSelectedVehicleID, kPolice);

    // An unknown id: the distances are still saved, nothing else changes.
    roster->TotalDriveDistance = 3.5f;
    // The changed total lets the last check tell a fresh save from an earlier one. The capture
    // opens after the valid change, so the warning can only come from the unknown id.
    Capture logs;
    roster->OnVehicleChanged(42);
    EXPECT_TRUE(logs.Contains(Level::Warning, "does not exist in the PlayerVehicles list"));
    EXPECT_EQ(roster->ActiveVehicleId, kPolice);
    EXPECT_TRUE(police.Container->IsActiveInHierarchy());
    EXPECT_EQ(preferences.GetFloat(VehicleManager::kDriveDistanceKey), 3.5f);
}

TEST_F(RosterRide, ASavedVehicleNoLongerInTheRosterRidesTheFirst) {
    Load();
    // Set after the load and followed by a direct call, because the selection made while loading
    // has already happened.
    SaveDataManager::Instance->PlayerAnalytics.LastSelectedVehicleID = 17;
    Capture logs;
    roster->LoadSavedVehicleSelection();
    EXPECT_TRUE(logs.Contains(Level::Warning, "The saved vehicle 17 is not in the roster"));
    EXPECT_EQ(roster->ActiveVehicleId, kCommuter);
    EXPECT_TRUE(roster->Vehicles[kCommuter].Container->IsActiveInHierarchy());
}

TEST_F(RosterRide, NoDistanceIsWrittenUntilThereIsSome) {
    Load();
    roster->SaveDriveDistance();
    // Checks for the key itself, since reading a missing value could look the same as a stored
    // zero.
    EXPECT_FALSE(preferences.HasKey(VehicleManager::kDriveDistanceKey));
}

engine::audio::AudioSource* Playing(const BikeSound& sounds) {
    // Missing sources are skipped. The order decides which one is returned if several play, and
    // null means silence.
    for (engine::audio::AudioSource* source :
         {sounds.StingerSiren.Get(), sounds.WailSiren.Get(), sounds.YelpSiren.Get()}) {
        if (source != nullptr && source->IsPlaying()) {
            return source;
        }
    }
    return nullptr;
}

TEST_F(RosterRide, ThePoliceSirensCycleWithTheirLights) {
    Load();
    Show(kPolice, 0.0f);
    ASSERT_TRUE(roster->HasActiveVehicleGotSiren());
    VehicleData& police = roster->Vehicles[kPolice];
    const BikeSound& sounds = police.BikeScript->BikeSounds;
    // Indexed by step: three sounds in cycling order, then silence for the step that returns to
    // none.
    const engine::audio::AudioSource* expected[] = {
        sounds.StingerSiren.Get(), sounds.WailSiren.Get(), sounds.YelpSiren.Get(), nullptr};
    for (int step = 0; step < 4; ++step) {
        roster->NextSiren();
        const bool on = step < 3;
        // The siren starts at 0, so the four steps give 1, 2, 3 and then 0 again.
        EXPECT_EQ(static_cast<int>(police.ActiveSirenType), (step + 1) % 4);
        EXPECT_EQ(Playing(sounds), expected[step]) << "step " << step;
        EXPECT_EQ(police.Siren->IsOn(), on);
        EXPECT_EQ(roster->IsActiveVehicleSirenOn(), on);
    }
}

// Without a wail the siren falls silent but keeps its choice, and the lights stay as they
// were; a bike without any siren never leaves 0.
TEST_F(RosterRide, ASirenTheBikeLacksStaysSilent) {
    Load();
    Show(kPolice, 0.0f);
    VehicleData& police = roster->Vehicles[kPolice];
    BikeSound& sounds = police.BikeScript->BikeSounds;
    roster->ChangeSirenType(SirenTypes::Stinger);
    ASSERT_TRUE(police.Siren->IsOn());
    // Takes the sound away from this bike while the stinger is running, so the next change must
    // stop the old sound without having a new one to start.
    sounds.WailSiren = nullptr;
    roster->ChangeSirenType(SirenTypes::Wail);
    EXPECT_EQ(police.ActiveSirenType, SirenTypes::Wail);
    EXPECT_EQ(Playing(sounds), nullptr);
    EXPECT_TRUE(police.Siren->IsOn());

    // Switches the police siren off before another bike is shown, so the commuter part starts from
    // a silent state.
    roster->ChangeSirenType(SirenTypes::None);
    Show(kCommuter, 0.0f);
    EXPECT_FALSE(roster->HasActiveVehicleGotSiren());
    roster->NextSiren();
    EXPECT_EQ(roster->Vehicles[kCommuter].ActiveSirenType, SirenTypes::None);
}

TEST_F(RosterRide, AnEmptyTankWhileRidingStopsOnTheRefuelScreen) {
    Load();
    Show(kCommuter, 60.0f);
    Ride();
    // Stops one frame before the first flush, so the tank set below is still untouched when riding
    // goes on.
    Frames(10);
    // A held throttle makes the later zero meaningful: the stop has to release it.
    InputManager::Instance->SetAxis("Acceleration", 1.0f);
    fuel->SetFuel(0.001f);
    // The flush on the next frame burns 11/3600, about 0.003 miles of fuel, more than the 0.001
    // left in the tank.
    Frames(20);
    EXPECT_TRUE(GameManager::Instance->IsPaused);
    EXPECT_EQ(InputManager::Instance->GetAxis("Acceleration"), 0.0f);
    EXPECT_EQ(fuel->RemainingFuel, fuel->GetMaxFuel()) << "the tank is full behind the screen";
    // The pause and the full tank are checked first; the screen gets these further frames before
    // it must be on top.
    Frames(10);
    EXPECT_EQ(screens->GetTopmostScreen(), Screen::OutOfFuel);
}

TEST_F(RosterRide, AnEmptyTankBehindAPopupOnlyEmpties) {
    Load();
    Show(kCommuter, 60.0f);
    Ride();
    Frames(10);
    // The popup is opened before the tank runs dry, so the in-game screen is no longer on top when
    // the flush empties it.
    MessagePopupManager::Instance->ShowMessage("提示", "测试");
    fuel->SetFuel(0.001f);
    Frames(20);
    // The last drain may overshoot, so the level can end slightly below zero. The exact value is
    // kept to show that another drain leaves it alone.
    EXPECT_LE(fuel->RemainingFuel, 0.0f);
    EXPECT_FALSE(GameManager::Instance->IsPaused);
    const float empty = fuel->RemainingFuel;
    fuel->DrainFuel(1.0f);
    EXPECT_EQ(fuel->RemainingFuel, empty) << "an empty tank drains no further";
    Frames(10);
    EXPECT_NE(screens->GetTopmostScreen(), Screen::OutOfFuel);
}

// The wait: taps ignored for five seconds, the dots stepping every 0.2 s, then the continue
// button, which resumes the ride.
TEST_F(RosterRide, TheRefuelButtonMakesThePlayerWait) {
    Load();
    Show(kCommuter, 0.0f);
    Ride();
    Frames(10);
    // Pauses and opens the screen directly, so the wait is tested without having to empty a tank.
    GameManager::Instance->SetPausedState(true);
    screens->SetScreen(Screen::OutOfFuel, true);
    Frames(10);
    RefuelingButton* refuel = RefuelingButton::Instance;
    ASSERT_NE(refuel, nullptr);
    const engine::ui::Label& label = *refuel->FuelingLabel;

    std::vector<std::string> labels;
    // Samples once a frame and stores a text only when it changes. A step of 0.2 s lasts 12
    // frames, so five texts fit well within the limit of 60, which also ends the loop if the label
    // stops moving.
    for (int frame = 0; frame < 60 && labels.size() < 5; ++frame) {
        if (labels.empty() || labels.back() != label.GetText()) {
            labels.push_back(label.GetText());
        }
        Frames(1);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"加油中", "加油.  ", "加油.. ", "加油...", "加油   "}));
    EXPECT_EQ(label.GetColor(), refuel->LabelWaitColor);

    // Little more than a second has passed at this point, well inside the wait.
    refuel->RefuelButtonClick();
    Frames(10);
    EXPECT_TRUE(GameManager::Instance->IsPaused) << "a tap before the wait is over does nothing";

    // These 300 frames last five seconds by themselves, so the wait is over whatever the earlier
    // frames added.
    Frames(5 * 60);
    EXPECT_EQ(label.GetText(), "继续 >");
    EXPECT_EQ(label.GetColor(), refuel->LabelReadyColor);
    EXPECT_EQ(refuel->FuelingSprite->GetSpriteName(), RefuelingButton::kReadySprite);
    refuel->RefuelButtonClick();
    Frames(10);
    EXPECT_FALSE(GameManager::Instance->IsPaused);
    EXPECT_EQ(screens->GetTopmostScreen(), Screen::Ingame);
}

TEST_F(RosterRide, FlippingABikeRestartsItsLevel) {
    Load();
    Show(kCommuter, 0.0f);
    GameManager& game = *GameManager::Instance;
    MissionManager& missions = *MissionManager::Instance;
    game.ActiveMapID = 1;
    missions.IsActiveFreeplay = true;
    // Paused on purpose: the flip has to clear this, which makes the clean-up visible.
    game.SetPausedState(true);
    roster->FlipVehicle();
    EXPECT_FALSE(game.IsPaused) << "the level was cleaned up";
    EXPECT_TRUE(missions.IsActiveFreeplay) << "a free ride again";
    EXPECT_EQ(game.ActiveMapID, 1);
    EXPECT_TRUE(game.IsEnteringLevel());

    missions.SetActiveMission(0, 1);
    missions.IsActiveFreeplay = false;
    // Read after the mission is chosen, so the difference of one below comes from the flip alone.
    const int attempts = missions.GetTotalAttempts();
    roster->FlipVehicle();
    EXPECT_FALSE(missions.IsActiveFreeplay);
    EXPECT_EQ(missions.ActiveModeId(), 0);
    EXPECT_EQ(missions.ActiveMissionId(), 1);
    EXPECT_EQ(missions.GetTotalAttempts(), attempts + 1) << "the mission was started again";
    EXPECT_TRUE(game.IsEnteringLevel());
}

}  // namespace
}  // namespace openmoto
