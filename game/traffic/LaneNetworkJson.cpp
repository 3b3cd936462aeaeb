/*
 * Converts a lane network between its plain description and JSON text, in both directions. Reading
 * checks the header fields first, then goes down road by road and lane by lane through helpers
 * that record where a fault lies and return false, and the first false ends the whole read. Joints
 * are compared with the list of roads only after the last road is in. Writing produces the same
 * keys, list lengths and component orders that the reader insists on, so a change to one side
 * needs the same change on the other.
 */
#include "game/traffic/LaneNetworkJson.h"

#include "engine/log/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace openmoto::lane_json {
namespace {

using Json = nlohmann::ordered_json;
using engine::Vec3;

Json Vector(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// The order x, y, z, w has to match the one ReadLane hands to MakeQuat.
Json Rotation(const engine::Quat& q) {
    return Json::array({q.x, q.y, q.z, q.w});
}

/// Reads the document; the first fault found ends it with a message naming where it is.
class Reader {
public:
    // Works from the outside in and tests a value's type before taking it, because the library's
    // typed getters throw on a wrong type. After a nullopt, Error holds the message. Error is not
    // cleared here, so a Reader serves one document.
    std::optional<LaneNetworkDescription> Read(std::string_view text) {
        // The last argument turns exceptions off: a syntax error comes back as a discarded value
        // instead.
        const Json root = Json::parse(text, nullptr, false);
        if (root.is_discarded()) {
            return Fail("", "not valid JSON");
        }
        if (!root.is_object()) {
            return Fail("", "not a JSON object");
        }
        const auto format = root.find("format");
        // The order of the tests matters: the iterator must be valid before it is followed, and
        // the value must be a string before get_ref, which would throw otherwise.
        if (format == root.end() || !format->is_string() ||
            format->get_ref<const std::string&>() != kFormatName) {
            return Fail("format", fmt::format("not a lane network (expected \"{}\")", kFormatName));
        }
        const auto version = root.find("version");
        if (version == root.end() || !version->is_number_integer()) {
            return Fail("version", "missing or not a whole number");
        }
        // Only an exact match passes, so with kFormatVersion at 1 both 0 and 2 are refused.
        if (version->get<long long>() != kFormatVersion) {
            return Fail("version", fmt::format("{} is not a version this game reads ({})",
                                               version->get<long long>(), kFormatVersion));
        }
        LaneNetworkDescription network;
        if (!Number(root, "mapSize", "mapSize", network.MapSize)) {
            return std::nullopt;
        }
        const auto roads = root.find("roads");
        if (roads == root.end() || !roads->is_array()) {
            return Fail("roads", "missing or not a list");
        }
        for (size_t r = 0; r < roads->size(); ++r) {
            LaneNetworkDescription::RoadDesc road;
            // The place is built up on the way down: "roads[3]" here, ".lanes[0]" in ReadRoad,
            // ".points" in ReadLane and "[2]" in Tuples give "roads[3].lanes[0].points[2]" in the
            // message.
            if (!ReadRoad((*roads)[r], fmt::format("roads[{}]", r), road)) {
                return std::nullopt;
            }
            network.Roads.push_back(std::move(road));
        }
        // Joints are checked once every road is known.
        for (size_t r = 0; r < network.Roads.size(); ++r) {
            const auto& lanes = network.Roads[r].Lanes;
            for (size_t l = 0; l < lanes.size(); ++l) {
                for (size_t j = 0; j < lanes[l].JointLanes.size(); ++j) {
                    const JointLaneData& joint = lanes[l].JointLanes[j];
                    // The signs are tested before the casts, since -1 as size_t would be a huge
                    // index, and the road is tested before its lanes are looked up. With two
                    // roads, the first of three lanes, joint [0, 2] passes while [0, 3] and [2, 0]
                    // fail.
                    const bool exists =
                        joint.RoadID >= 0 &&
                        static_cast<size_t>(joint.RoadID) < network.Roads.size() &&
                        joint.LaneID >= 0 &&
                        static_cast<size_t>(joint.LaneID) <
                            network.Roads[static_cast<size_t>(joint.RoadID)].Lanes.size();
                    if (!exists) {
                        return Fail(fmt::format("roads[{}].lanes[{}].joints[{}]", r, l, j),
                                    fmt::format("names road {} lane {}, which is not in the file",
                                                joint.RoadID, joint.LaneID));
                    }
                }
            }
        }
        return network;
    }

    // Message of the fault that ended the read, set through Fail and empty as long as nothing has
    // failed.
    std::string Error;

private:
    // Returns nullopt so that Read can record a fault and leave in one statement; the bool helpers
    // ignore the result and return false themselves. An empty place leaves the bare message, as
    // for text that is not JSON.
    std::nullopt_t Fail(const std::string& where, const std::string& what) {
        Error = where.empty() ? what : where + ": " + what;
        return std::nullopt;
    }

    // `key` is the name inside this object, `where` the full path for the message. `out` is
    // written only on success.
    bool Number(const Json& object, const char* key, const std::string& where, float& out) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_number()) {
            Fail(where, "missing or not a number");
            return false;
        }
        return Finite(*it, where, out);
    }

    // Shared by Number and Tuples; list elements arrive here with their type untested, hence the
    // check.
    bool Finite(const Json& value, const std::string& where, float& out) {
        if (!value.is_number()) {
            Fail(where, "not a number");
            return false;
        }
        const double number = value.get<double>();
        // Tested as a double, before narrowing, because converting a value beyond a float's range
        // is undefined. The limit of 1e30 lies well under the largest float, about 3.4e38, so the
        // cast below stays in range.
        if (!std::isfinite(number) || std::abs(number) > 1e30) {
            Fail(where, "not a finite number");
            return false;
        }
        out = static_cast<float>(number);
        return true;
    }

    bool Integer(const Json& object, const char* key, const std::string& where, int& out) {
        const auto it = object.find(key);
        // A number written with a fraction, such as 3.0, is parsed as floating point and is
        // refused here.
        if (it == object.end() || !it->is_number_integer()) {
            Fail(where, "missing or not a whole number");
            return false;
        }
        const long long value = it->get<long long>();
        // Compared as long long so that nothing is cut off first; one billion still fits a 32-bit
        // int, whose largest value is 2147483647.
        if (value < -1000000000LL || value > 1000000000LL) {
            Fail(where, "out of range");
            return false;
        }
        out = static_cast<int>(value);
        return true;
    }

    bool Flag(const Json& object, const char* key, const std::string& where, bool& out) {
        const auto it = object.find(key);
        // Numbers are not taken as flags: 0 and 1 are refused.
        if (it == object.end() || !it->is_boolean()) {
            Fail(where, "missing or not true/false");
            return false;
        }
        out = it->get<bool>();
        return true;
    }

    /// A list of `count` lists of `width` numbers.
    template <class Store>
    bool Tuples(const Json& object, const char* key, const std::string& where, size_t count,
                size_t width, Store store) {
        // The length must be exactly `count`, neither shorter nor longer, so the callers' fixed
        // arrays are filled completely on success and never overrun.
        const auto it = object.find(key);
        if (it == object.end() || !it->is_array() || it->size() != count) {
            Fail(where, fmt::format("missing or not a list of {}", count));
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const Json& tuple = (*it)[i];
            const std::string at = fmt::format("{}[{}]", where, i);
            if (!tuple.is_array() || tuple.size() != width) {
                Fail(at, fmt::format("not a list of {} numbers", width));
                return false;
            }
            // Room for four numbers, so `width` must not exceed 4; the callers pass 3 for points
            // and 4 for rotations.
            float values[4] = {};
            for (size_t c = 0; c < width; ++c) {
                if (!Finite(tuple[c], at, values[c])) {
                    return false;
                }
            }
            // Called once per tuple, after all its numbers have passed. The pointer is good only
            // during the call, so `store` has to copy. Earlier tuples are already stored when a
            // later one fails.
            store(i, values);
        }
        return true;
    }

    // Fills `road` as it goes, so after a false it may be half filled; Read then gives up without
    // adding it to the network.
    bool ReadRoad(const Json& json, const std::string& where,
                  LaneNetworkDescription::RoadDesc& road) {
        if (!json.is_object()) {
            Fail(where, "not an object");
            return false;
        }
        const auto name = json.find("name");
        if (name == json.end() || !name->is_string()) {
            Fail(where + ".name", "missing or not text");
            return false;
        }
        road.Name = name->get<std::string>();
        if (!Integer(json, "intersection", where + ".intersection", road.IntersectionID)) {
            return false;
        }
        // -1 is a valid value here, marking an ordinary road, so the lower limit is not 0.
        if (road.IntersectionID < -1) {
            Fail(where + ".intersection", "below -1");
            return false;
        }
        const auto lanes = json.find("lanes");
        if (lanes == json.end() || !lanes->is_array()) {
            Fail(where + ".lanes", "missing or not a list");
            return false;
        }
        for (size_t l = 0; l < lanes->size(); ++l) {
            LaneNetworkDescription::LaneDesc lane;
            if (!ReadLane((*lanes)[l], fmt::format("{}.lanes[{}]", where, l), lane)) {
                return false;
            }
            road.Lanes.push_back(std::move(lane));
        }
        return true;
    }

    bool ReadLane(const Json& json, const std::string& where,
                  LaneNetworkDescription::LaneDesc& lane) {
        if (!json.is_object()) {
            Fail(where, "not an object");
            return false;
        }
        // The chain stops at the first helper that fails, which keeps a later fault from
        // overwriting the message in Error. All four points are required whatever the
        // control-point count is.
        const bool ok =
            Tuples(json, "points", where + ".points", 4, 3,
                   [&](size_t i, const float* v) { lane.Points[i] = Vec3(v[0], v[1], v[2]); }) &&
            Integer(json, "controlPoints", where + ".controlPoints", lane.ControlPointCount) &&
            Tuples(json, "directions", where + ".directions", 6, 4,
                   [&](size_t i, const float* v) {
                       lane.CachedDir[i] = engine::MakeQuat(v[0], v[1], v[2], v[3]);
                   }) &&
            Number(json, "length", where + ".length", lane.CachedLength) &&
            Flag(json, "waitForClearIntersection", where + ".waitForClearIntersection",
                 lane.WaitForClearIntersection) &&
            Flag(json, "dontWaitForThisLane", where + ".dontWaitForThisLane",
                 lane.DontWaitForThisLane);
        if (!ok) {
            return false;
        }
        // Two is the limit because Points has two places between the start and the end.
        if (lane.ControlPointCount < 0 || lane.ControlPointCount > 2) {
            Fail(where + ".controlPoints", "must be 0, 1 or 2");
            return false;
        }
        const auto joints = json.find("joints");
        if (joints == json.end() || !joints->is_array()) {
            Fail(where + ".joints", "missing or not a list");
            return false;
        }
        for (size_t j = 0; j < joints->size(); ++j) {
            const Json& joint = (*joints)[j];
            // The size is tested before the elements, because indexing a constant JSON array past
            // its end is undefined.
            if (!joint.is_array() || joint.size() != 2 || !joint[0].is_number_integer() ||
                !joint[1].is_number_integer()) {
                Fail(fmt::format("{}.joints[{}]", where, j), "not a [road, lane] pair");
                return false;
            }
            const long long road = joint[0].get<long long>();
            const long long laneId = joint[1].get<long long>();
            // Range only, checked before the casts to int. Whether the lane exists cannot be told
            // yet, since a joint may name a road further down the file; Read settles that at the
            // end.
            if (road < 0 || laneId < 0 || road > 1000000000LL || laneId > 1000000000LL) {
                Fail(fmt::format("{}.joints[{}]", where, j), "out of range");
                return false;
            }
            lane.JointLanes.emplace_back(static_cast<int>(road), static_cast<int>(laneId));
        }
        return true;
    }
};

}  // namespace

// Builds the tree from the inside out, moving each finished list into its parent so that the large
// number lists are not copied.
std::string Write(const LaneNetworkDescription& network) {
    Json roads = Json::array();
    for (const auto& road : network.Roads) {
        Json lanes = Json::array();
        for (const auto& lane : road.Lanes) {
            Json points = Json::array();
            for (const Vec3& point : lane.Points) {
                points.push_back(Vector(point));
            }
            Json directions = Json::array();
            for (const engine::Quat& direction : lane.CachedDir) {
                directions.push_back(Rotation(direction));
            }
            Json joints = Json::array();
            for (const JointLaneData& joint : lane.JointLanes) {
                // A pair of plain numbers: a joint to lane 1 of road 4 becomes [4, 1], the form
                // ReadLane expects.
                joints.push_back(Json::array({joint.RoadID, joint.LaneID}));
            }
            // A braced list of pairs that each begin with a string becomes a JSON object. The keys
            // stay in this order in the text because Json is the ordered variant.
            lanes.push_back(Json{{"points", std::move(points)},
                                 {"controlPoints", lane.ControlPointCount},
                                 {"directions", std::move(directions)},
                                 {"length", lane.CachedLength},
                                 {"waitForClearIntersection", lane.WaitForClearIntersection},
                                 {"dontWaitForThisLane", lane.DontWaitForThisLane},
                                 {"joints", std::move(joints)}});
        }
        roads.push_back(Json{{"name", road.Name},
                             {"intersection", road.IntersectionID},
                             {"lanes", std::move(lanes)}});
    }
    const Json root{{"format", kFormatName},
                    {"version", kFormatVersion},
                    {"mapSize", network.MapSize},
                    {"roads", std::move(roads)}};
    // Road names come from our own builder, but a replacement character beats an exception.
    // Compact: the city's network is tens of thousands of numbers.
    return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Uses a new Reader for each text, so no message from an earlier read can linger. Error is filled
// only when Network is empty, and the failure is logged once, here.
ReadResult Read(std::string_view text) {
    Reader reader;
    ReadResult result;
    result.Network = reader.Read(text);
    if (!result.Network) {
        result.Error = reader.Error;
        engine::log::Error("Lane network not read: {}", result.Error);
    }
    return result;
}

}  // namespace openmoto::lane_json
