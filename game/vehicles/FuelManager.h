#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Widget;
}

namespace openmoto {

/// The fuel tank, measured in miles of driving: the distance driven burns it, the bar of the
/// in-game screen shows what is left, and an empty tank while riding pauses the game on the
/// out-of-fuel screen with the tank filled again behind it.
class FuelManager : public engine::Copyable<FuelManager> {
public:
    /// The first manager stays; a later one removes its own node.
    static FuelManager* Instance;

    /// The bar's right edge lies this many units inside the fraction of fuel left.
    static constexpr float kBarEndOffset = -5.0f;

    float MaxFuelFreeplay = 2.5f;  ///< miles
    float MaxFuelMissions = 4.0f;  ///< miles
    /// The bar's foreground; its right edge is anchored to its parent at the fraction left.
    engine::Ref<engine::ui::Widget> FuelbarForeground;
    /// Miles of fuel left.
    float RemainingFuel = 0.0f;

    float GetMaxFuel() const;
    void SetFuel(float Value);
    /// Burns fuel; an empty tank while the in-game screen shows opens the out-of-fuel screen.
    void DrainFuel(float DrainAmount);
    void ResetFuel();
    /// Tops the tank up to half when it holds less.
    void SetMinFuel();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace openmoto
