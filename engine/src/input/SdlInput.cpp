/*
 * Turns SDL's controllers and accelerometer into input for an InputService. Open starts the SDL
 * subsystems and loads the user's mappings. Poll drains SDL's event queue, when this object owns
 * it, and hands the events to State, which tracks open controllers by instance id and tells the
 * service of arrivals, axis and button changes and removals. Tilt is not taken from events: Poll
 * reads it from the sensor afterwards. The destructor closes the devices first and stops the
 * subsystems they depend on last.
 */
#include "engine/input/SdlInput.h"

#include "TableFiles.h"

#include "engine/input/InputNames.h"
#include "engine/input/InputService.h"
#include "engine/log/Log.h"

#include <SDL.h>
#include <algorithm>

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::input {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
// Past this many, bad mapping lines are only counted.
constexpr int kMaxReportedMappingLines = 8;

// The raw range is lopsided, -32768 to 32767. Dividing by 32767 makes full travel exactly 1, and
// the clamp catches the other end, which would give about -1.00003.
float AxisValue(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

/// The value of a mapping line's "platform:" field; empty when it has none.
std::string_view PlatformOf(std::string_view line) {
    const size_t start = line.find("platform:");
    if (start == std::string_view::npos) {
        return {};
    }
    // 9 is the length of "platform:". Without a later comma, find returns npos and substr keeps
    // the rest, so "platform:Linux," and "platform:Linux" both give "Linux".
    std::string_view platform = line.substr(start + 9);
    return platform.substr(0, platform.find(','));
}

}  // namespace

struct SdlInput::State {
    SdlInputSettings settings;
    // What this object started, for the destructor to hand back. SDL counts starts and stops, so
    // the two must match.
    Uint32 subsystems = 0;
    SDL_Sensor* accelerometer = nullptr;
    // Keyed by instance id, which stays with a device while it is connected, unlike the device
    // index. Each entry holds one SDL open, paid back by CloseController or the destructor.
    std::unordered_map<SDL_JoystickID, SDL_GameController*> controllers;
    std::set<std::string> unmappedReported;

    void HandleEvent(const SDL_Event& event, InputService& service);
    void OpenController(int deviceIndex, InputService& service);
    void CloseController(SDL_JoystickID id, InputService& service);
};

std::unique_ptr<SdlInput> SdlInput::Open(const SdlInputSettings& settings) {
    // SDL installs its signal handlers when its event system starts, and the joystick subsystem
    // brings that up, so the hint has to come before the first SDL_InitSubSystem.
    if (settings.ownEventLoop) {
        // Without a window nothing else reads SDL's queue; the game keeps its own handling
        // of stop signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        log::Error(
            "Game controllers are not available: SDL's controller system did not start "
            "({})",
            SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlInput> input(new SdlInput(settings));
    input->mState->subsystems = kSubsystems;
    // Started separately because sensors are optional: a failure here costs tilt but leaves
    // controllers working.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        input->mState->subsystems |= SDL_INIT_SENSOR;
        // The first accelerometer that opens wins. One that fails to open leaves the pointer null
        // and the search goes on.
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                input->mState->accelerometer = SDL_SensorOpen(i);
                if (input->mState->accelerometer != nullptr) {
                    log::Info("Tilt is read from the accelerometer \"{}\"",
                              SDL_SensorGetDeviceName(i));
                    break;
                }
            }
        }
    } else {
        log::Warning("Sensors are not available ({}); tilt reads 0", SDL_GetError());
    }
    // The error_code overload does not throw; a path that cannot be checked counts as absent.
    std::error_code exists;
    if (!settings.userMappingFile.empty() &&
        std::filesystem::exists(settings.userMappingFile, exists)) {
        AddMappingsFromFile(settings.userMappingFile);
    }
    return input;
}

SdlInput::SdlInput(const SdlInputSettings& settings) : mState(std::make_unique<State>()) {
    mState->settings = settings;
}

SdlInput::~SdlInput() {
    for (auto& [id, controller] : mState->controllers) {
        SDL_GameControllerClose(controller);
    }
    if (mState->accelerometer != nullptr) {
        SDL_SensorClose(mState->accelerometer);
    }
    SDL_QuitSubSystem(mState->subsystems);
}

// Returns how many lines SDL accepted; an unreadable file gives 0, like one without usable lines.
int SdlInput::AddMappingsFromFile(const std::filesystem::path& file) {
    std::string error;
    const std::optional<std::string> text = detail::ReadTableFile(file, error);
    if (!text) {
        log::Warning("{}: the controller mappings cannot be read ({}); SDL's own are used",
                     file.string(), error);
        return 0;
    }
    const std::string_view platform = SDL_GetPlatform();
    int added = 0;
    int skipped = 0;
    std::string_view rest = *text;
    // The number advances on skipped lines too, so a warning names the line an editor would show.
    for (int number = 1; !rest.empty(); ++number) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        // A last line without a newline gives npos, and end + 1 would wrap to 0 and read the same
        // text for ever, hence the separate case.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::string_view linePlatform = PlatformOf(line);
        if (!linePlatform.empty() && linePlatform != platform) {
            continue;
        }
        // SDL returns 1 for a new mapping and 0 for one that updates an existing one, so both
        // count as added. The copy supplies the terminating null that a view lacks.
        if (SDL_GameControllerAddMapping(std::string(line).c_str()) < 0) {
            if (++skipped <= kMaxReportedMappingLines) {
                log::Warning("{} line {}: not a controller mapping ({}); the line is skipped",
                             file.string(), number, SDL_GetError());
            }
            continue;
        }
        ++added;
    }
    if (skipped > kMaxReportedMappingLines) {
        log::Warning("{}: {} more lines skipped", file.string(),
                     skipped - kMaxReportedMappingLines);
    }
    log::Info("{}: controller mappings added: {}", file.string(), added);
    return added;
}

bool SdlInput::HasAccelerometer() const {
    return mState->accelerometer != nullptr;
}

void SdlInput::Poll(InputService& service) {
    // When something else reads the queue, its events are left alone and Poll handles just tilt.
    if (mState->settings.ownEventLoop) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            mState->HandleEvent(event, service);
        }
    }
    if (mState->accelerometer != nullptr) {
        float data[3] = {0.0f, 0.0f, 0.0f};
        if (SDL_SensorGetData(mState->accelerometer, data, 3) == 0) {
            // SDL reports m/s^2 of the force holding the device up (+z out of a screen lying
            // face up); the game reads gravity's pull in g, so a device face up is (0,0,-1).
            service.SetAcceleration(Vec3(-data[0], -data[1], -data[2]) /
                                    static_cast<float>(SDL_STANDARD_GRAVITY));
        }
    }
}

bool SdlInput::Rumble(int controllerId, float low, float high, int milliseconds) {
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(controllerId);
    if (controller == nullptr) {
        return false;
    }
    const auto strength = [](float value) {
        // Clamping first keeps the cast within Uint16: 0.5 gives 32767.5, cut to 32767, and 2.0
        // gives 65535 just as 1.0 does.
        return static_cast<Uint16>(std::clamp(value, 0.0f, 1.0f) * 65535.0f);
    };
    // A negative duration would become an enormous one as Uint32, so it is raised to 0.
    return SDL_GameControllerRumble(controller, strength(low), strength(high),
                                    static_cast<Uint32>(std::max(milliseconds, 0))) == 0;
}

void SdlInput::SetTextKeyboardShown(bool shown) {
    // Text input belongs to SDL's video system, so without that there is no keyboard to show.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    if (shown) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void SdlInput::State::HandleEvent(const SDL_Event& event, InputService& service) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here "which" is a device index; in the removal, axis and button events it is the
            // instance id.
            OpenController(event.cdevice.which, service);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(event.cdevice.which, service);
            break;
        case SDL_CONTROLLERAXISMOTION:
            // Events from a controller that did not open, or is already closed, are dropped, so
            // the service gets no values for a device it does not know.
            if (controllers.contains(event.caxis.which)) {
                service.OnPlatformEvent(ControllerAxis{event.caxis.which, event.caxis.axis,
                                                       AxisValue(event.caxis.value)});
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (controllers.contains(event.cbutton.which)) {
                service.OnPlatformEvent(ControllerButton{event.cbutton.which, event.cbutton.button,
                                                         event.type == SDL_CONTROLLERBUTTONDOWN});
            }
            break;
        case SDL_JOYDEVICEADDED:
            if (SDL_IsGameController(event.jdevice.which) == SDL_FALSE) {
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                const std::string label = name != nullptr ? name : "unnamed joystick";
                if (unmappedReported.insert(label).second) {
                    log::Warning(
                        "The joystick \"{}\" has no controller mapping and is not used; "
                        "a line for it in {} makes it work",
                        label,
                        settings.userMappingFile.empty() ? std::string("gamecontrollerdb.txt")
                                                         : settings.userMappingFile.string());
                }
            }
            break;
        default:
            break;
    }
}

void SdlInput::State::OpenController(int deviceIndex, InputService& service) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        log::Warning("A game controller could not be opened: {}", SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // Dropping the extra open brings SDL's count back to one, so the single close in
    // CloseController really releases the device.
    if (controllers.contains(id)) {
        SDL_GameControllerClose(controller);  // already open; SDL counts the second open
        return;
    }
    controllers.emplace(id, controller);
    const char* name = SDL_GameControllerName(controller);
    if (name == nullptr) {
        name = SDL_JoystickName(SDL_GameControllerGetJoystick(controller));
    }
    // Sent before the starting axis and button values, so those refer to a controller already
    // announced.
    service.OnPlatformEvent(ControllerAdded{id, name != nullptr ? name : ""});
    // Motion events only report changes: a stick already pushed or a button already held
    // when the controller arrives is read now.
    for (int axis = 0; axis < kGamepadAxisCount; ++axis) {
        const Sint16 raw =
            SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
        service.OnPlatformEvent(ControllerAxis{id, axis, AxisValue(raw)});
    }
    for (int button = 0; button < kGamepadButtonCount; ++button) {
        if (SDL_GameControllerGetButton(controller,
                                        static_cast<SDL_GameControllerButton>(button))) {
            service.OnPlatformEvent(ControllerButton{id, button, true});
        }
    }
}

void SdlInput::State::CloseController(SDL_JoystickID id, InputService& service) {
    // An id that is not open here gets no ControllerRemoved, since the service was not told of it.
    const auto it = controllers.find(id);
    if (it == controllers.end()) {
        return;
    }
    SDL_GameControllerClose(it->second);
    controllers.erase(it);
    service.OnPlatformEvent(ControllerRemoved{id});
}

}  // namespace engine::input
