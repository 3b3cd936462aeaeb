/*
 * Checks that a vibration asked of JarLoader reaches the input backend as a rumble of the pad in
 * use. A recording backend stands behind the input service, and clearing the link's BridgeFactory
 * sends the request to the ControllerRumble component. The pad has to be taken into use by a
 * button press first.
 */
#include "InputWorld.h"

#include "engine/input/InputBackend.h"
#include "game/input/ControllerRumble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace openmoto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RumbleRecorder final : public engine::input::InputBackend {
public:
    void Poll(engine::input::InputService& /*service*/) override {}
    void SetTextKeyboardShown(bool /*shown*/) override {}
    bool Rumble(int controllerId, float /*low*/, float /*high*/, int milliseconds) override {
        // The strengths are dropped, so just the pad and the duration can be checked.
        rumbles.emplace_back(controllerId, milliseconds);
        return true;
    }
    std::vector<std::pair<int, int>> rumbles;
};

// The desktop: no companion code, so the bridge's vibrations go to the hook.
class ControllerRumbleTest : public InputWorld {
protected:
    ControllerRumbleTest() {
        link = JarLoaderSceneLink::Of(scene);
        link->BridgeFactory = nullptr;
        input.SetBackend(&backend);
        rumble = managers->AddComponent<ControllerRumble>();
    }
    // The input service belongs to the base class and outlives `backend`, so its pointer is
    // cleared first.
    ~ControllerRumbleTest() override { input.SetBackend(nullptr); }

    RumbleRecorder backend;
    JarLoaderSceneLink* link = nullptr;
    ControllerRumble* rumble = nullptr;
};

TEST_F(ControllerRumbleTest, TheBridgesVibrationRumblesTheControllerInUse) {
    const int pad = Connect("Xbox 360 Controller");
    JarLoader::DoHapticFeedback(1);
    EXPECT_THAT(backend.rumbles, IsEmpty()) << "connected but not in use";

    Button(pad, "x", true);
    ASSERT_TRUE(manager->IsControllerActive());
    JarLoader::DoHapticFeedback(1);
    EXPECT_THAT(backend.rumbles, ElementsAre(std::pair{pad, rumble->Milliseconds}));

    scene.Destroy(rumble);
    // Lets the destruction be carried out before the next request.
    Frame();
    JarLoader::DoHapticFeedback(1);
    EXPECT_EQ(backend.rumbles.size(), 1u) << "a rumble that is gone is no longer called";
    // Requests are counted whether or not a pad rumbled: three were made, one rumbled.
    EXPECT_EQ(link->HapticRequestCount, 3);
}

}  // namespace
}  // namespace openmoto::testing
