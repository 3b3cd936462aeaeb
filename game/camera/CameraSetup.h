#pragma once

namespace engine {
class Node;
}

namespace openmoto {

class CameraManager;

/// Makes the game scene's main camera under `root`: the camera tagged "MainCamera" with its
/// CameraManager and its water detector (a small trigger that meets only the water), the
/// skybox node it carries along, and the underwater tint laid over the 3D view under
/// `uiRoot` (none without one). Call while the nodes are still asleep (in a
/// scene build), so the manager wakes with its references in place.
CameraManager* BuildMainCamera(engine::Node& root, engine::Node* uiRoot);

}  // namespace openmoto
