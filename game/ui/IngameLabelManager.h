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

    /// Until the vehicles can be asked, these answer for the active vehicle: its speed in
    /// metres per second (none: no controller, nothing happens) and its siren type 0..3.
    std::function<std::optional<float>()> ActiveVehicleSpeedQuery;
    std::function<int()> ActiveSirenTypeQuery;

    /// Sets a label's text: `forceLabel` when not empty, otherwise its own text.
    void UpdateLabel(LabelType label, const std::string& forceLabel);

    /// The name shown for a siren type 0..3 ("无" for anything else).
    static const char* SirenTypeName(int sirenType);
    /// The speed label's own text for a speed in metres per second.
    static std::string SpeedText(float metresPerSecond);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace openmoto
