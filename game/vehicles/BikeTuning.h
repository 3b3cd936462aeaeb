#pragma once

#include "game/vehicles/BikeRecords.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace openmoto {

/// The physics body a bike rides on.
struct BikeBody {
    /// kg: bike and rider. The wheels' mass is their spin inertia only and adds nothing here.
    float Mass = 1000.0f;
};

/// The numbers of a bike's tuning as stored in content/vehicles/bike.json: the BikeSetting
/// values, the wheel setting and the body. Node references and ground surfaces are scene data
/// and are not read here.
struct BikeTuning {
    BikeSetting Bike;
    WheelSetting Wheel;
    BikeBody Body;
    /// Tyre grip factor by ground tag ("Grass": 0.6), 0..2; a ground not listed grips fully.
    std::map<std::string, float, std::less<>> SurfaceGrip;

    /// Parses the tuning's JSON text. Each missing value keeps its default; each invalid one
    /// is logged and keeps its default, the others are kept. Text that is not a JSON object
    /// is logged and gives the defaults.
    static BikeTuning FromJson(std::string_view jsonText, std::string_view source = "bike tuning");
    /// Reads a tuning file; a missing or unreadable file is logged and gives the defaults.
    static BikeTuning Load(const std::filesystem::path& file);

    /// Copies the numbers into a bike's settings; its nodes and surfaces stay as they are.
    void ApplyTo(BikeSetting& setting, WheelSetting& wheel) const;
};

}  // namespace openmoto
