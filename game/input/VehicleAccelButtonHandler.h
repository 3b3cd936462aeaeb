#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

#include <string_view>

namespace openmoto {

/// One on-screen driving button (pedal, turn or lean): writes its touch axis while pressed
/// and 0 on release.
class VehicleAccelButtonHandler : public engine::Copyable<VehicleAccelButtonHandler>,
                                  public engine::ui::PointerHandler {
public:
    enum class Type : int {
        Accelerator = 0,
        Break = 1,
        LeftTurn = 2,
        RightTurn = 3,
        LeanForward = 4,
        LeanBackward = 5,
    };

    VehicleAccelButtonHandler() = default;
    explicit VehicleAccelButtonHandler(Type buttonType) : ButtonType(buttonType) {}
    VehicleAccelButtonHandler(const VehicleAccelButtonHandler& other) = default;

    Type ButtonType = Type::Accelerator;

    /// The axis this button writes and the value it writes while held.
    static std::string_view AxisOf(Type buttonType);
    static float PressedValueOf(Type buttonType);

    bool OnPress(bool pressed) override;
};

}  // namespace openmoto
