#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Sprite.h"

#include <vector>

namespace engine {
class Node;
namespace ui {
class Sprite;
}
}  // namespace engine

namespace openmoto {

class LevelPageRef;

/// The generated mission pages of one mode and their pagination.
struct ModeStorage {
    engine::Ref<engine::Node> ModeContainer;
    std::vector<engine::Ref<LevelPageRef>> LevelPages;
    engine::Ref<engine::Node> PaginationContainer;
    std::vector<engine::Ref<engine::ui::Sprite>> PaginationDots;
    engine::Ref<engine::ui::Sprite> PaginationIndicator;

    explicit ModeStorage(engine::Node* inModeContainer) : ModeContainer(inModeContainer) {}
};

}  // namespace openmoto
