#pragma once

#include "engine/core/Routine.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AsyncOperation;
class Node;
class Scene;

/// What a scene builder works on: it creates its nodes under Root() and may spread the
/// work over several frames by awaiting NextFrame between chunks.
class SceneBuild {
public:
    SceneBuild(Scene& scene, Node& root, AsyncOperation* operation = nullptr)
        : mScene(scene), mRoot(root), mOperation(operation) {}
    Scene& GetScene() const { return mScene; }
    /// A staging node; its children become roots of the scene on activation.
    Node& Root() const { return mRoot; }
    /// 0..1 of the builder's own work.
    void SetProgress(float progress);
    float GetProgress() const { return mProgress; }

private:
    Scene& mScene;
    Node& mRoot;
    AsyncOperation* mOperation;
    float mProgress = 0.0f;
};

/// Builds a scene's nodes from content data. It must not capture anything that dies
/// before the load ends: the library keeps the builder, the routine refers to it.
using SceneBuilder = std::function<Routine(SceneBuild&)>;

/// Scenes registered by name.
class SceneLibrary {
public:
    void Register(std::string name, SceneBuilder builder);
    bool Has(std::string_view name) const;
    const SceneBuilder* Find(std::string_view name) const;
    std::vector<std::string> GetNames() const;

private:
    std::map<std::string, SceneBuilder, std::less<>> mBuilders;
};

}  // namespace engine
