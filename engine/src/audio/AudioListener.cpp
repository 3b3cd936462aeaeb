/*
 * Keeps a listener registered with the scene's audio system while it is enabled; RemoveListener
 * clears mSystem, so disabling and then destroying removes it once.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Scene.h"

namespace engine::audio {

// mSystem is not copied, since the copy is in no system's list yet.
AudioListener::AudioListener(const AudioListener& other) : Copyable<AudioListener>(other) {}

AudioListener::~AudioListener() {
    if (mSystem != nullptr) {
        mSystem->RemoveListener(*this);
    }
}

void AudioListener::OnEnable() {
    if (AudioSystem* system = GetScene().GetService<AudioSystem>()) {
        system->AddListener(*this);
    }
}

void AudioListener::OnDisable() {
    if (mSystem != nullptr) {
        mSystem->RemoveListener(*this);
    }
}

}  // namespace engine::audio
