#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine::ui {
class Label;
}

namespace openmoto {

/// The two in-level indicator labels: speed and siren.
class IngameLabelManager : public engine::Copyable<IngameLabelManager> {
public:
    enum class LabelType : int32_t { Speed = 0, Siren = 1 };

    static IngameLabelManager* Instance;

    engine::Ref<engine::ui::Label> SpeedLabel;
    engine::Ref<engine::ui::Label> SirenLabel;
    /// When true the speed label is not refreshed each frame.
    bool SpeedLabelManualUpdate = false;
    /// When true the siren label is not refreshed each frame (it is refreshed when the
    /// siren changes).
    bool SirenLabelManualUpdate = true;

    /// The unit a vehicle's controller reports its speed in: the motorbike's `Speed` is
    /// already in miles per hour, the car's `CurrentSpeed` in metres per second.
    enum class SpeedUnit : int32_t { MilesPerHour = 0, MetresPerSecond = 1 };
    /// A speed as a controller reports it; the label converts it once, to miles per hour.
    struct VehicleSpeed {
        float Value = 0.0f;
        SpeedUnit Unit = SpeedUnit::MilesPerHour;
    };

    /// Until the vehicles can be asked, these answer for the active vehicle: its speed with
    /// its unit (none: neither a car nor a bike controller, the label is left alone) and its
    /// siren type 0..3.
    std::function<std::optional<VehicleSpeed>()> ActiveVehicleSpeedQuery;
    std::function<int()> ActiveSirenTypeQuery;

    /// Sets a label's text: `forceLabel` when not empty, otherwise its own text.
    void UpdateLabel(LabelType label, const std::string& forceLabel);

    /// The name shown for a siren type 0..3 ("无" for anything else).
    static const char* SirenTypeName(int sirenType);
    /// Miles per hour, converted from metres per second only when given in them.
    static float ToMilesPerHour(VehicleSpeed speed);
    /// The speed label's own text: the speed in whole miles per hour.
    static std::string SpeedText(VehicleSpeed speed);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace openmoto
