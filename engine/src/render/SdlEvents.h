#pragma once

#include "engine/input/PlatformEvents.h"

#include <SDL.h>

#include <vector>

namespace engine::render {

/// Translates one SDL event. `scaleX`/`scaleY` turn window points into drawable pixels;
/// `drawableWidth`/`drawableHeight` scale the normalised touch positions. Mouse events that
/// SDL made up from touches are dropped (the touches themselves arrive), and so are events
/// the engine has no use for. The left mouse button also gives a pointer event.
std::vector<input::PlatformEvent> TranslateSdlEvent(const SDL_Event& event, float scaleX,
                                                    float scaleY, int drawableWidth,
                                                    int drawableHeight);

}  // namespace engine::render
