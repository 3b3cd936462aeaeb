/*
 * Looks the label up once on waking, then rewrites it from the system clock on each update,
 * skipping frames without a label or a local time.
 */
#include "game/camera/DisplayCameraTimeInfo.h"

#include "engine/core/Node.h"
#include "engine/ui/Label.h"

#include <array>

namespace openmoto {

std::string DisplayCameraTimeInfo::Format(const std::tm& local) {
    std::array<char, 32> text{};
    // "31/12/2024", the newline and "23:59:59" take 19 characters plus the terminator.
    const size_t length = std::strftime(text.data(), text.size(), "%d/%m/%Y\n%H:%M:%S", &local);
    return std::string(text.data(), length);
}

void DisplayCameraTimeInfo::Awake() {
    mLabel = GetComponent<engine::ui::Label>();
}

void DisplayCameraTimeInfo::Update() {
    engine::ui::Label* label = mLabel.Get();
    if (label == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return;
    }
    label->SetText(Format(local));
}

}  // namespace openmoto
