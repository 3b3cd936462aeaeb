#include "game/input/AccelerometerManager.h"

namespace openmoto {

AccelerometerManager* AccelerometerManager::Instance = nullptr;

AccelerometerManager::~AccelerometerManager() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void AccelerometerManager::Awake() {
    Instance = this;
}
void AccelerometerManager::Update() {}
void AccelerometerManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}
engine::Vec3 AccelerometerManager::GetAngle(bool /*DoInstant*/) {
    return mRawSmoothedAngle;
}
void AccelerometerManager::SetCalibrationAngle() {}

}  // namespace openmoto
