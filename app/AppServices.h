#pragma once

#include <filesystem>
#include <memory>

namespace engine {
class Scene;
namespace audio {
class AudioSystem;
}
namespace platform {
class DataFolder;
}
namespace physics {
class PhysicsWorld;
}
namespace input {
class InputInjector;
class InputService;
class PlatformEventHub;
class SdlInput;
}  // namespace input
}  // namespace engine

namespace openmoto::app {

struct AppServiceSettings {
    /// The game's content folder (input/axes.json is read from it).
    std::filesystem::path contentFolder;
    /// The player's data folder (an optional gamecontrollerdb.txt of their own is read);
    /// must not be null.
    const engine::platform::DataFolder* dataFolder = nullptr;
    /// A window exists: SDL's controllers and the sound card are used. Without one the run
    /// has no devices: controllers come only from scripts, and sound goes to the null device.
    bool hasWindow = false;
    /// Records the engine's mix into this WAV file when not empty.
    std::filesystem::path audioOut;
    /// Every frame lasts the same (--dt): sound clips are made when a sound first needs them,
    /// so that the run and its recording come out the same every time. Otherwise they are
    /// made on the audio loader thread and no frame waits for them.
    bool fixedFrames = false;
};

/// The engine services the game's scenes reach through Scene::GetService: input (with SDL's
/// controllers when there is a window), audio and physics. They join the scene's frame on creation
/// and leave it on destruction, so the services must go before the scene does.
class AppServices {
public:
    /// `events` is the window's hub, or the headless run's own; the services listen to it.
    AppServices(engine::Scene& scene, engine::input::PlatformEventHub& events,
                const AppServiceSettings& settings);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    engine::input::InputService& GetInput() const { return *mInput; }
    /// Plays devices into the same hub a window would (scripted runs).
    engine::input::InputInjector& GetInjector() const { return *mInjector; }
    engine::audio::AudioSystem& GetAudio() const { return *mAudio; }
    engine::physics::PhysicsWorld& GetPhysics() const { return *mPhysics; }
    /// SDL's controller backend; null in headless runs until OpenHeadlessSdlInput.
    engine::input::SdlInput* GetSdlInput() const { return mSdl.get(); }
    /// Starts SDL's controller systems in a run without a window (they then pump their own
    /// events), so that virtual SDL pads reach the game the way real ones do. Does nothing
    /// when they already run; false when SDL refuses.
    bool OpenHeadlessSdlInput();

private:
    engine::Scene& mScene;
    engine::input::PlatformEventHub& mEvents;
    std::filesystem::path mUserMappingFile;
    std::unique_ptr<engine::input::InputService> mInput;
    std::unique_ptr<engine::input::SdlInput> mSdl;
    std::unique_ptr<engine::input::InputInjector> mInjector;
    std::unique_ptr<engine::audio::AudioSystem> mAudio;
    std::unique_ptr<engine::physics::PhysicsWorld> mPhysics;
};

}  // namespace openmoto::app
