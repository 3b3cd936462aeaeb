/*
 * Keeps scene builders by name, and passes the progress a builder reports on to an async
 * operation, if there is one.
 */
#include "engine/core/SceneLibrary.h"

#include "engine/core/AsyncOperation.h"

#include <algorithm>

namespace engine {

void SceneBuild::SetProgress(float progress) {
    mProgress = std::clamp(progress, 0.0f, 1.0f);
    // Without an operation only the clamped value is stored; with one, 0.5 is reported as 0.45.
    if (mOperation != nullptr) {
        // The last tenth is the activation, which happens after the builder is done.
        mOperation->SetProgress(0.9f * mProgress);
    }
}

void SceneLibrary::Register(std::string name, SceneBuilder builder) {
    // A name registered again replaces its earlier builder.
    mBuilders[std::move(name)] = std::move(builder);
}

bool SceneLibrary::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

const SceneBuilder* SceneLibrary::Find(std::string_view name) const {
    auto it = mBuilders.find(name);
    return it == mBuilders.end() ? nullptr : &it->second;
}

std::vector<std::string> SceneLibrary::GetNames() const {
    std::vector<std::string> names;
    names.reserve(mBuilders.size());
    for (const auto& [name, builder] : mBuilders) {
        names.push_back(name);
    }
    return names;
}

}  // namespace engine
