/*
 * Turns mission JSON into a MissionCatalogue and back, and looks for content that parses but
 * cannot be played. Load reads the file's text, FromJson walks its modes and missions through the
 * small Read helpers, and Problems then supplies the warnings that Load logs. Absent or faulty
 * fields mostly cost only themselves, because the readers write into structs that already hold
 * their defaults. Modes and Spawns must grow in step, one entry per mode and per mission, since
 * the same two indices address both. ToJson writes the keys that the readers look for, so its
 * output can be parsed again.
 */
#include "game/missions/MissionCatalogue.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

// The position of a name is its MissionTypes value: ReadType casts the index to the enum and
// ToJson indexes by the enum, so the order must match it. "Escort" sits at 5 because
// MissionTypes::Escort is 5.
constexpr std::array<std::string_view, 6> kTypeNames{
    "Collect", "FollowFar", "FollowDestroy", "FollowNear", "DriveToDestination", "Escort"};

// The type test runs first because get<double>() throws on a value such as a string. Whole numbers
// pass too, so 3 is as good as 3.0.
bool IsFiniteNumber(const Json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

/// Names the entry a log line is about.
struct Where {
    // Only a view, so the text passed to FromJson as its source must outlive every Where built
    // from it. Entry owns its text because it is formatted on the spot and extended later.
    std::string_view Source;
    std::string Entry;

    // Passing a fallback chooses the wording: without one the message ends in "left out", with one
    // it ends in "using" and that value. The second format has a single placeholder left for it,
    // so pass at most one fallback.
    template <class... A>
    void Bad(std::string_view field, std::string_view expected, A&&... fallback) const {
        if constexpr (sizeof...(A) == 0) {
            engine::log::Error("{}: {} {} must be {}; left out", Source, Entry, field, expected);
        } else {
            engine::log::Error("{}: {} {} must be {}; using {}", Source, Entry, field, expected,
                               std::forward<A>(fallback)...);
        }
    }
};

// All or nothing: the length is checked before any element is read, and one bad component rejects
// the whole vector, so callers never get a partly filled one.
std::optional<engine::Vec3> ToVec3(const Json& value) {
    if (!value.is_array() || value.size() != 3) {
        return std::nullopt;
    }
    for (const Json& c : value) {
        if (!IsFiniteNumber(c)) {
            return std::nullopt;
        }
    }
    return engine::Vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
}

// An absent key returns silently and leaves the caller's default in place; only a value of the
// wrong kind is logged. ReadInt, ReadFloat and ReadVec3 follow the same pattern, and the log shows
// the value that stays in force.
void ReadString(const Json& object, const char* key, const Where& where, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return;
    }
    if (it->is_string()) {
        out = it->get<std::string>();
    } else {
        where.Bad(key, "text", "\"" + out + "\"");
    }
}

void ReadInt(const Json& object, const char* key, int32_t min, const Where& where, int32_t& out) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return;
    }
    // The range is tested as int64_t before narrowing, so 3000000000 is refused instead of
    // wrapping to some other int32_t. A number written with a fraction, even 2.0, is not an
    // integer to the parser and is refused too.
    if (it->is_number_integer() && it->get<int64_t>() >= min && it->get<int64_t>() <= INT32_MAX) {
        out = it->get<int32_t>();
    } else {
        where.Bad(key, fmt::format("a whole number from {}", min), out);
    }
}

void ReadFloat(const Json& object, const char* key, const Where& where, float& out) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return;
    }
    // Zero is accepted and negatives are not; the finite test must come first, as it also guards
    // the get<double>() after it.
    if (IsFiniteNumber(*it) && it->get<double>() >= 0.0) {
        out = it->get<float>();
    } else {
        where.Bad(key, "a number from 0", out);
    }
}

void ReadVec3(const Json& object, const char* key, const Where& where, engine::Vec3& out) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return;
    }
    if (const auto v = ToVec3(*it)) {
        out = *v;
    } else {
        where.Bad(key, "three numbers [x, y, z]", fmt::format("[{}, {}, {}]", out.x, out.y, out.z));
    }
}

/// A list keeps its good entries; each bad one is logged and left out.
template <class T, class Convert>
void ReadList(const Json& object, const char* key, std::string_view expected, const Where& where,
              Convert convert, std::vector<T>& out) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return;
    }
    if (!it->is_array()) {
        where.Bad(key, fmt::format("a list of {}", expected), "none");
        return;
    }
    // Drops the defaults, such as the two zero star times of a new mission, so that the file's
    // list replaces them and does not extend them. An empty list in the file therefore leaves an
    // empty vector.
    out.clear();
    for (size_t i = 0; i < it->size(); ++i) {
        // The converter decides what is good by returning a value or nullopt. Good entries close
        // up: if entry 1 of three is bad, entry 2 lands at index 1 of the result, while the log
        // names the index in the file.
        if (std::optional<T> value = convert((*it)[i])) {
            out.push_back(std::move(*value));
        } else {
            where.Bad(fmt::format("{}[{}]", key, i), expected);
        }
    }
}

// Unlike the other readers, this one also logs an absent key. The logged fallback kTypeNames[0] is
// "Collect", which agrees with the default MissionType that stays in place.
void ReadType(const Json& object, const Where& where, MissionTypes& out) {
    const auto it = object.find("MissionType");
    if (it == object.end()) {
        where.Bad("MissionType", "given", kTypeNames[0]);
        return;
    }
    if (it->is_string()) {
        for (size_t i = 0; i < kTypeNames.size(); ++i) {
            if (kTypeNames[i] == it->get<std::string>()) {
                // The match is exact, including case. "FollowNear" is found at i = 3, and 3 is
                // MissionTypes::FollowNear. An unknown name leaves the loop and reaches the log
                // line at the end.
                out = static_cast<MissionTypes>(i);
                return;
            }
        }
    } else if (it->is_number_integer() && it->get<int64_t>() >= INT32_MIN &&
               it->get<int64_t>() <= INT32_MAX) {
        // Stored as int, so a number outside the named ones is kept (it shows white).
        out = static_cast<MissionTypes>(it->get<int32_t>());
        return;
    }
    where.Bad("MissionType", "a type name or number", kTypeNames[0]);
}

void ReadColour(const Json& object, const Where& where, engine::Color& out) {
    const auto it = object.find("AIVehicleColour");
    if (it == object.end()) {
        return;
    }
    bool good = it->is_array() && (it->size() == 3 || it->size() == 4);
    // Having good in the loop condition stops the scan at the first bad component, and keeps a
    // value that is no array, or has the wrong length, from being indexed at all.
    for (size_t i = 0; good && i < it->size(); ++i) {
        good = IsFiniteNumber((*it)[i]) && (*it)[i].get<double>() >= 0.0 &&
               (*it)[i].get<double>() <= 1.0;
    }
    if (!good) {
        where.Bad("AIVehicleColour", "[r, g, b] or [r, g, b, a] from 0 to 1", "white");
        return;
    }
    // Alpha is optional: [1, 0.5, 0] becomes (1, 0.5, 0, 1), fully opaque.
    out = engine::Color((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                        it->size() == 4 ? (*it)[3].get<float>() : 1.0f);
}

// Returns an optional because a start point has no sensible default. An absent one is not logged
// here; Problems reports it later as a mission without a start point.
std::optional<MissionSpawnPoint> ReadSpawn(const Json& object, const Where& where) {
    const auto it = object.find("Spawn");
    if (it == object.end()) {
        return std::nullopt;
    }
    if (it->is_object()) {
        const auto position = it->find("Position");
        const auto yaw = it->find("Yaw");
        if (position != it->end()) {
            if (const auto p = ToVec3(*position)) {
                // A missing Yaw means 0 degrees, but a Yaw that is present and not a number
                // rejects the whole start point, position included. Every failed test falls
                // through to the one log line below.
                if (yaw == it->end() || IsFiniteNumber(*yaw)) {
                    return MissionSpawnPoint{*p, yaw == it->end() ? 0.0f : yaw->get<float>()};
                }
            }
        }
    }
    where.Bad("Spawn", "{\"Position\": [x, y, z], \"Yaw\": degrees}");
    return std::nullopt;
}

// Begins with the defaults of MissionData and lets each reader overwrite its own field, so the
// result is complete whatever the object lacks. The start point is not part of MissionData;
// FromJson reads it separately with ReadSpawn.
MissionData ReadMission(const Json& object, const Where& where) {
    MissionData mission;
    ReadString(object, "MissionName", where, mission.MissionName);
    ReadInt(object, "MapId", 0, where, mission.MapId);
    ReadString(object, "MissionBrief", where, mission.MissionBrief);
    ReadString(object, "ObjectiveBarText", where, mission.ObjectiveBarText);
    ReadString(object, "MiniBrief", where, mission.MiniBrief);
    ReadType(object, where, mission.MissionType);
    ReadInt(object, "StarsRequired", 0, where, mission.StarsRequired);
    ReadList<float>(
        object, "TimesForStarRewards", "a number of seconds from 0", where,
        [](const Json& v) -> std::optional<float> {
            // Judges each time alone; whether there are two and in the right order is left to
            // Problems.
            if (IsFiniteNumber(v) && v.get<double>() >= 0.0) {
                return v.get<float>();
            }
            return std::nullopt;
        },
        mission.TimesForStarRewards);
    ReadList<int32_t>(
        object, "BlacklistedTrafficPrefabIds", "a template index from 0", where,
        [](const Json& v) -> std::optional<int32_t> {
            if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= INT32_MAX) {
                return v.get<int32_t>();
            }
            return std::nullopt;
        },
        mission.BlacklistedTrafficPrefabIds);
    ReadVec3(object, "TargetLocation", where, mission.TargetLocation);
    ReadList<engine::Vec3>(object, "ItemSpawnLocations", "three numbers [x, y, z]", where, ToVec3,
                           mission.ItemSpawnLocations);
    ReadList<std::string>(
        object, "ItemSpawnTemplate", "a template name", where,
        [](const Json& v) -> std::optional<std::string> {
            // An empty name counts as bad, so a list of nothing but empty names ends up empty and
            // Problems reports it for a Collect mission.
            if (v.is_string() && !v.get<std::string>().empty()) {
                return v.get<std::string>();
            }
            return std::nullopt;
        },
        mission.ItemSpawnTemplate);
    ReadString(object, "AIVehicleTemplate", where, mission.AIVehicleTemplate);
    ReadColour(object, where, mission.AIVehicleColour);
    ReadFloat(object, "TargetDamage", where, mission.TargetDamage);
    return mission;
}

Json Vec3Json(const engine::Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

bool IsTimeRated(MissionTypes type) {
    return type == MissionTypes::Collect || type == MissionTypes::FollowDestroy ||
           type == MissionTypes::DriveToDestination;
}

// FollowDestroy is in this group and in IsTimeRated, so Problems asks a chase for both star times
// and a vehicle template.
bool FollowsVehicle(MissionTypes type) {
    return type == MissionTypes::FollowFar || type == MissionTypes::FollowDestroy ||
           type == MissionTypes::FollowNear || type == MissionTypes::Escort;
}

}  // namespace

MissionCatalogue MissionCatalogue::FromJson(std::string_view jsonText, std::string_view source) {
    MissionCatalogue catalogue;
    // The last argument turns exceptions off: damaged text gives a discarded value, which is
    // tested next, instead of a throw.
    const Json root = Json::parse(jsonText, nullptr, false);
    if (root.is_discarded()) {
        engine::log::Error(
            "{}: not valid JSON (damaged or cut short); no missions this run "
            "(saved progress is kept)",
            source);
        return catalogue;
    }
    if (!root.is_object()) {
        engine::log::Error("{}: not a JSON object; no missions this run (saved progress is kept)",
                           source);
        return catalogue;
    }
    const auto modes = root.find("Modes");
    if (modes == root.end() || !modes->is_array()) {
        engine::log::Error("{}: no \"Modes\" list; no missions this run (saved progress is kept)",
                           source);
        return catalogue;
    }
    for (size_t m = 0; m < modes->size(); ++m) {
        const Json& modeJson = (*modes)[m];
        // Both entries are added before the mode is checked, so a broken mode still takes up its
        // index. The two references hold for this pass only, since the next emplace_back may move
        // the elements.
        ModeData& mode = catalogue.Modes.emplace_back();
        auto& spawns = catalogue.Spawns.emplace_back();
        const Where modeWhere{source, fmt::format("mode {}", m)};
        if (!modeJson.is_object()) {
            engine::log::Error(
                "{}: mode {} is not an object; it stays in its place with no "
                "missions",
                source, m);
            continue;
        }
        ReadString(modeJson, "ModeName", modeWhere, mode.ModeName);
        const auto missions = modeJson.find("Missions");
        if (missions == modeJson.end()) {
            continue;
        }
        if (!missions->is_array()) {
            modeWhere.Bad("Missions", "a list", "none");
            continue;
        }
        for (size_t i = 0; i < missions->size(); ++i) {
            const Json& missionJson = (*missions)[i];
            Where where{source, fmt::format("mode {} mission {}", m, i)};
            if (!missionJson.is_object()) {
                engine::log::Error(
                    "{}: {} is not an object; it stays in its place with the "
                    "defaults",
                    source, where.Entry);
                // Both lists get an element, the start point being nullopt, so index i keeps
                // naming the same mission in each.
                mode.Missions.emplace_back();
                spawns.emplace_back();
                continue;
            }
            // Adds the name to the log entry before any field is read, giving for example: mode 0
            // mission 2 ("Harbour"). A name that is not text is passed over here and logged by
            // ReadString.
            if (const auto name = missionJson.find("MissionName");
                name != missionJson.end() && name->is_string()) {
                where.Entry += fmt::format(" (\"{}\")", name->get<std::string>());
            }
            mode.Missions.push_back(ReadMission(missionJson, where));
            spawns.push_back(ReadSpawn(missionJson, where));
        }
    }
    return catalogue;
}

MissionCatalogue MissionCatalogue::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::log::Error(
            "Could not read the mission catalogue {}; no missions this run "
            "(saved progress is kept)",
            file.string());
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    MissionCatalogue catalogue = FromJson(text.str(), file.string());
    // Problems only warn; the missions concerned stay in the catalogue. When parsing failed there
    // are no modes, so this loop adds nothing to the error already logged.
    for (const std::string& problem : catalogue.Problems()) {
        engine::log::Warning("{}: {}", file.string(), problem);
    }
    return catalogue;
}

// The ordered JSON type keeps keys in the order they are assigned, so the statements below fix the
// layout of the file. The run state, ActiveItems and ActiveAIVehicle, is not written.
std::string MissionCatalogue::ToJson() const {
    Json modes = Json::array();
    for (size_t m = 0; m < Modes.size(); ++m) {
        Json missions = Json::array();
        for (size_t i = 0; i < Modes[m].Missions.size(); ++i) {
            const MissionData& d = Modes[m].Missions[i];
            Json out;
            out["MissionName"] = d.MissionName;
            out["MapId"] = d.MapId;
            const auto type = static_cast<int32_t>(d.MissionType);
            // A value outside the table is written as a number, which ReadType takes back
            // unchanged: 9 goes out as 9 and returns as 9.
            if (type >= 0 && static_cast<size_t>(type) < kTypeNames.size()) {
                out["MissionType"] = kTypeNames[static_cast<size_t>(type)];
            } else {
                out["MissionType"] = type;
            }
            out["StarsRequired"] = d.StarsRequired;
            out["MissionBrief"] = d.MissionBrief;
            out["ObjectiveBarText"] = d.ObjectiveBarText;
            if (!d.MiniBrief.empty()) {
                out["MiniBrief"] = d.MiniBrief;
            }
            out["TimesForStarRewards"] = d.TimesForStarRewards;
            out["BlacklistedTrafficPrefabIds"] = d.BlacklistedTrafficPrefabIds;
            // Spawns is a public member that could be shorter than Modes, so both indices are
            // checked before it is read. A mission without a start point gets no key, which reads
            // back as nullopt.
            if (m < Spawns.size() && i < Spawns[m].size() && Spawns[m][i]) {
                // Braced pairs that each begin with a string become a JSON object, not a nested
                // array; the mode entries below rely on the same rule.
                out["Spawn"] = {{"Position", Vec3Json(Spawns[m][i]->Position)},
                                {"Yaw", Spawns[m][i]->Yaw}};
            }
            out["TargetLocation"] = Vec3Json(d.TargetLocation);
            Json items = Json::array();
            for (const engine::Vec3& p : d.ItemSpawnLocations) {
                items.push_back(Vec3Json(p));
            }
            out["ItemSpawnLocations"] = std::move(items);
            out["ItemSpawnTemplate"] = d.ItemSpawnTemplate;
            out["AIVehicleTemplate"] = d.AIVehicleTemplate;
            out["AIVehicleColour"] = Json::array({d.AIVehicleColour.r, d.AIVehicleColour.g,
                                                  d.AIVehicleColour.b, d.AIVehicleColour.a});
            out["TargetDamage"] = d.TargetDamage;
            missions.push_back(std::move(out));
        }
        modes.push_back({{"ModeName", Modes[m].ModeName}, {"Missions", std::move(missions)}});
    }
    Json root;
    root["Modes"] = std::move(modes);
    return root.dump(2) + "\n";
}

// One mission can add several lines, because the checks are independent and none ends the pass
// early.
std::vector<std::string> MissionCatalogue::Problems() const {
    std::vector<std::string> problems;
    for (size_t m = 0; m < Modes.size(); ++m) {
        for (size_t i = 0; i < Modes[m].Missions.size(); ++i) {
            const MissionData& d = Modes[m].Missions[i];
            const std::string who = fmt::format("mode {} mission {} (\"{}\")", m, i, d.MissionName);
            auto problem = [&](std::string_view what) {
                problems.push_back(fmt::format("{}: {}", who, what));
            };
            const auto type = static_cast<int32_t>(d.MissionType);
            if (type < 0 || static_cast<size_t>(type) >= kTypeNames.size()) {
                problem(fmt::format("type {} is none of the known types", type));
            }
            if (d.MissionName.empty()) {
                problem("has no name");
            }
            const bool hasSpawn = m < Spawns.size() && i < Spawns[m].size() && Spawns[m][i];
            if (!hasSpawn) {
                problem("has no start point");
            }
            if (IsTimeRated(d.MissionType)) {
                const auto& t = d.TimesForStarRewards;
                // The size test must come first, as it guards both reads. {90, 60} passes: 60 is
                // above 0 and 90 is not below it. {60, 90} and the default {0, 0} are reported,
                // while equal limits above 0 pass.
                if (t.size() < 2 || t[1] <= 0.0f || t[0] < t[1]) {
                    problem(
                        "is rated by time but has no two star times with the 3-star "
                        "limit ([1]) above 0 and at most the 2-star limit ([0])");
                }
            }
            if (d.MissionType == MissionTypes::Collect &&
                (d.ItemSpawnLocations.empty() || d.ItemSpawnTemplate.empty())) {
                problem("collects nothing: it needs item locations and templates");
            }
            // hasSpawn is tested before the start point is dereferenced. The comparison is exact,
            // so a start even slightly off the destination is not reported.
            if (d.MissionType == MissionTypes::DriveToDestination && hasSpawn &&
                Spawns[m][i]->Position == d.TargetLocation) {
                problem("starts on its destination");
            }
            if (FollowsVehicle(d.MissionType) && d.AIVehicleTemplate.empty()) {
                problem("follows a vehicle but names no vehicle template");
            }
            if (d.MissionType == MissionTypes::FollowDestroy && d.TargetDamage <= 0.0f) {
                problem("is a chase to destroy without a target damage above 0");
            }
        }
    }
    return problems;
}

}  // namespace openmoto
