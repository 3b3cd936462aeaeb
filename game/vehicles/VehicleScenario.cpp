// The `vehicle` key of a dump: the player's bike as its controller sees it; the `bot`
// command that rides it along waypoints or a map's lanes; its map size for `set`.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/WheelCollider.h"
#include "game/core/MapInit.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/scenario/ScenarioValue.h"
#include "game/vehicles/BikeAutopilot.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/WaterCollisionHandler.h"

#include <cmath>
#include <memory>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

Json Vector(const engine::Vec3& v) {
    return Json::array({ScenarioTidy(v.x), ScenarioTidy(v.y), ScenarioTidy(v.z)});
}

// A wheel whose collider reference is empty yields an empty object, not null, so the wheels array
// still has one entry per WheelComponent at the same index.
Json DumpWheel(const WheelComponent& wheel) {
    Json out = Json::object();
    const engine::physics::WheelCollider* collider = wheel.Collider.Get();
    if (collider == nullptr) {
        return out;
    }
    engine::physics::WheelHit hit;
    // The ground name and both slips are taken from `hit` only when this reports a contact;
    // otherwise they are written as null and 0, so the keys stay the same for a wheel in the air.
    const bool touching = collider->GetGroundHit(hit);
    out["grounded"] = collider->IsGrounded();
    out["ground"] = touching && hit.collider != nullptr ? Json(hit.collider->GetNode().GetName())
                                                        : Json(nullptr);
    out["rpm"] = ScenarioTidy(collider->GetRpm());
    out["compression"] = ScenarioTidy(collider->GetCompression());
    out["slip"] = ScenarioTidy(touching ? hit.sidewaysSlip : 0.0f);
    out["forwardSlip"] = ScenarioTidy(touching ? hit.forwardSlip : 0.0f);
    out["motorTorque"] = ScenarioTidy(collider->GetMotorTorque());
    out["brakeTorque"] = ScenarioTidy(collider->GetBrakeTorque());
    out["steerAngle"] = ScenarioTidy(collider->GetSteerAngle());
    return out;
}

// Null covers both a bike that never had an autopilot and one whose autopilot was switched off,
// since `bot off` disables the component and leaves it on the node.
Json DumpAutopilot(const BikeAutopilot* bot) {
    if (bot == nullptr || !bot->IsEnabled()) {
        return nullptr;
    }
    // at() checks its index, so an enabled autopilot must have a target inside its waypoints by
    // the time a dump is taken.
    const engine::Vec2 target = bot->Waypoints().at(bot->TargetIndex());
    Json out;
    out["target"] = bot->TargetIndex();
    out["point"] = Json::array({ScenarioTidy(target.x), ScenarioTidy(target.y)});
    out["speed"] = ScenarioTidy(bot->TargetSpeed());
    out["loop"] = bot->Loops();
    out["laps"] = bot->Laps();
    out["arrived"] = bot->Arrived();
    out["offRoute"] = ScenarioTidy(bot->OffRoute());
    out["maxOffRoute"] = ScenarioTidy(bot->MaxOffRoute());
    // The lane keys exist only while the bot rides lanes; on a waypoint route they are absent
    // rather than null, so a reader has to test for them.
    if (bot->FollowsLanes()) {
        const JointLaneData lane = bot->CurrentLane();
        out["lane"] = Json{{"road", lane.RoadID}, {"lane", lane.LaneID}};
        out["lanesEntered"] = bot->LanesEntered();
    }
    return out;
}

// Json is the ordered variant, so keys come out in the order they are assigned here; moving a line
// changes the text of the dump.
Json DumpBike(const BikeControl& bike) {
    const engine::Node& node = bike.GetNode();
    const engine::Vec3 euler = node.GetEulerAngles();
    Json out;
    out["position"] = Vector(node.GetPosition());
    out["rotation"] = Vector(euler);
    out["speed"] = ScenarioTidy(bike.Speed());
    out["gear"] = bike.CurrentGear();
    out["neutral"] = bike.NeutralGear();
    out["rpm"] = ScenarioTidy(bike.MotorRPM());
    out["grounded"] = bike.Grounded();
    if (const auto* water = node.GetComponent<WaterCollisionHandler>()) {
        out["water"] = Json{{"touching", water->IsTouchingWater()},
                            {"triggered", water->HasScriptTriggered()},
                            {"volumes", water->VolumesTouched()},
                            {"splashes", water->SplashCount},
                            {"destroys", water->DestroyCount}};
    } else {
        out["water"] = nullptr;
    }
    out["crashed"] = bike.Crashed();
    out["wheelie"] = ScenarioTidy(bike.Wheelie);
    out["lean"] = ScenarioTidy(BikeControl::FixDegrees(euler.z));
    out["acceleration"] = ScenarioTidy(bike.Acceleration);
    out["braking"] = bike.Braking();
    out["backwards"] = bike.Backwards();
    out["nitro"] = {{"charge", ScenarioTidy(bike.PowerShift())},
                    {"armed", bike.ShiftMotor},
                    {"burning", bike.UsingNitro()}};
    Json wheels = Json::array();
    for (const WheelComponent& wheel : bike.Wheels) {
        wheels.push_back(DumpWheel(wheel));
    }
    out["wheels"] = std::move(wheels);
    const BikeControl::BikeStandIns& standIns = bike.StandIns;
    out["crashCalls"] = standIns.CrashCalls;
    out["teleports"] = standIns.Teleports.size();
    // back() on an empty vector is undefined, hence the test; both branches are Json so that the
    // conditional has a single type.
    out["lastTeleport"] =
        standIns.Teleports.empty() ? Json(nullptr) : Vector(standIns.Teleports.back());
    out["mapSize"] = ScenarioTidy(bike.MapSize);
    out["bot"] = DumpAutopilot(bike.GetComponent<BikeAutopilot>());
    return out;
}

constexpr std::string_view kBotUsage =
    "bot waypoints <x> <z> [<x> <z> ...] [speed <mph>] [loop] | bot roads [speed <mph>] "
    "[seed <n>] | bot off";
constexpr float kDefaultBotSpeed = 30.0f;  // mph

// Called from inside the actions, not while a command is parsed, so the bike is the one active at
// the moment the command runs. Null when there is none.
BikeControl* FindBike(engine::Scene& scene) {
    return scene.FindFirstActive<BikeControl>();
}

/// `bot waypoints ...`: the words after "waypoints" read into a route.
std::string CompileWaypoints(const std::vector<std::string>& words, engine::Scene& scene,
                             ScenarioAction& action) {
    // Words are checked completely before `action` is set, so a faulty command returns its error
    // text and leaves `action` untouched. For example, `waypoints 0 50 10 90 speed 40 loop`
    // collects the coordinates 0, 50, 10, 90 and becomes the points (0, 50) and (10, 90), ridden
    // at 40 mph in a loop.
    std::vector<engine::Vec2> points;
    std::vector<float> coordinates;
    float speed = kDefaultBotSpeed;
    bool loop = false;
    bool speedGiven = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A second `loop` or `speed` fails its test here and drops through to the check for words
        // after the options, which reports it.
        if (word == "loop" && !loop) {
            loop = true;
            continue;
        }
        if (word == "speed" && !speedGiven) {
            if (i + 1 >= words.size()) {
                return "bot waypoints: 'speed' needs a value in mph";
            }
            // The increment consumes the value, so the loop does not read it again as a coordinate
            // and `words[i]` in the message below is the value, not the word `speed`.
            const std::optional<double> mph = ReadScenarioNumber(words[++i]);
            if (!mph || *mph <= 0.0 || *mph > 1000.0) {
                return "bot waypoints: speed '" + words[i] + "' is not a number of mph above 0";
            }
            speed = static_cast<float>(*mph);
            speedGiven = true;
            continue;
        }
        // The first option closes the list of points: in `5 5 speed 20 7` the 7 is refused instead
        // of being taken as half of another point.
        if (loop || speedGiven) {
            return "bot waypoints: '" + word +
                   "' after the options; points come first (usage: " + std::string(kBotUsage) + ")";
        }
        const std::optional<double> value = ReadScenarioNumber(word);
        if (!value || std::abs(*value) > 1e6) {
            return "bot waypoints: '" + word + "' is not a coordinate (a number of metres)";
        }
        coordinates.push_back(static_cast<float>(*value));
    }
    // Needs its own test because zero is even and would pass the pair check below, as with
    // `waypoints loop`.
    if (coordinates.empty()) {
        return "bot waypoints: give at least one point, <x> <z> (usage: " + std::string(kBotUsage) +
               ")";
    }
    if (coordinates.size() % 2 != 0) {
        return "bot waypoints: " + std::to_string(coordinates.size()) +
               " coordinates; a point is a pair <x> <z>";
    }
    // The even count established above keeps `i + 1` in range. The map's z goes into the y of the
    // Vec2.
    for (size_t i = 0; i < coordinates.size(); i += 2) {
        points.emplace_back(coordinates[i], coordinates[i + 1]);
    }
    // The route is owned by the action, but the scene is held by reference and must outlive it.
    // The lambda hands `points` over without moving from it, so running the action again rides the
    // same route.
    action = [&scene, points = std::move(points), speed, loop]() -> std::string {
        BikeControl* bike = FindBike(scene);
        if (bike == nullptr) {
            return "bot: no bike in the scene";
        }
        // An autopilot already on the bike is reused, so a new command redirects it instead of
        // adding a second one that would steer as well.
        auto* bot = bike->GetComponent<BikeAutopilot>();
        if (bot == nullptr) {
            bot = bike->GetNode().AddComponent<BikeAutopilot>();
        }
        bot->Follow(points, speed, loop);
        return {};
    };
    return {};
}

/// The lane network of the map being ridden, if it has one.
std::shared_ptr<const MapTrafficData> ActiveLanes(engine::Scene& scene) {
    // A map counts only if its root object is set and active in the hierarchy and it has traffic
    // data; others are skipped and the search goes on. The shared pointer keeps the lanes alive
    // for the caller.
    for (const MapInit* map : scene.FindAllActive<MapInit>()) {
        const engine::Node* root = map->MapObject.Get();
        if (root != nullptr && root->IsActiveInHierarchy() && map->Traffic != nullptr) {
            return map->Traffic;
        }
    }
    return nullptr;
}

/// `bot roads [speed <mph>] [seed <n>]`: rides the active map's lanes.
std::string CompileRoads(const std::vector<std::string>& words, engine::Scene& scene,
                         ScenarioAction& action) {
    // Both options may be left out and may come in either order: `roads seed 7` rides at the
    // default 30 mph with seed 7.
    float speed = kDefaultBotSpeed;
    uint32_t seed = 1;
    bool speedGiven = false;
    bool seedGiven = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Having been given already is part of the match, so a repeated option is refused as
        // unknown instead of overwriting the first value.
        const bool isSpeed = word == "speed" && !speedGiven;
        const bool isSeed = word == "seed" && !seedGiven;
        if (!isSpeed && !isSeed) {
            return "bot roads: '" + word + "' is not an option (usage: " + std::string(kBotUsage) +
                   ")";
        }
        if (i + 1 >= words.size()) {
            return "bot roads: '" + word + "' needs a value";
        }
        const std::optional<double> value = ReadScenarioNumber(words[++i]);
        if (isSpeed) {
            if (!value || *value <= 0.0 || *value > 1000.0) {
                return "bot roads: speed '" + words[i] + "' is not a number of mph above 0";
            }
            speed = static_cast<float>(*value);
            speedGiven = true;
        } else {
            // The upper bound is the largest uint32_t and the floor comparison turns away
            // fractions such as 2.5. A double holds every whole number in this range exactly, so
            // the cast below loses nothing.
            if (!value || *value < 0.0 || *value > 4294967295.0 || std::floor(*value) != *value) {
                return "bot roads: seed '" + words[i] + "' is not a whole number from 0";
            }
            seed = static_cast<uint32_t>(*value);
            seedGiven = true;
        }
    }
    action = [&scene, speed, seed]() -> std::string {
        BikeControl* bike = FindBike(scene);
        if (bike == nullptr) {
            return "bot: no bike in the scene";
        }
        // Lanes are looked up when the action runs, so the map active then is used, not the one
        // active when the command was parsed.
        std::shared_ptr<const MapTrafficData> lanes = ActiveLanes(scene);
        if (lanes == nullptr) {
            return "bot roads: the scene has no map with lanes";
        }
        auto* bot = bike->GetComponent<BikeAutopilot>();
        if (bot == nullptr) {
            bot = bike->GetNode().AddComponent<BikeAutopilot>();
        }
        // MapSize is read at this moment, so a value set earlier through `BikeControl.MapSize`
        // takes part. When no lane is found, an autopilot added just above stays on the bike.
        if (!bot->FollowLanes(std::move(lanes), bike->MapSize, speed, seed)) {
            return "bot roads: no lane within reach ahead of the bike";
        }
        return {};
    };
    return {};
}

// Chooses the parser by the first word. `off` must stand alone, so `off now` gets the usage text,
// as does an empty command.
std::string CompileBot(const std::vector<std::string>& words, const ScenarioCallContext& context,
                       ScenarioAction& action) {
    engine::Scene& scene = context.Scene;
    if (!words.empty() && words[0] == "waypoints") {
        return CompileWaypoints(words, scene, action);
    }
    if (!words.empty() && words[0] == "roads") {
        return CompileRoads(words, scene, action);
    }
    if (words.size() == 1 && words[0] == "off") {
        action = [&scene]() -> std::string {
            BikeControl* bike = FindBike(scene);
            if (bike == nullptr) {
                return "bot: no bike in the scene";
            }
            // A bike without an autopilot is already in the wanted state, so `off` succeeds there
            // too.
            if (auto* bot = bike->GetComponent<BikeAutopilot>()) {
                bot->SetEnabled(false);
            }
            return {};
        };
        return {};
    }
    return "usage: " + std::string(kBotUsage);
}

void Register(ScenarioRegistry& registry) {
    // Always present in the game scene: null until a bike rides there.
    registry.AddDumpSection("vehicle", 700, [](engine::Scene& scene) -> std::optional<Json> {
        if (const BikeControl* bike = scene.FindFirstActive<BikeControl>()) {
            return DumpBike(*bike);
        }
        // Wrapped in Json so that the optional holds a value, JSON null; a std::nullopt would be
        // an empty optional instead.
        return Json(nullptr);
    });
    registry.AddCommand("bot", std::string(kBotUsage), CompileBot);
    registry.AddSceneField("BikeControl.MapSize", ScenarioValueType::Number(),
                           [](const ScenarioValue& value, engine::Scene& scene) -> std::string {
                               BikeControl* bike = FindBike(scene);
                               if (bike == nullptr) {
                                   return "no bike in the scene";
                               }
                               bike->MapSize = value.Number;
                               return {};
                           });
}

// Constructing this constant during static initialisation is what hands Register over; nothing
// else in the file refers to that function, so without this line the dump section, the command and
// the field would not be registered.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
