#include "AppServices.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Scene.h"
#include "engine/input/AxisTable.h"
#include "engine/input/InputInjector.h"
#include "engine/input/InputService.h"
#include "engine/input/PlatformEvents.h"
#include "engine/input/SdlInput.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataFolder.h"

namespace openmoto::app {

namespace {

/// SDL mappings of the player's own pads, in SDL's usual file format.
constexpr const char* kUserMappingFileName = "gamecontrollerdb.txt";

}  // namespace

AppServices::AppServices(engine::Scene& scene, engine::input::PlatformEventHub& events,
                         const AppServiceSettings& settings)
    : mScene(scene),
      mEvents(events),
      mUserMappingFile(settings.dataFolder->PathOf(kUserMappingFileName)) {
    using namespace engine::input;
    mInput = std::make_unique<InputService>(
        AxisTable::Load(settings.contentFolder / "input" / "axes.json"));
    mInput->Attach(scene);
    events.AddListener(*mInput);
    if (settings.hasWindow) {
        // The window opens the controllers while it pumps SDL's events, so the backend must
        // be ready before the first pump or pads present at start-up would be missed.
        mSdl = SdlInput::Open({.userMappingFile = mUserMappingFile, .ownEventLoop = false});
        if (mSdl == nullptr) {
            engine::log::Warning("Game controllers are not available in this run");
        }
        mInput->SetBackend(mSdl.get());
    }
    mInjector = std::make_unique<InputInjector>(*mInput, &events);

    mAudio = std::make_unique<engine::audio::AudioSystem>(
        scene, engine::audio::CreateDefaultAudioDevice(!settings.hasWindow));
    mAudio->SetBackgroundLoading(!settings.fixedFrames);
    // The audio system itself logs its device and the recording.
    if (!settings.audioOut.empty()) {
        mAudio->StartRecording(settings.audioOut);
    }
    mPhysics = std::make_unique<engine::physics::PhysicsWorld>(scene);
}

AppServices::~AppServices() {
    mPhysics.reset();
    mAudio.reset();
    mInjector.reset();
    mInput->SetBackend(nullptr);
    mSdl.reset();
    mEvents.RemoveListener(*mInput);
    mInput->Detach(mScene);
}

bool AppServices::OpenHeadlessSdlInput() {
    if (mSdl != nullptr) {
        return true;
    }
    mSdl =
        engine::input::SdlInput::Open({.userMappingFile = mUserMappingFile, .ownEventLoop = true});
    if (mSdl == nullptr) {
        return false;
    }
    mInput->SetBackend(mSdl.get());
    return true;
}

}  // namespace openmoto::app
