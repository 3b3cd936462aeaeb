#pragma once

#include "engine/input/InputBackend.h"

#include <filesystem>
#include <memory>

namespace engine::input {

struct SdlInputSettings {
    /// SDL controller mappings of the player's own (SDL's gamecontrollerdb.txt format), added
    /// to SDL's built-in database; ignored when the file does not exist.
    std::filesystem::path userMappingFile;
    /// True when no window pumps SDL's events (headless runs, tests): the backend then
    /// drains SDL's event queue each frame, opens the game controllers and reports them.
    /// With a window, the window does both and this backend leaves the queue alone.
    bool ownEventLoop = false;
};

/// SDL's joystick, game-controller and sensor systems as an input backend: the mapping
/// database, controllers with hot-plug (headless), the device's accelerometer where it has
/// one, and the text keyboard. Works with or without SDL's video system.
class SdlInput final : public InputBackend {
public:
    /// Null when SDL's controller systems do not start (the reason is logged).
    static std::unique_ptr<SdlInput> Open(const SdlInputSettings& settings);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void Poll(InputService& service) override;
    void SetTextKeyboardShown(bool shown) override;
    /// Works for controllers opened by the window too: SDL finds them by id.
    bool Rumble(int controllerId, float low, float high, int milliseconds) override;

    /// Adds the mappings of a gamecontrollerdb.txt file; lines for other platforms are
    /// skipped, unreadable ones logged with their line number. Returns the number added.
    static int AddMappingsFromFile(const std::filesystem::path& file);
    bool HasAccelerometer() const;

private:
    struct State;
    explicit SdlInput(const SdlInputSettings& settings);

    std::unique_ptr<State> mState;
};

}  // namespace engine::input
