/*
 * Refreshes the speed and siren labels during a level. Update runs each frame and hands over to
 * UpdateLabel, which asks the query functions for the active vehicle's state and turns the answer
 * into text. Other code can reach the manager through Instance and force a text of its own.
 */
#include "game/ui/IngameLabelManager.h"

#include "engine/math/Mathf.h"
#include "engine/ui/Label.h"
#include "game/ui/ScreenManager.h"

namespace openmoto {

// Holds the first manager to wake; a later one leaves it alone, and only the holder clears it on
// destruction.
IngameLabelManager* IngameLabelManager::Instance = nullptr;

namespace {

// An hour has 3600 seconds and a mile 1609.344 metres: 3600 / 1609.344 is about 2.23694.
constexpr float kMilesPerHourPerMetrePerSecond = 2.23694f;

}  // namespace

void IngameLabelManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void IngameLabelManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void IngameLabelManager::Update() {
    const ScreenManager* screens = ScreenManager::Instance;
    if (screens == nullptr || !screens->IsIngame()) {
        return;
    }
    // With the default flags only the speed is refreshed here; the siren waits for an explicit
    // UpdateLabel call.
    if (!SpeedLabelManualUpdate && SpeedLabel) {
        UpdateLabel(LabelType::Speed, "");
    }
    if (!SirenLabelManualUpdate && SirenLabel) {
        UpdateLabel(LabelType::Siren, "");
    }
}

void IngameLabelManager::UpdateLabel(LabelType label, const std::string& forceLabel) {
    switch (label) {
        case LabelType::Siren: {
            engine::ui::Label* siren = SirenLabel.Get();
            if (siren == nullptr) {
                return;
            }
            if (!forceLabel.empty()) {
                siren->SetText(forceLabel);
            } else {
                // Without a query the type counts as 0, which shows the name for no siren.
                siren->SetText(SirenTypeName(ActiveSirenTypeQuery ? ActiveSirenTypeQuery() : 0));
            }
            return;
        }
        case LabelType::Speed: {
            const std::optional<VehicleSpeed> speed =
                ActiveVehicleSpeedQuery ? ActiveVehicleSpeedQuery() : std::nullopt;
            // A vehicle with neither a car nor a bike controller leaves the label alone.
            if (!speed.has_value()) {
                return;
            }
            if (engine::ui::Label* speedLabel = SpeedLabel.Get()) {
                speedLabel->SetText(forceLabel.empty() ? SpeedText(*speed) : forceLabel);
            }
            return;
        }
    }
}

const char* IngameLabelManager::SirenTypeName(int sirenType) {
    switch (sirenType) {
        case 1:
            return "鸣叫";
        case 2:
            return "呼号";
        case 3:
            return "喊叫";
        default:
            return "无";
    }
}

// 10 metres per second become 22.3694, while a value already in miles per hour passes through
// unchanged.
float IngameLabelManager::ToMilesPerHour(VehicleSpeed speed) {
    switch (speed.Unit) {
        case SpeedUnit::MetresPerSecond:
            return speed.Value * kMilesPerHourPerMetrePerSecond;
        case SpeedUnit::MilesPerHour:
            break;
    }
    return speed.Value;
}

std::string IngameLabelManager::SpeedText(VehicleSpeed speed) {
    const int shown = engine::math::RoundToInt(ToMilesPerHour(speed));
    return "[b]速度:[/b] " + std::to_string(shown) + " 公里每小时";
}

}  // namespace openmoto
