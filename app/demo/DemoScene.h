#pragma once

namespace engine {
class SceneLibrary;
}

namespace openmoto::demo {

/// Registers "Demo": a small lit street with shadows, fog, sky, a skid mark, smoke and an
/// interface layer (a marked-up Chinese label, an animated button, a fuel bar and a
/// centring page panel). Shown by `openmoto --demo`.
void RegisterDemoScene(engine::SceneLibrary& library);

}  // namespace openmoto::demo
