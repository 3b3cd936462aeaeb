// bike_handling: rides bikes headless with scripted controls and prints their handling
// figures: first a table of every bike of the roster (content/vehicles/roster.json, each on
// its own tuning file) at the game's physics step, on the road and on grass, then the test
// ground's bike (content/vehicles/bike.json) once per physics step. Run it after changing a
// tuning file or a bike's body:
//
//   build/<preset>/bench/bike_handling [--content DIR] [--steps 0.0175,0.02,0.04] [--trace]
//                                      [--roster-only | --no-roster]
//
// --trace prints the engine and rear tyre every quarter second of the 0-60 run.
// The bike is the one the game builds for the test ground (body, shell collider, tuning from
// the content folder); the straight-line runs happen on a long flat strip laid beside the
// ground for this program only, since the ground's own roads are too short for a top speed.
// Nothing slows the bike but its engine's falling torque, so "top" is the speed at the end
// of a 4 km run (nitro burning by itself above 130 mph), not an asymptote.

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/core/GameContext.h"
#include "game/platform/OpenUrl.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/Roster.h"
#include "game/vehicles/TestGround.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace openmoto {
namespace {

using engine::Vec3;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kMph = BikeControl::kMetresPerSecondToMph;

// The strip: 200 m wide, 4.4 km long, well clear of the ground's grass and hills and inside
// the bike's map edge.
constexpr float kStripX = 1500.0f;
constexpr float kStripStartZ = -2150.0f;
constexpr float kStripEndZ = 2200.0f;

std::shared_ptr<engine::physics::CollisionMesh> StripMesh() {
    auto mesh = std::make_shared<engine::physics::CollisionMesh>();
    // In 100 m tiles: one huge triangle pair makes the wheels' rays unreliable.
    const int tiles = static_cast<int>((kStripEndZ - kStripStartZ) / 100.0f);
    for (int i = 0; i <= tiles; ++i) {
        const float z = kStripStartZ + 100.0f * static_cast<float>(i);
        mesh->vertices.push_back(Vec3(kStripX - 100.0f, 0.0f, z));
        mesh->vertices.push_back(Vec3(kStripX + 100.0f, 0.0f, z));
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(tiles); ++i) {
        const uint32_t a = 2 * i;
        mesh->indices.insert(mesh->indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    return mesh;
}

/// What is ridden: the test ground's bike or one of the roster's, on the road or on grass.
struct Mount {
    const RosterEntry* Entry = nullptr;  ///< null: the test ground's bike
    std::string_view Surface = TestGround::kStreetTag;
};

/// One fresh test ground with the bike at the start of the strip, its controls scripted.
class Ride {
public:
    Ride(const std::string& content, float physicsStep, const Mount& mount = {})
        : mContext{mPreferences, content, GameConfig{}, mLinks} {
        mScene.SetService<GameContext>(&mContext);
        mScene.GetTime().SetFixedDeltaTime(physicsStep);
        TestGround::RegisterScenes(mScene.GetSceneLibrary());
        if (!mScene.LoadSceneNow("TestGround")) {
            std::fprintf(stderr, "bike_handling: the test ground did not load\n");
            std::exit(1);
        }
        engine::Node* strip = mScene.CreateNode("Strip");
        strip->SetTag(std::string(mount.Surface));
        strip->AddComponent<engine::physics::MeshCollider>(StripMesh());

        mBike = mScene.FindNode("Bike");
        if (mount.Entry != nullptr && mBike != nullptr) {
            // The roster bike takes the test bike's place.
            mBike->SetActive(false);
            const VehicleData data =
                BuildRosterBike(*mScene.CreateNode("Roster"), *mount.Entry, &mContext);
            data.Container->SetActive(true);
            mBike = data.BikeScript ? &data.BikeScript->GetNode() : nullptr;
        }
        mControl = mBike != nullptr ? mBike->GetComponent<BikeControl>() : nullptr;
        if (mControl == nullptr) {
            std::fprintf(stderr, "bike_handling: the test ground has no bike\n");
            std::exit(1);
        }
        mControl->Hooks.ReadInputs = [this] { return Controls; };
        mBike->SetPosition(mBike->GetPosition() + Vec3(kStripX, 0.0f, kStripStartZ + 50.0f));
        // Long enough for the rear tyre's starting grip to ease off and the bike to come to
        // rest on its springs.
        Run(3.0);
    }
    ~Ride() { mScene.Quit(); }
    Ride(const Ride&) = delete;
    Ride& operator=(const Ride&) = delete;

    BikeControl::Inputs Controls;

    void Frame() {
        mClock.Advance(kFrameSeconds);
        mScene.RunFrame();
        const Vec3 position = mBike->GetPosition();
        Vec3 step = position - mLastPosition;
        step.y = 0.0f;
        mDistance += glm::length(step);
        mLastPosition = position;
        mTime += kFrameSeconds;
    }
    void Run(double seconds) {
        for (double t = 0.0; t < seconds; t += kFrameSeconds) {
            Frame();
        }
    }
    /// Frames until `done`; false if `seconds` pass first.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += kFrameSeconds) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }
    /// Sets the throttle to hold `mph`: the throttle caps the drive wheel's speed, so aim
    /// that cap a little above the wheel speed of the target and trim it by the error.
    void HoldSpeed(float mph) {
        const float wheelRpm =
            mph / kMph / mControl->BikeWheels.Setting.Radius * 60.0f / (2.0f * 3.14159265f);
        const float error = mph - Speed();
        Controls.Acceleration =
            std::clamp(wheelRpm / 5500.0f * (1.0f + 0.15f * error), 0.002f, 1.0f);
    }

    float Speed() const { return mControl->Speed(); }
    /// Degrees of roll, positive leaning left.
    float Lean() const { return BikeControl::FixDegrees(mBike->GetLocalEulerAngles().z); }
    float Heading() const {
        const Vec3 f = mBike->GetForward();
        return std::atan2(f.x, f.z);
    }
    double Time() const { return mTime; }
    double Distance() const { return mDistance; }
    void ResetDistance() { mDistance = 0.0; }
    BikeControl& Control() { return *mControl; }
    engine::Node& Bike() { return *mBike; }

private:
    engine::ManualClock mClock;
    engine::Scene mScene{&mClock};
    engine::physics::PhysicsWorld mPhysics{mScene};
    engine::platform::MemoryPreferenceStore mPreferences;
    UrlOpener mLinks{UrlOpener::Mode::Record};
    GameContext mContext;
    BikeControl* mControl = nullptr;
    engine::Node* mBike = nullptr;
    Vec3 mLastPosition{0.0f};
    double mDistance = 0.0;
    double mTime = 0.0;
};

struct Figures {
    std::optional<double> zeroToSixty;  // s
    float topSpeed = 0.0f;              // mph
    int topGear = 0;
    std::optional<double> brakingDistance;  // m from 60 mph
    float lean40 = 0.0f;                    // degrees at 40 mph, full lock
    float circle40 = 0.0f;                  // m, diameter at 40 mph, full lock
    std::optional<double> nitroBurn;        // s a full charge burns
    float nitroGain = 0.0f;                 // mph gained while it burns
    float circle20 = 0.0f;                  // m, diameter at 20 mph, full lock
    int crashes = 0;
};

bool gTrace = false;

void TraceLine(Ride& ride, double since) {
    BikeControl& c = ride.Control();
    const auto* rear = c.Wheels[1].Collider.Get();
    engine::physics::WheelHit hit;
    const bool touching = rear->GetGroundHit(hit);
    std::printf(
        "  t %5.2f  %5.1f mph  gear %d  engine %4.0f rpm  rear %5.0f rpm  torque %6.0f  "
        "slip %5.2f  load %6.0f N  pitch %5.1f\n",
        ride.Time() - since, c.Speed(), c.CurrentGear(), c.MotorRPM(), rear->GetRpm(),
        rear->GetMotorTorque(), touching ? hit.forwardSlip : 0.0f, touching ? hit.force : 0.0f,
        BikeControl::FixDegrees(ride.Bike().GetLocalEulerAngles().x));
}

std::optional<double> ZeroToSixtyAndTop(const std::string& content, float step, Figures& out,
                                        const Mount& mount = {}) {
    Ride ride(content, step, mount);
    ride.Controls.Acceleration = 1.0f;
    const double start = ride.Time();
    std::optional<double> zeroToSixty;
    int frame = 0;
    if (ride.RunUntil(
            [&] {
                if (gTrace && frame++ % 15 == 0) {
                    TraceLine(ride, start);
                }
                return ride.Speed() >= 60.0f;
            },
            40.0)) {
        zeroToSixty = ride.Time() - start;
    }
    // Top speed: until less than 0.5 mph is gained in 5 s (or the strip runs out).
    float last = ride.Speed();
    for (int window = 0; window < 20; ++window) {
        ride.Run(5.0);
        out.topSpeed = std::max(out.topSpeed, ride.Speed());
        if (ride.Speed() - last < 0.5f || ride.Bike().GetPosition().z > kStripEndZ - 300.0f) {
            break;
        }
        last = ride.Speed();
    }
    out.topGear = ride.Control().CurrentGear();
    out.crashes += ride.Control().StandIns.CrashCalls;
    return zeroToSixty;
}

std::optional<double> BrakingFromSixty(const std::string& content, float step, Figures& out,
                                       const Mount& mount = {}) {
    Ride ride(content, step, mount);
    ride.Controls.Acceleration = 1.0f;
    if (!ride.RunUntil([&] { return ride.Speed() >= 60.0f; }, 40.0)) {
        return std::nullopt;
    }
    ride.Controls.Acceleration = -1.0f;
    ride.ResetDistance();
    const bool stopped = ride.RunUntil([&] { return ride.Speed() < 0.5f; }, 30.0);
    out.crashes += ride.Control().StandIns.CrashCalls;
    return stopped ? std::optional<double>(ride.Distance()) : std::nullopt;
}

/// Full lock to the right at a held speed; the lean and the circle's diameter (from speed
/// and yaw rate) averaged over the last seconds of the turn.
void Circle(const std::string& content, float step, float mph, float& lean, float& diameter,
            Figures& out, const Mount& mount = {}) {
    Ride ride(content, step, mount);
    ride.RunUntil(
        [&] {
            ride.HoldSpeed(mph);
            return ride.Speed() >= mph - 0.5f;
        },
        30.0);
    for (int i = 0; i < 60; ++i) {
        ride.HoldSpeed(mph);
        ride.Frame();
    }
    ride.Controls.Horizontal = 1.0f;
    int frame = 0;
    for (double t = 0.0; t < 4.0; t += kFrameSeconds) {
        ride.HoldSpeed(mph);
        ride.Frame();
        if (gTrace && frame++ % 15 == 0) {
            const Vec3 p = ride.Bike().GetPosition();
            const Vec3 v = ride.Bike().GetComponent<engine::physics::Rigidbody>()->GetVelocity();
            std::printf(
                "  turn t %4.2f  %5.1f mph  lean %6.1f  heading %7.1f  travel %7.1f  "
                "at (%.1f, %.1f, %.1f)\n",
                t, ride.Speed(), ride.Lean(), glm::degrees(ride.Heading()),
                glm::degrees(std::atan2(v.x, v.z)), p.x, p.y, p.z);
        }
    }
    double leanSum = 0.0;
    double speedSum = 0.0;
    double turned = 0.0;
    int samples = 0;
    float heading = ride.Heading();
    for (double t = 0.0; t < 3.0; t += kFrameSeconds) {
        ride.HoldSpeed(mph);
        ride.Frame();
        const float now = ride.Heading();
        turned += BikeControl::FixDegrees(glm::degrees(now - heading));
        heading = now;
        leanSum += std::abs(ride.Lean());
        speedSum += ride.Speed();
        ++samples;
    }
    lean = static_cast<float>(leanSum / samples);
    const double seconds = samples * kFrameSeconds;
    const double yawRate = glm::radians(std::abs(turned)) / seconds;  // rad/s
    const double speed = speedSum / samples / kMph;                   // m/s
    diameter = yawRate > 1e-3 ? static_cast<float>(2.0 * speed / yawRate) : 0.0f;
    out.crashes += ride.Control().StandIns.CrashCalls;
}

void Nitro(const std::string& content, float step, Figures& out, const Mount& mount = {}) {
    Ride ride(content, step, mount);
    ride.Controls.Acceleration = 1.0f;
    // A full charge takes ten seconds from empty; ride at a steady 60 mph meanwhile.
    ride.RunUntil([&] { return ride.Speed() >= 60.0f; }, 40.0);
    ride.RunUntil(
        [&] {
            ride.HoldSpeed(60.0f);
            return ride.Control().PowerShift() >= 100.0f && ride.Control().CurrentGear() >= 2;
        },
        30.0);
    ride.Controls.Acceleration = 1.0f;
    ride.Controls.Nitro = 1.0f;
    if (!ride.RunUntil([&] { return ride.Control().UsingNitro(); }, 5.0)) {
        return;
    }
    const double start = ride.Time();
    const float speedAtStart = ride.Speed();
    if (ride.RunUntil([&] { return ride.Control().PowerShift() <= 0.0f; }, 20.0)) {
        out.nitroBurn = ride.Time() - start;
        out.nitroGain = ride.Speed() - speedAtStart;
    }
    out.crashes += ride.Control().StandIns.CrashCalls;
}

std::string Seconds(const std::optional<double>& value, const char* unit) {
    if (!value) {
        return "never";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %s", *value, unit);
    return text;
}

/// On grass: 0-30 mph and braking from 30 mph, where a road tyre spins and slides.
struct GrassFigures {
    std::optional<double> zeroToThirty;  // s
    std::optional<double> braking;       // m from 30 mph
};

GrassFigures MeasureOnGrass(const std::string& content, float step, const RosterEntry& entry) {
    GrassFigures out;
    const Mount mount{&entry, TestGround::kGrassTag};
    {
        Ride ride(content, step, mount);
        ride.Controls.Acceleration = 1.0f;
        const double start = ride.Time();
        if (ride.RunUntil([&] { return ride.Speed() >= 30.0f; }, 30.0)) {
            out.zeroToThirty = ride.Time() - start;
        }
        ride.Controls.Acceleration = -1.0f;
        ride.ResetDistance();
        if (out.zeroToThirty && ride.RunUntil([&] { return ride.Speed() < 0.5f; }, 30.0)) {
            out.braking = ride.Distance();
        }
    }
    return out;
}

/// The roster's table: the figures a rider compares bikes by.
void PrintRoster(const std::string& content, float step) {
    const RosterFile roster =
        RosterFile::Load(std::filesystem::path(content) / "vehicles" / "roster.json");
    std::printf("roster, physics step %.4f s\n\n", step);
    std::printf("%-3s %-14s %8s %14s %12s %12s %14s %14s %7s\n", "id", "tuning", "0-60",
                "top in 4 km", "60-0 brake", "circle@20", "0-30 on grass", "30-0 on grass",
                "crashes");
    for (size_t i = 0; i < roster.Entries.size(); ++i) {
        const RosterEntry& entry = roster.Entries[i];
        const Mount mount{&entry};
        Figures f;
        f.zeroToSixty = ZeroToSixtyAndTop(content, step, f, mount);
        f.brakingDistance = BrakingFromSixty(content, step, f, mount);
        float lean20 = 0.0f;
        Circle(content, step, 20.0f, lean20, f.circle20, f, mount);
        const GrassFigures grass = MeasureOnGrass(content, step, entry);
        char top[32];
        std::snprintf(top, sizeof top, "%.0f mph (g%d)", f.topSpeed, f.topGear);
        char c20[16];
        std::snprintf(c20, sizeof c20, "%.1f m", f.circle20);
        std::printf("%-3zu %-14s %8s %14s %12s %12s %14s %14s %7d\n", i, entry.Tuning.c_str(),
                    Seconds(f.zeroToSixty, "s").c_str(), top,
                    Seconds(f.brakingDistance, "m").c_str(), c20,
                    Seconds(grass.zeroToThirty, "s").c_str(), Seconds(grass.braking, "m").c_str(),
                    f.crashes);
        std::fflush(stdout);
    }
    std::printf("\n");
}

Figures Measure(const std::string& content, float step) {
    Figures f;
    f.zeroToSixty = ZeroToSixtyAndTop(content, step, f);
    f.brakingDistance = BrakingFromSixty(content, step, f);
    Circle(content, step, 40.0f, f.lean40, f.circle40, f);
    float lean20 = 0.0f;
    Circle(content, step, 20.0f, lean20, f.circle20, f);
    Nitro(content, step, f);
    return f;
}

std::vector<float> ParseSteps(const std::string& list) {
    std::vector<float> steps;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const float value = std::strtof(item.c_str(), &end);
        if (end == item.c_str() || value <= 0.0f || value > 0.2f) {
            std::fprintf(stderr, "bike_handling: '%s' is not a physics step in seconds\n",
                         item.c_str());
            std::exit(2);
        }
        steps.push_back(value);
    }
    return steps;
}

}  // namespace
}  // namespace openmoto

int main(int argc, char** argv) {
    std::string content = OPENMOTO_CONTENT_DIR;
    std::string steps = "0.0175,0.02,0.04";
    bool roster = true;
    bool single = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--roster-only") {
            single = false;
        } else if (arg == "--no-roster") {
            roster = false;
        } else if (arg == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (arg == "--trace") {
            openmoto::gTrace = true;
        } else if (arg == "--steps" && i + 1 < argc) {
            steps = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: bike_handling [--content DIR] [--steps 0.0175,0.02,...] [--trace] "
                         "[--roster-only | --no-roster]\n");
            return 2;
        }
    }
    // The riding code's own warnings (silent sounds of a headless run) are not the figures.
    engine::log::SetStderrLevel(engine::log::Level::Error);

    std::printf("bike handling, content %s, frames of 1/60 s\n\n", content.c_str());
    if (roster) {
        openmoto::PrintRoster(content, 0.02f);
    }
    if (!single) {
        return 0;
    }
    std::printf("test ground bike (bike.json)\n\n");
    std::printf("%-8s %8s %14s %12s %10s %12s %10s %14s %12s %7s\n", "step", "0-60", "top in 4 km",
                "60-0 brake", "lean@40", "circle@40", "nitro", "nitro gain", "circle@20",
                "crashes");
    for (float step : openmoto::ParseSteps(steps)) {
        const openmoto::Figures f = openmoto::Measure(content, step);
        char top[32];
        std::snprintf(top, sizeof top, "%.0f mph (g%d)", f.topSpeed, f.topGear);
        char lean[16];
        std::snprintf(lean, sizeof lean, "%.1f deg", f.lean40);
        char c40[16];
        std::snprintf(c40, sizeof c40, "%.1f m", f.circle40);
        char gain[16];
        std::snprintf(gain, sizeof gain, "+%.1f mph", f.nitroGain);
        char c20[16];
        std::snprintf(c20, sizeof c20, "%.1f m", f.circle20);
        std::printf("%-8.4f %8s %14s %12s %10s %12s %10s %14s %12s %7d\n", step,
                    openmoto::Seconds(f.zeroToSixty, "s").c_str(), top,
                    openmoto::Seconds(f.brakingDistance, "m").c_str(), lean, c40,
                    openmoto::Seconds(f.nitroBurn, "s").c_str(), gain, c20, f.crashes);
        std::fflush(stdout);
    }
    return 0;
}
