/*
 * Checks the layer between the operating system and the engine: remembered window settings, the
 * translation of SDL events into engine input events, the hub that hands events to listeners, and
 * PNG encoding and decoding. The event tests fill an SDL event by hand and pass it to the
 * translator with the mouse scale and the drawable size, so no window is opened. One SDL event can
 * become none, one or two engine events, so the tests check the count as well as the content.
 * Where bad input should leave a log entry, a capture is set up before the call.
 */
#include "SdlEvents.h"

#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/render/Image.h"
#include "engine/render/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace engine::render {
namespace {

TEST(WindowSettings, SizeAndModeAreRemembered) {
    platform::MemoryPreferenceStore store;
    WindowSettings s;
    s.width = 1600;
    s.height = 900;
    s.fullscreen = true;
    s.Save(store);
    const WindowSettings loaded = WindowSettings::Load(store);
    EXPECT_EQ(loaded.width, 1600);
    EXPECT_EQ(loaded.height, 900);
    EXPECT_TRUE(loaded.fullscreen);
}

TEST(WindowSettings, UnusableSizesFallBackToTheDefaultsWithAWarning) {
    platform::MemoryPreferenceStore store;
    // One size is far too small and the other far too large, so both ends of the accepted range
    // are tried.
    store.SetInt("Window.Width", 20);
    store.SetInt("Window.Height", 900000);
    store.SetString("Window.Fullscreen", "yes");  // wrong type: read as absent
    log::Capture capture;
    const WindowSettings loaded = WindowSettings::Load(store);
    EXPECT_EQ(loaded.width, 1280);
    EXPECT_EQ(loaded.height, 720);
    EXPECT_FALSE(loaded.fullscreen);
    EXPECT_FALSE(capture.Entries().empty());
    EXPECT_EQ(WindowSettings::Load(platform::MemoryPreferenceStore{}).width, 1280);
}

// SDL gives finger positions as fractions of the window, from 0 to 1, and not in pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlEvents, TouchesBecomePointersInDrawablePixels) {
    // The fractions are multiplied by the drawable size: 0.25 * 2560 = 640 and 0.5 * 1440 = 720.
    // The scale of 2 is meant for the mouse; applied here as well, it would give 1280.
    const auto events =
        TranslateSdlEvent(Finger(SDL_FINGERDOWN, 3, 0.25f, 0.5f), 2.0f, 2.0f, 2560, 1440);
    ASSERT_EQ(events.size(), 1u);
    const auto& down = std::get<input::PointerDown>(events[0]);
    EXPECT_EQ(down.pointerId, 3);
    EXPECT_FLOAT_EQ(down.x, 640.0f);
    EXPECT_FLOAT_EQ(down.y, 720.0f);
    EXPECT_TRUE(std::holds_alternative<input::PointerUp>(
        TranslateSdlEvent(Finger(SDL_FINGERUP, 3, 0.25f, 0.5f), 1, 1, 100, 100)[0]));
}

TEST(SdlEvents, TheLeftMouseButtonIsAlsoAPointerAndMadeUpMouseEventsAreDropped) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    e.button.clicks = 1;
    // Mouse positions come in window units, so x = 100 with a scale of 2 becomes pixel 200. The
    // button event comes first and the pointer event second.
    const auto left = TranslateSdlEvent(e, 2.0f, 2.0f, 2560, 1440);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::get<input::MouseButtonEvent>(left[0]).button, input::MouseButton::Left);
    const auto& pointer = std::get<input::PointerDown>(left[1]);
    EXPECT_EQ(pointer.pointerId, input::kMousePointerId);
    EXPECT_FLOAT_EQ(pointer.x, 200.0f);
    e.button.button = SDL_BUTTON_RIGHT;
    EXPECT_EQ(TranslateSdlEvent(e, 1, 1, 100, 100).size(), 1u);
    // SDL marks mouse events that it makes up from touches with this id. The finger already
    // produces a pointer of its own, so letting these through would count one touch twice.
    e.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(TranslateSdlEvent(e, 1, 1, 100, 100).empty());
}

TEST(SdlEvents, KeysCarryCodesModifiersAndRepeats) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F12;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    const auto events = TranslateSdlEvent(e, 1, 1, 1, 1);
    const auto& key = std::get<input::KeyEvent>(events.at(0));
    EXPECT_EQ(key.keyCode, SDLK_F12);
    EXPECT_EQ(key.scanCode, 69);  // the app's screenshot key relies on this number
    EXPECT_EQ(key.modifiers, KMOD_LSHIFT);
    EXPECT_TRUE(key.down);
    EXPECT_TRUE(key.repeat);
}

TEST(SdlEvents, ControllerAxesAreScaledToPlusMinusOne) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 7;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // The lowest 16-bit value is one further from zero than the highest, 32767. Dividing it by
    // 32767 without a limit would give slightly less than -1.
    e.caxis.value = -32768;
    const auto events = TranslateSdlEvent(e, 1, 1, 1, 1);
    const auto& axis = std::get<input::ControllerAxis>(events.at(0));
    EXPECT_EQ(axis.controllerId, 7);
    EXPECT_FLOAT_EQ(axis.value, -1.0f);
}

TEST(PlatformEventHub, ListenersMayLeaveWhileAnEventIsDelivered) {
    input::PlatformEventHub hub;
    struct Counter : input::PlatformEventListener {
        input::PlatformEventHub* hub = nullptr;
        Counter* removeOther = nullptr;
        int seen = 0;
        void OnPlatformEvent(const input::PlatformEvent&) override {
            ++seen;
            // The first listener removes the second in the middle of a delivery. The second must
            // not hear even the event under way, and the hub's walk over its listeners must
            // survive the change.
            if (removeOther != nullptr) {
                hub->RemoveListener(*removeOther);
            }
        }
    };
    Counter a;
    Counter b;
    a.hub = &hub;
    a.removeOther = &b;
    hub.AddListener(a);
    hub.AddListener(b);
    hub.AddListener(a);  // once only
    hub.Dispatch(input::WindowCloseRequested{});
    EXPECT_EQ(a.seen, 1);
    EXPECT_EQ(b.seen, 0);
    EXPECT_EQ(hub.GetListenerCount(), 1u);
}

TEST(Image, PngRoundTripAndGarbageIsRejected) {
    // The sides differ in length and one pixel differs in colour, so swapped axes or a flipped
    // image would show. PNG loses nothing, which allows an exact comparison of the pixels.
    Image image(3, 2, Color(0, 0, 1, 1));
    image.SetPixel(1, 0, Color(1, 0, 0, 1));
    const std::vector<uint8_t> png = EncodePng(image);
    const std::optional<Image> back = DecodeImage(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->pixels, image.pixels);
    log::Capture capture;
    const uint8_t garbage[] = {1, 2, 3, 4};
    EXPECT_FALSE(DecodeImage(garbage).has_value());
    EXPECT_FALSE(capture.Entries().empty());
    EXPECT_FALSE(WritePng(std::filesystem::path("/nonexistent-dir/x.png"), image));
}

}  // namespace
}  // namespace engine::render
