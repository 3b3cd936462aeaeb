#pragma once

#include "engine/core/Component.h"

namespace engine::audio {

class AudioSystem;

/// The ears of the scene, usually on the camera. 3D sources are heard relative to the first
/// enabled listener; with none, the listener stands at the origin facing +Z.
class AudioListener : public Copyable<AudioListener> {
public:
    AudioListener() = default;
    AudioListener(const AudioListener& other);
    ~AudioListener() override;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    AudioSystem* mSystem = nullptr;
};

}  // namespace engine::audio
