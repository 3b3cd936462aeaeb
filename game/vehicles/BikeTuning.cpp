/*
 * Turns JSON text into a BikeTuning and copies the result into a bike's settings. Load reads a
 * file and hands its text to FromJson, which starts from the defaults and overwrites a value only
 * after that value has passed its check, so one bad entry does not spoil the rest. Tables of
 * member pointers name the plain float fields with their ranges; gears, centre of mass, gearbox
 * mode and surface grip have checks of their own. A last step compares two values that are valid
 * singly but must also fit together. ApplyTo then writes the bike and wheel values over existing
 * settings.
 */
#include "game/vehicles/BikeTuning.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using nlohmann::json;

// The member pointer lets one loop reach any float of BikeSetting, whichever instance it is
// applied to.
struct FloatField {
    const char* name;
    float BikeSetting::*member;
    float min;
    float max;
};

// Ranges keep out values that break the arithmetic (divisions, a gearbox that never
// shifts); inside them any tuning is the designer's business.
constexpr float kHuge = 1e7f;
// FromJson and ApplyTo both walk this table, so a float listed here is read and copied alike,
// while one left out is neither read nor applied. Both ends of a range are allowed.
const FloatField kBikeFields[] = {
    {"MaxWheelie", &BikeSetting::MaxWheelie, 0.0f, 90.0f},
    {"SpeedWheelie", &BikeSetting::SpeedWheelie, 0.0f, kHuge},
    {"SlipBrake", &BikeSetting::SlipBrake, 0.01f, kHuge},
    {"Springs", &BikeSetting::Springs, 0.0f, kHuge},
    {"Dampers", &BikeSetting::Dampers, 0.0f, kHuge},
    {"BikePower", &BikeSetting::BikePower, 0.0f, kHuge},
    {"ShiftPower", &BikeSetting::ShiftPower, 0.0f, kHuge},
    {"BrakePower", &BikeSetting::BrakePower, 0.0f, kHuge},
    {"MaxSteerAngle", &BikeSetting::MaxSteerAngle, 1.0f, 89.0f},
    {"MaxTurn", &BikeSetting::MaxTurn, 0.0f, 100.0f},
    {"ShiftDownRPM", &BikeSetting::ShiftDownRPM, 0.0f, 5500.0f},
    {"ShiftUpRPM", &BikeSetting::ShiftUpRPM, 0.0f, 5500.0f},
    {"IdleRPM", &BikeSetting::IdleRPM, 0.0f, 5500.0f},
    {"Stiffness", &BikeSetting::Stiffness, 0.0f, 100.0f},
    {"LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed, 0.0f, 1000.0f},
    {"LimitForwardSpeed", &BikeSetting::LimitForwardSpeed, 0.0f, 1000.0f},
};

struct WheelField {
    const char* name;
    float WheelSetting::*member;
    float min;
    float max;
};

// Used for reading only; ApplyTo copies the wheel setting whole. The minimum above zero keeps a
// radius or weight of 0 out.
const WheelField kWheelFields[] = {
    {"Radius", &WheelSetting::Radius, 0.01f, 10.0f},
    {"Weight", &WheelSetting::Weight, 0.01f, kHuge},
    {"Distance", &WheelSetting::Distance, 0.0f, 10.0f},
};

/// The number at `key`, when it is one within [min, max]; logs anything else that is there.
bool ReadFloat(const json& object, const char* section, const char* key, float min, float max,
               std::string_view source, float& out) {
    // On entry `out` must already hold the fallback, because the error message prints it as the
    // value in use. It is untouched whenever the result is false, and a missing key is not logged.
    const auto it = object.find(key);
    if (it == object.end()) {
        return false;
    }
    if (it->is_number()) {
        // The range is tested in double, before narrowing, so a number too large for a float is
        // refused instead of being converted.
        const double value = it->get<double>();
        if (std::isfinite(value) && value >= min && value <= max) {
            out = static_cast<float>(value);
            return true;
        }
    }
    engine::log::Error("{}: {}.{} must be a number from {} to {}; using {}", source, section, key,
                       min, max, out);
    return false;
}

/// Reverse first (negative), then at least one forward ratio (positive).
bool ReadGears(const json& object, std::string_view source, std::vector<float>& out) {
    const auto it = object.find("Gears");
    if (it == object.end()) {
        return false;
    }
    // Ratios are gathered in a local list, so a bad entry halfway through leaves the caller's
    // gears whole.
    std::vector<float> gears;
    bool valid = it->is_array() && it->size() >= 2;
    if (valid) {
        for (const json& entry : *it) {
            if (!entry.is_number() || !std::isfinite(entry.get<double>())) {
                valid = false;
                break;
            }
            gears.push_back(entry.get<float>());
        }
    }
    // [-10, 9, 6] passes; [9, 6] fails on its first entry and [-10, 9, 0] on its last. Entry 0 can
    // be read here because a valid list has at least two entries.
    if (valid) {
        valid = gears[0] < 0.0f;
        for (size_t i = 1; i < gears.size() && valid; ++i) {
            valid = gears[i] > 0.0f;
        }
    }
    if (!valid) {
        engine::log::Error(
            "{}: bike.Gears must list a negative reverse ratio and then positive forward "
            "ratios; using the default gears",
            source);
        return false;
    }
    out = std::move(gears);
    return true;
}

// All three components must be finite numbers; otherwise the whole vector keeps its old value,
// never a mix of old and new.
void ReadShiftCenter(const json& object, std::string_view source, engine::Vec3& out) {
    const auto it = object.find("ShiftCenter");
    if (it == object.end()) {
        return;
    }
    if (it->is_array() && it->size() == 3 && std::all_of(it->begin(), it->end(), [](const json& v) {
            return v.is_number() && std::isfinite(v.get<double>());
        })) {
        out = engine::Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        return;
    }
    engine::log::Error("{}: bike.ShiftCenter must be [x, y, z] in metres; using the default",
                       source);
}

}  // namespace

BikeTuning BikeTuning::FromJson(std::string_view jsonText, std::string_view source) {
    BikeTuning tuning;
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is caught by the next check.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        engine::log::Error("{} is not a JSON object; using the default bike tuning", source);
        return tuning;
    }
    if (const auto bike = root.find("bike"); bike != root.end()) {
        if (bike->is_object()) {
            for (const FloatField& field : kBikeFields) {
                ReadFloat(*bike, "bike", field.name, field.min, field.max, source,
                          tuning.Bike.*field.member);
            }
            // The result can be ignored, since a refused list leaves the default gears in place.
            ReadGears(*bike, source, tuning.Bike.Gears);
            ReadShiftCenter(*bike, source, tuning.Bike.ShiftCenter);
            if (const auto automatic = bike->find("AutomaticGear"); automatic != bike->end()) {
                if (automatic->is_boolean()) {
                    tuning.Bike.AutomaticGear = automatic->get<bool>();
                } else {
                    engine::log::Error("{}: bike.AutomaticGear must be true or false; using {}",
                                       source, tuning.Bike.AutomaticGear);
                }
            }
        } else {
            engine::log::Error("{}: \"bike\" must be an object; using the default bike values",
                               source);
        }
    }
    if (const auto wheel = root.find("wheel"); wheel != root.end()) {
        if (wheel->is_object()) {
            for (const WheelField& field : kWheelFields) {
                ReadFloat(*wheel, "wheel", field.name, field.min, field.max, source,
                          tuning.Wheel.*field.member);
            }
        } else {
            engine::log::Error("{}: \"wheel\" must be an object; using the default wheel values",
                               source);
        }
    }
    if (const auto body = root.find("body"); body != root.end()) {
        if (body->is_object()) {
            ReadFloat(*body, "body", "Mass", 1.0f, kHuge, source, tuning.Body.Mass);
        } else {
            engine::log::Error("{}: \"body\" must be an object; using the default body", source);
        }
    }
    if (const auto grip = root.find("surfaceGrip"); grip != root.end()) {
        if (grip->is_object()) {
            for (const auto& [tag, value] : grip->items()) {
                // A fresh 1.0 for each tag is the full grip that the error message reports. A
                // refused tag gets no entry in the map: "Grass": 0.6 is stored, "Ice": 3 is logged
                // and left out.
                float factor = 1.0f;
                if (ReadFloat(*grip, "surfaceGrip", tag.c_str(), 0.0f, 2.0f, source, factor)) {
                    tuning.SurfaceGrip[tag] = factor;
                }
            }
        } else {
            engine::log::Error(
                "{}: \"surfaceGrip\" must map ground tags to factors; using full "
                "grip everywhere",
                source);
        }
    }
    // This has to follow the reading of the bike section, as either value may come from the file
    // or be a default. With ShiftUpRPM 600 and no IdleRPM in the file, 600 <= 700 holds, so both
    // return to 4000 and 700.
    if (tuning.Bike.ShiftUpRPM <= tuning.Bike.IdleRPM) {
        // The engine sound divides by the span between the two.
        engine::log::Error(
            "{}: bike.ShiftUpRPM must be above bike.IdleRPM; using the defaults "
            "for both",
            source);
        // Both are reset together because the default pair is known to be in order, while one
        // default beside one file value might not be.
        const BikeSetting defaults;
        tuning.Bike.ShiftUpRPM = defaults.ShiftUpRPM;
        tuning.Bike.IdleRPM = defaults.IdleRPM;
    }
    return tuning;
}

BikeTuning BikeTuning::Load(const std::filesystem::path& file) {
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::log::Error("Could not read bike tuning {}; using the defaults", file.string());
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FromJson(text.str(), file.string());
}

// Overwrites every listed float, including those the file did not mention, which then carry the
// defaults. Body and SurfaceGrip have no place in either target and stay with the tuning for the
// caller to use.
void BikeTuning::ApplyTo(BikeSetting& setting, WheelSetting& wheel) const {
    for (const FloatField& field : kBikeFields) {
        setting.*field.member = Bike.*field.member;
    }
    setting.ShiftCenter = Bike.ShiftCenter;
    setting.AutomaticGear = Bike.AutomaticGear;
    setting.Gears = Bike.Gears;
    wheel = Wheel;
}

}  // namespace openmoto
