#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

namespace engine {
class Node;
}

namespace openmoto {

/// The "more games" panel the main menu's button opens: a dimmed screen with a small card,
/// closed by a tap anywhere. It names no other product and opens no address.
class MoreGamesPanel : public engine::Copyable<MoreGamesPanel>, public engine::ui::PointerHandler {
public:
    bool OnClick() override;
};

/// Builds the panel (hidden) on a root of its own above the screens, under `parent`, and
/// returns the node to show.
engine::Node* BuildMoreGamesPanel(engine::Node& parent);

}  // namespace openmoto
