#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::testing {

/// A scene driven by a manual clock, so every frame has an exact length.
class SceneTest : public ::testing::Test {
protected:
    void Step(double seconds = 0.02) {
        clock.Advance(seconds);
        scene.RunFrame();
    }
    void Steps(int frames, double seconds = 0.02) {
        for (int i = 0; i < frames; ++i) {
            Step(seconds);
        }
    }

    // Declared before the scene: components still write to it while the scene is torn down.
    std::vector<std::string> journal;
    ManualClock clock;
    Scene scene{&clock};
};

/// Every callback appends "<name>.<Callback>" to a shared journal.
class Probe : public Copyable<Probe> {
public:
    Probe(std::vector<std::string>* journal, std::string name)
        : mJournal(journal), mName(std::move(name)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        if (onUpdate) {
            onUpdate(*this);
        }
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }

    const std::string& Name() const { return mName; }
    std::function<void(Probe&)> onUpdate;

private:
    void Note(const char* callback) { mJournal->push_back(mName + "." + callback); }

    std::vector<std::string>* mJournal;
    std::string mName;
};

}  // namespace engine::testing
