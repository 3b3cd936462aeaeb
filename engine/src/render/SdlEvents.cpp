/*
 * Turns one SDL event into zero, one or two engine events from its arguments alone, keeping no
 * state between calls. SdlWindow's PumpEvents calls it while draining the queue and dispatches the
 * results in order. Positions leave here in drawable pixels whichever device they came from: the
 * mouse is scaled up from window points, fingers from a 0 to 1 range.
 */
#include "SdlEvents.h"

#include <algorithm>

namespace engine::render {

std::vector<input::PlatformEvent> TranslateSdlEvent(const SDL_Event& e, float scaleX, float scaleY,
                                                    int drawableWidth, int drawableHeight) {
    using namespace input;
    const float dw = static_cast<float>(drawableWidth);
    const float dh = static_cast<float>(drawableHeight);
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) {
                return {};
            }
            return {PointerMove{kMousePointerId, static_cast<float>(e.motion.x) * scaleX,
                                static_cast<float>(e.motion.y) * scaleY}};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) {
                return {};
            }
            MouseButtonEvent b;
            // SDL numbers the left, middle, right and two side buttons 1 to 5. The clamp keeps the
            // cast inside that range, so a mouse that reports button 8 is seen as button 5.
            b.button = static_cast<MouseButton>(std::clamp<int>(e.button.button, 1, 5));
            b.down = e.type == SDL_MOUSEBUTTONDOWN;
            b.x = static_cast<float>(e.button.x) * scaleX;
            b.y = static_cast<float>(e.button.y) * scaleY;
            b.clicks = e.button.clicks;
            if (b.button != MouseButton::Left) {
                return {b};
            }
            // The button event goes first in the list, so listeners get it before the pointer
            // event made from the same click.
            if (b.down) {
                return {b, PointerDown{kMousePointerId, b.x, b.y}};
            }
            return {b, PointerUp{kMousePointerId, b.x, b.y, false}};
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) {
                return {};
            }
            // A flipped wheel reports both axes with the opposite sign; multiplying by -1 turns
            // them back, so a preciseY of -0.5 becomes 0.5.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            return {MouseWheel{e.wheel.preciseX * flip, e.wheel.preciseY * flip}};
        }
        case SDL_FINGERDOWN:
            // A finger at x 0.25 in a drawable 1600 pixels wide lands at 400. The finger id serves
            // as the pointer id, which keeps several touches apart.
            return {PointerDown{static_cast<int64_t>(e.tfinger.fingerId), e.tfinger.x * dw,
                                e.tfinger.y * dh}};
        case SDL_FINGERMOTION:
            return {PointerMove{static_cast<int64_t>(e.tfinger.fingerId), e.tfinger.x * dw,
                                e.tfinger.y * dh}};
        case SDL_FINGERUP:
            return {PointerUp{static_cast<int64_t>(e.tfinger.fingerId), e.tfinger.x * dw,
                              e.tfinger.y * dh, false}};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return {KeyEvent{
                static_cast<int>(e.key.keysym.sym), static_cast<int>(e.key.keysym.scancode),
                static_cast<int>(e.key.keysym.mod), e.type == SDL_KEYDOWN, e.key.repeat != 0}};
        case SDL_TEXTINPUT:
            // Copies the text out of the event's own buffer, so the result stays valid when the
            // caller reuses the event.
            return {TextInput{std::string(e.text.text)}};
        case SDL_QUIT:
            return {WindowCloseRequested{}};
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The size comes from the arguments, in pixels; the event's own data1 and
                    // data2 are in window points.
                    return {WindowResized{drawableWidth, drawableHeight}};
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return {WindowFocus{true}};
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    return {WindowFocus{false}};
                case SDL_WINDOWEVENT_CLOSE:
                    return {WindowCloseRequested{}};
                default:
                    return {};
            }
        case SDL_CONTROLLERDEVICEREMOVED:
            return {ControllerRemoved{e.cdevice.which}};
        case SDL_CONTROLLERAXISMOTION: {
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            // The raw range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings
            // it back.
            return {ControllerAxis{e.caxis.which, e.caxis.axis, std::clamp(v, -1.0f, 1.0f)}};
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            return {ControllerButton{e.cbutton.which, e.cbutton.button,
                                     e.type == SDL_CONTROLLERBUTTONDOWN}};
        default:
            return {};
    }
}

}  // namespace engine::render
