/*
 * Turns device tilt into steering. During tilt-controlled play each frame's acceleration is
 * smoothed, passed through the calibration matrix, and its x part stored as the
 * Horizontal_TouchInput axis, which the input manager prefers over other horizontal input when
 * nonzero. Smoothing and calibration share one stored reading, so calibrating also moves the point
 * the next smoothing step starts from.
 */
#include "game/input/AccelerometerManager.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputService.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/ui/ScreenManager.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

namespace openmoto {

AccelerometerManager* AccelerometerManager::Instance = nullptr;

AccelerometerManager::~AccelerometerManager() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void AccelerometerManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void AccelerometerManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void AccelerometerManager::Update() {
    const GameManager* game = GameManager::Instance;
    const ScreenManager* screens = ScreenManager::Instance;
    InputManager* input = InputManager::Instance;
    if (game == nullptr || screens == nullptr || input == nullptr) {
        return;
    }
    if (game->SelectedControlMethod != ControlMethods::Tilt || !screens->IsIngame() ||
        input->IsControllerActive()) {
        return;
    }
    input->SetAxis("Horizontal_TouchInput", GetAngle(false).x);
}

engine::Vec3 AccelerometerManager::GetAngle(bool DoInstant) {
    const auto* input = GetScene().GetService<engine::input::InputService>();
    const engine::Vec3 device = input != nullptr ? input->GetAcceleration() : engine::Vec3(0.0f);
    // Share of the gap closed this frame: at a rate of 20 and a 1/60 s frame about 0.33. From 0.05
    // s up it caps at 1, so a long frame cannot overshoot.
    const float t = DoInstant ? 1.0f : std::min(1.0f, LerpSpeed * GetTime().GetUnscaledDeltaTime());
    engine::Vec3 s = engine::math::Lerp(mRawSmoothedAngle, device, t);
    // Face down the sideways reading folds over; push it out of the steering range so that a
    // phone held upside down does not steer as if level.
    if (s.z > 0.0f) {
        s.y = s.y >= 0.0f ? 2.0f * s.y + 1.0f : -1.0f;
    }
    mRawSmoothedAngle = s;
    return engine::Vec3(CalibrationMatrix * glm::vec4(s, 0.0f));
}

void AccelerometerManager::SetCalibrationAngle() {
    // Called for its side effect: the stored reading jumps to the current pose before the rotation
    // is derived from it.
    GetAngle(true);
    const engine::Quat q =
        engine::math::FromToRotation(engine::Vec3(0.0f, 0.0f, -1.0f), mRawSmoothedAngle);
    // q turns (0, 0, -1) onto the held pose, so its inverse brings that pose back to (0, 0, -1),
    // where x is 0.
    CalibrationMatrix = glm::inverse(engine::math::ToMatrix(q));
}

}  // namespace openmoto
