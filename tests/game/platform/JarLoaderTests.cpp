/*
 * Exercises the static JarLoader calls against a scene that carries a JarLoaderSceneLink. Without
 * a bridge factory the calls answer with desktop defaults, a haptics hook and an on-screen toast;
 * with one they go to a FakeBridge that writes down what it was asked. The link has to exist
 * before the first call, because the calls find their world through it. Time comes from a manual
 * clock moved by Frame(), which also carries out pending destruction, so nothing here waits for
 * real time.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Window.h"
#include "game/platform/JarLoader.h"
#include "game/platform/PlatformBridge.h"
#include "game/platform/SystemToast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace openmoto {
namespace {

/// Companion code that records what it was asked and answers with recognisable values.
class FakeBridge final : public PlatformBridge {
public:
    // Kept apart from the bridge and shared with the test, because the bridge itself is handed
    // over as a unique_ptr and the test holds no pointer to it.
    struct Calls {
        std::vector<int> haptics;
        std::vector<std::pair<std::string, int>> toasts;
        int forceEnds = 0;
        std::vector<std::string> packageSearches;
    };

    FakeBridge(std::shared_ptr<Calls> calls, bool hasActivity)
        : mCalls(std::move(calls)), mHasActivity(hasActivity) {}

    // Chosen per test: it decides whether haptics and queries reach this object or fall back to
    // the desktop answers, while toasts arrive in both cases.
    bool HasActivityContext() const override { return mHasActivity; }
    void HapticFeedback(int type) override { mCalls->haptics.push_back(type); }
    void DisplayToast(std::string_view text, int duration) override {
        // Copied, since a string_view may not outlive the call.
        mCalls->toasts.emplace_back(std::string(text), duration);
    }
    void ForceEndToast() override { ++mCalls->forceEnds; }
    std::string GetPackageList(std::string_view searchString) override {
        mCalls->packageSearches.emplace_back(searchString);
        // The same answer for any search, so the test can tell that the loader passes it on
        // unaltered.
        return "com.example.a|com.example.b";
    }
    // Too large for 32 bits, so a narrowing on the way out would show.
    int64_t GetInstallTimestamp() override { return 1700000000000; }
    int GetDensity() override { return 480; }
    // The two axes differ from each other and from the density, so mixed-up getters would be
    // noticed.
    float GetXDPI() override { return 401.5f; }
    float GetYDPI() override { return 402.5f; }
    std::string GetSelfPackageName() override { return "io.github.openmoto"; }

private:
    std::shared_ptr<Calls> mCalls;
    bool mHasActivity;
};

// A window whose DPI is the one value that varies; the rest merely satisfies the interface.
class FakeWindow final : public engine::render::Window {
public:
    explicit FakeWindow(float dpi) : mDpi(dpi) {}
    bool PumpEvents() override { return true; }
    void Clear(float, float, float) override {}
    void Present() override {}
    int GetWidth() const override { return 1280; }
    int GetHeight() const override { return 720; }
    int GetDrawableWidth() const override { return 1280; }
    int GetDrawableHeight() const override { return 720; }
    float GetDpi() const override { return mDpi; }
    bool IsFullscreen() const override { return false; }
    void SetFullscreen(bool) override {}
    engine::render::WindowSettings GetSettings() const override { return {}; }

private:
    float mDpi;
};

// One world per test, with its link already in place. The member initialisers run before the
// constructor body, so the scene exists when the link is added to it.
class JarLoaderTest : public testing::Test {
protected:
    JarLoaderTest() { mLink = mScene->CreateNode("Link")->AddComponent<JarLoaderSceneLink>(); }
    // The clock moves first, so that the frame sees the new time.
    void Frame(double seconds = 0.1) {
        mClock.Advance(seconds);
        mScene->RunFrame();
    }
    // Installs a factory that makes bridges writing to the fixture's records. The lambda owns
    // copies of the pointer and the flag, so it does not depend on this call's locals. The tests
    // call this before their first JarLoader call, because a world is bound once.
    void UseBridge(bool hasActivity) {
        auto calls = mCalls;
        mLink->BridgeFactory = [calls, hasActivity] {
            return std::make_unique<FakeBridge>(calls, hasActivity);
        };
    }
    // Counts the live bridge objects. A node marked for destruction stays in the scene until a
    // frame has run, so it is left out here.
    static size_t BridgeObjects(const engine::Scene& scene) {
        size_t count = 0;
        for (const auto& root : scene.GetRoots()) {
            if (root->GetName() == "JarLoaderObj" && !root->IsPendingDestroy()) {
                ++count;
            }
        }
        return count;
    }
    size_t BridgeObjects() const { return BridgeObjects(*mScene); }

    // Declared before the scene that points to it, and therefore destroyed after it.
    engine::ManualClock mClock;
    std::unique_ptr<engine::Scene> mScene = std::make_unique<engine::Scene>(&mClock);
    JarLoaderSceneLink* mLink = nullptr;
    std::shared_ptr<FakeBridge::Calls> mCalls = std::make_shared<FakeBridge::Calls>();
};

// No factory is set, so these are the built-in answers. The hook adds up the types it receives,
// which makes the sum of 1 prove both a single call and the right argument. The bridge object is
// made even though nothing is bound.
TEST_F(JarLoaderTest, DesktopAnswersWithoutCompanionCode) {
    int hooked = 0;
    mLink->HapticsHook = [&hooked](int type) { hooked += type; };
    EXPECT_EQ(JarLoader::GetPackageList("com.example"), "");
    EXPECT_EQ(JarLoader::GetAppInstallTimestamp(), -1);
    EXPECT_EQ(JarLoader::GetSelfPackageName(), "Unknown");
    EXPECT_EQ(JarLoader::GetDensity(), 96);  // no window
    EXPECT_FLOAT_EQ(JarLoader::GetXDPI(), 96.0f);
    EXPECT_FLOAT_EQ(JarLoader::GetYDPI(), 96.0f);
    JarLoader::DoHapticFeedback(1);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(mLink->HapticRequestCount, 1);
    EXPECT_FALSE(JarLoader::IsBound());
    EXPECT_EQ(BridgeObjects(), 1u);
}

struct DpiCase {
    float dpi;
    int density;
};

// JarLoaderTest is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class JarLoaderDpi : public JarLoaderTest, public testing::WithParamInterface<DpiCase> {};

TEST_P(JarLoaderDpi, DensityIsTheWindowsDpiRounded) {
    FakeWindow window(GetParam().dpi);
    // The scene is given a plain pointer to a local window, so the test must take it back before
    // returning.
    mScene->SetService<engine::render::Window>(&window);
    EXPECT_EQ(JarLoader::GetDensity(), GetParam().density);
    // The per-axis values follow the rounded density, not the raw DPI: for a window of 157.6 both
    // are 158.
    EXPECT_FLOAT_EQ(JarLoader::GetXDPI(), static_cast<float>(GetParam().density));
    EXPECT_FLOAT_EQ(JarLoader::GetYDPI(), static_cast<float>(GetParam().density));
    // The window dies at the end of this body, before the fixture destroys the scene, so the
    // pointer must be gone by then.
    mScene->SetService<engine::render::Window>(nullptr);
}

// Halves go to the even neighbour, like the engine's own rounding.
INSTANTIATE_TEST_SUITE_P(Windows, JarLoaderDpi,
                         testing::Values(DpiCase{96.0f, 96}, DpiCase{157.6f, 158},
                                         DpiCase{157.5f, 158}, DpiCase{156.5f, 156},
                                         DpiCase{108.49f, 108}));

// With an activity, the bridge takes the place of the desktop paths: the hook stays silent and no
// overlay appears. The request counter still goes up, as it counts requests whichever way they are
// handled.
TEST_F(JarLoaderTest, BoundBridgeGetsEveryCallWithItsArguments) {
    UseBridge(true);
    int hooked = 0;
    mLink->HapticsHook = [&hooked](int) { ++hooked; };
    JarLoader::DoHapticFeedback(1);
    JarLoader::DisplayToastMessage("你好");
    JarLoader::CancelToastMessage();
    EXPECT_EQ(JarLoader::GetPackageList("com.example"), "com.example.a|com.example.b");
    EXPECT_EQ(JarLoader::GetAppInstallTimestamp(), 1700000000000);
    EXPECT_EQ(JarLoader::GetDensity(), 480);
    EXPECT_FLOAT_EQ(JarLoader::GetXDPI(), 401.5f);
    EXPECT_FLOAT_EQ(JarLoader::GetYDPI(), 402.5f);
    EXPECT_EQ(JarLoader::GetSelfPackageName(), "io.github.openmoto");

    EXPECT_EQ(mCalls->haptics, std::vector<int>{1});
    EXPECT_EQ(hooked, 0);
    EXPECT_EQ(mLink->HapticRequestCount, 1);
    ASSERT_EQ(mCalls->toasts.size(), 1u);
    EXPECT_EQ(mCalls->toasts[0].first, "你好");
    // The caller gave just a text; the duration of 5 is added by the loader.
    EXPECT_EQ(mCalls->toasts[0].second, 5);
    EXPECT_EQ(mCalls->forceEnds, 1);
    EXPECT_EQ(mCalls->packageSearches, std::vector<std::string>{"com.example"});
    EXPECT_EQ(JarLoader::GetToastOverlay(), nullptr);
}

// A bridge without an activity splits the calls: showing and ending toasts still reach it, while
// haptics fall back to the hook and the queries to the desktop answers, without the bridge being
// asked.
TEST_F(JarLoaderTest, WithoutAnActivityOnlyToastsGoToTheClass) {
    UseBridge(false);
    int hooked = 0;
    mLink->HapticsHook = [&hooked](int) { ++hooked; };
    JarLoader::DoHapticFeedback(1);
    JarLoader::DisplayToastMessage("x");
    JarLoader::CancelToastMessage();
    EXPECT_EQ(JarLoader::GetPackageList("com"), "");
    EXPECT_EQ(JarLoader::GetSelfPackageName(), "Unknown");

    EXPECT_TRUE(mCalls->haptics.empty());
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(mCalls->toasts.size(), 1u);
    EXPECT_EQ(mCalls->forceEnds, 1);
    EXPECT_TRUE(mCalls->packageSearches.empty());
}

TEST_F(JarLoaderTest, KeepsOneBridgeObjectAndADuplicateRemovesItself) {
    JarLoader::GetInstance();
    JarLoader::GetInstance();
    EXPECT_EQ(BridgeObjects(), 1u);
    EXPECT_TRUE(JarLoader::ScriptReady);

    engine::Node* extra = mScene->CreateNode("Extra");
    // The second JarLoader finds the first one in place and marks its own node for destruction
    // while it is being added; the node leaves the scene with the next frame.
    extra->AddComponent<JarLoader>();
    EXPECT_TRUE(extra->IsPendingDestroy());
    Frame();
    EXPECT_EQ(mScene->FindNode("Extra"), nullptr);
    EXPECT_EQ(BridgeObjects(), 1u);
    // Removing the duplicate must not clear the flag that belongs to the surviving object.
    EXPECT_TRUE(JarLoader::ScriptReady);
}

// The binding outlives the bridge object: when the node is destroyed, the next call makes a new
// node but uses the bridge already made, so the factory runs once.
TEST_F(JarLoaderTest, BindsOnceAndMakesANewObjectAfterTheOldOneIsGone) {
    int made = 0;
    auto calls = mCalls;
    mLink->BridgeFactory = [&made, calls] {
        ++made;
        return std::make_unique<FakeBridge>(calls, true);
    };
    JarLoader::DoHapticFeedback(1);
    JarLoader::DoHapticFeedback(1);
    EXPECT_EQ(made, 1);

    mScene->Destroy(mScene->FindNode("JarLoaderObj"));
    // Destruction takes effect in a frame; ScriptReady is checked after it.
    Frame();
    EXPECT_FALSE(JarLoader::ScriptReady);
    JarLoader::DoHapticFeedback(1);
    EXPECT_EQ(BridgeObjects(), 1u);
    EXPECT_EQ(made, 1);  // still bound: no second binding
    // Two calls before the node was destroyed and one after, all in the same record.
    EXPECT_EQ(mCalls->haptics.size(), 3u);
}

// Uses plain TEST so that no fixture puts a link in place. Without a world the calls must still
// return: density falls back to 96, a warning mentions the lack of a scene, and the toast's text
// goes to the log as information.
TEST(JarLoaderWithoutAWorld, CallsStillAnswer) {
    engine::log::Capture log;
    EXPECT_EQ(JarLoader::GetBridgeScene(), nullptr);
    EXPECT_EQ(JarLoader::GetDensity(), 96);
    JarLoader::DoHapticFeedback(1);
    JarLoader::DisplayToastMessage("no overlay");
    JarLoader::CancelToastMessage();
    EXPECT_FALSE(JarLoader::ScriptReady);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "no scene"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Info, "no overlay"));
}

TEST_F(JarLoaderTest, DesktopToastsShowInTurnOnRealTimeEvenWhenTheGameIsStopped) {
    // Stops game time, so a toast timed by it would stay up for good.
    mScene->GetTime().SetTimeScale(0.0f);
    JarLoader::DisplayToastMessage("第一条");
    JarLoader::DisplayToastMessage("second");
    SystemToast* toast = JarLoader::GetToastOverlay();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->IsShowing());
    EXPECT_EQ(toast->GetCurrentText(), "第一条");
    // The first toast is shown at once, so just the second one is waiting.
    EXPECT_EQ(toast->GetQueuedCount(), 1u);

    Frame(0.1);
    // Together with the previous step this exceeds one toast's time, which ends the first and
    // brings up the second in the same frame.
    Frame(SystemToast::kLongSeconds);
    EXPECT_EQ(toast->GetCurrentText(), "second");
    EXPECT_EQ(toast->GetQueuedCount(), 0u);
    Frame(SystemToast::kLongSeconds);
    EXPECT_FALSE(toast->IsShowing());
    EXPECT_EQ(toast->GetCurrentText(), "");
}

// Cancelling must clear the queue as well as the toast on screen; otherwise "fourth" would take
// the place of "third".
TEST_F(JarLoaderTest, CancelEndsTheDesktopToastAndDropsTheQueuedOnes) {
    JarLoader::CancelToastMessage();  // nothing showing: nothing to end
    JarLoader::DisplayToastMessage("third");
    JarLoader::DisplayToastMessage("fourth");
    SystemToast* toast = JarLoader::GetToastOverlay();
    ASSERT_NE(toast, nullptr);
    Frame(0.1);

    JarLoader::CancelToastMessage();
    EXPECT_FALSE(toast->IsShowing());
    EXPECT_EQ(toast->GetCurrentText(), "");
    EXPECT_EQ(toast->GetQueuedCount(), 0u);
    // Leaves enough time for a leftover queue entry to surface.
    Frame(SystemToast::kLongSeconds);
    EXPECT_FALSE(toast->IsShowing()) << "the queued toast does not come after all";

    // The overlay remains usable after a cancel and shows a new toast without waiting for a frame.
    JarLoader::DisplayToastMessage("fifth");
    EXPECT_EQ(toast->GetCurrentText(), "fifth");
}

TEST_F(JarLoaderTest, BridgeLinkForgetsItsSceneWhenItGoes) {
    EXPECT_EQ(JarLoader::GetBridgeScene(), mScene.get());
    EXPECT_EQ(JarLoaderSceneLink::Of(*mScene), mLink);
    JarLoader::GetInstance();
    // Destroys the link along with the scene, so mLink dangles from here on and must not be used.
    mScene.reset();
    EXPECT_EQ(JarLoader::GetBridgeScene(), nullptr);
    EXPECT_FALSE(JarLoader::ScriptReady);
}

// Each world keeps its own hook, count and binding; the calls go to the world whose link
// woke first, and to the next once that one is gone.
TEST_F(JarLoaderTest, WorldsSideBySideKeepTheirOwnBridgeState) {
    engine::ManualClock otherClock;
    auto other = std::make_unique<engine::Scene>(&otherClock);
    // Added after the fixture's link, so this world is second in line.
    auto* otherLink = other->CreateNode("Link")->AddComponent<JarLoaderSceneLink>();
    auto otherCalls = std::make_shared<FakeBridge::Calls>();
    // This world alone gets a bridge. The first has none, so the same haptic call ends in a hook
    // there and in otherCalls here.
    otherLink->BridgeFactory = [otherCalls] {
        return std::make_unique<FakeBridge>(otherCalls, true);
    };
    int hooked = 0;
    int otherHooked = 0;
    mLink->HapticsHook = [&hooked](int) { ++hooked; };
    otherLink->HapticsHook = [&otherHooked](int) { ++otherHooked; };

    JarLoader::DoHapticFeedback(1);
    EXPECT_EQ(JarLoader::GetBridgeScene(), mScene.get());
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(mLink->HapticRequestCount, 1);
    EXPECT_EQ(otherHooked, 0);
    EXPECT_EQ(otherLink->HapticRequestCount, 0);
    // A world that receives no call gets no bridge object either.
    EXPECT_EQ(BridgeObjects(*other), 0u);

    // The static calls must move on to the remaining world, which makes its own bridge object and
    // binding on the next call. mLink is dead from here, so the checks below use otherLink and the
    // local counters.
    mScene.reset();
    JarLoader::DoHapticFeedback(1);
    EXPECT_EQ(JarLoader::GetBridgeScene(), other.get());
    EXPECT_EQ(BridgeObjects(*other), 1u);
    EXPECT_TRUE(JarLoader::IsBound());
    EXPECT_EQ(otherCalls->haptics, std::vector<int>{1});
    EXPECT_EQ(otherLink->HapticRequestCount, 1);
    EXPECT_EQ(hooked, 1);
}

}  // namespace
}  // namespace openmoto
