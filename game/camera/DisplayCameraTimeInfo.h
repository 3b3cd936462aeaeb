#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <ctime>
#include <string>

namespace engine::ui {
class Label;
}

namespace openmoto {

/// A camcorder-style time stamp: the local date ("dd/MM/yyyy") over the local time
/// ("HH:mm:ss"), written into the label on its node every frame.
class DisplayCameraTimeInfo : public engine::Copyable<DisplayCameraTimeInfo> {
public:
    /// The stamp's text for a local calendar time.
    static std::string Format(const std::tm& local);

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::ui::Label> mLabel;
};

}  // namespace openmoto
