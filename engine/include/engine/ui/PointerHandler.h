#pragma once

#include "engine/math/Types.h"

namespace engine::ui {

/// Implemented by components that react to the pointer (mouse or finger) on a widget.
///
/// The toolkit finds the topmost raycast-target widget under the pointer and offers each
/// event to the handlers on that widget's node; when none of them returns true, the event
/// goes on to the node's parent, and so on up to the root. So a button inside a scroll view
/// takes clicks while drags on it reach the scroll view. Drag events after a drag start go
/// to the node that took the start.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    /// The pointer went down on the widget (true) or came up again after that (false).
    virtual bool OnPress(bool /*pressed*/) { return false; }
    /// Down and up on the same widget without a drag in between.
    virtual bool OnClick() { return false; }
    /// A second click on the same widget soon after the first (sent after its OnClick).
    virtual bool OnDoubleClick() { return false; }
    /// The pointer moved far enough while down to count as a drag.
    virtual bool OnDragStart() { return false; }
    /// Movement since the last drag event, in interface units (y up).
    virtual bool OnDrag(const Vec2& /*delta*/) { return false; }
    virtual bool OnDragEnd() { return false; }
};

}  // namespace engine::ui
