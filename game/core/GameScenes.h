#pragma once

namespace engine {
class SceneLibrary;
}

namespace openmoto {

/// Registers the game's scenes: "Start", the front scene (the agreement and play-time
/// notice for three seconds while "Game" loads behind it), and "Game", the game scene
/// with every manager. Both expect the scene's GameContext service to be set.
void RegisterGameScenes(engine::SceneLibrary& library);

}  // namespace openmoto
