/*
 * Plays the game's sounds by enum value or by source, fades them and switches the volume of the
 * mixers. SourceList is indexed by the enum, and WantedFadeDirection runs beside it to tell a
 * running fade whether it still owns its sound. Play and stop calls by enum clear that direction,
 * which ends the fade at its next check. The sound switch lives in the save data, and
 * UpdateSettings carries it over to the mixers.
 */
#include "game/audio/SoundManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/CloneMap.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "game/persistence/SaveDataManager.h"

#include <algorithm>

#include <array>
#include <utility>

namespace openmoto {

namespace {

using engine::audio::AudioSource;

// The position in this table is the enum value, so the order must match SoundList.
constexpr std::array<std::string_view, SoundManager::kSoundCount> kSoundNames = {
    "Explosion1",    "Explosion2",   "MissileLaunch", "WaterSplash",    "BulletFire",
    "SirenStinger",  "SirenWail",    "SirenYelp",     "OutOfAmmoClick", "NotificationBeep",
    "MenuMusic",     "NitroInitial", "WingOut",       "WingIn",         "ShopMusic",
    "ConfirmSelect", "CancelSelect", "ErrorSelect",   "LeftMove",       "RightMove",
    "BikeUnlock",    "Select",       "LowSelect",     "HighSelect",
};

constexpr std::string_view kMasterVolume = "MasterVolume";
constexpr std::string_view kMasterPitch = "MasterPitch";

// A negative value turns into a huge index, which fails the size checks of the callers that make
// one.
size_t IndexOf(SoundManager::SoundList sound) {
    return static_cast<size_t>(static_cast<int>(sound));
}

}  // namespace

SoundManager* SoundManager::Instance = nullptr;

// Gives an empty view for values outside the table. The views point to static text, so they stay
// valid.
std::string_view SoundListName(SoundManager::SoundList sound) {
    const int index = static_cast<int>(sound);
    if (index < 0 || index >= SoundManager::kSoundCount) {
        return {};
    }
    return kSoundNames[static_cast<size_t>(index)];
}

// The match is exact, including case; an unknown name gives nullopt.
std::optional<SoundManager::SoundList> ParseSoundList(std::string_view name) {
    for (size_t i = 0; i < kSoundNames.size(); ++i) {
        if (kSoundNames[i] == name) {
            return static_cast<SoundManager::SoundList>(static_cast<int>(i));
        }
    }
    return std::nullopt;
}

SoundManager::SoundManager(std::vector<engine::audio::AudioMixer*> audioMixers,
                           std::vector<engine::Ref<engine::audio::AudioSource>> sourceList)
    : AudioMixers(std::move(audioMixers)), SourceList(std::move(sourceList)) {}

// The per-sound lists are filled by each manager's own Awake, so a copy starts without them
// rather than waking up with two entries per source.
SoundManager::SoundManager(const SoundManager& other)
    : Copyable(other),
      AudioMixers(other.AudioMixers),
      SourceList(other.SourceList),
      LastTimeScale(other.LastTimeScale),
      mUnsavedSoundEnabled(other.mUnsavedSoundEnabled) {}

SoundManager::~SoundManager() {
    // A second manager never took the slot, so its end must not clear the first one's entry.
    if (Instance == this) {
        Instance = nullptr;
    }
}

void SoundManager::Awake() {
    // The first manager to wake keeps the slot; later ones still work but are not reachable
    // through Instance.
    if (Instance == nullptr) {
        Instance = this;
    }
    for (size_t i = 0; i < SourceList.size(); ++i) {
        WantedFadeDirection.push_back(Directions::None);
        WantSoundPlayed.push_back(false);
    }
}

void SoundManager::Start() {
    UpdateSettings();
}

void SoundManager::Update() {
    const float timeScale = GetTime().GetTimeScale();
    // The mixer is touched only when the time scale changes. A scale of 0.5 then sets the master
    // pitch of the first mixer to 0.5.
    if (timeScale == LastTimeScale) {
        return;
    }
    LastTimeScale = timeScale;
    if (!AudioMixers.empty() && AudioMixers.front() != nullptr) {
        AudioMixers.front()->SetFloat(kMasterPitch, timeScale);
    }
}

void SoundManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void SoundManager::OnCloned(const engine::CloneMap& map) {
    for (auto& source : SourceList) {
        // Replaces the copied references, so that a cloned manager drives the sources cloned with
        // it.
        source = map.Remap(source.Get());
    }
}

// Null means there is no slot or the slot holds no source. Callers treat both as nothing to do.
AudioSource* SoundManager::GetSource(SoundList requestedSound) const {
    const int index = static_cast<int>(requestedSound);
    if (index < 0 || static_cast<size_t>(index) >= SourceList.size()) {
        engine::log::Warning("Sound {} has no slot in the sound table", index);
        return nullptr;
    }
    return SourceList[static_cast<size_t>(index)].Get();
}

SoundManager::Directions SoundManager::GetWantedFadeDirection(SoundList requestedSound) const {
    const size_t index = IndexOf(requestedSound);
    return index < WantedFadeDirection.size() ? WantedFadeDirection[index] : Directions::None;
}

// Callers check the sound with GetSource first: an out-of-range value would make the resize below
// enormous.
void SoundManager::SetWantedFade(SoundList requestedSound, Directions direction) {
    const size_t index = IndexOf(requestedSound);
    // A slot added after Awake still gets its fade state.
    if (index >= WantedFadeDirection.size()) {
        WantedFadeDirection.resize(index + 1, Directions::None);
    }
    WantedFadeDirection[index] = direction;
}

void SoundManager::PlaySound(SoundList requestedSound, float pitch, float volume, bool loop) {
    AudioSource* source = GetSource(requestedSound);
    if (source == nullptr) {
        return;
    }
    // Takes the sound away from a running fade, which would otherwise overwrite the volume set
    // here.
    SetWantedFade(requestedSound, Directions::None);
    source->SetLoop(loop);
    source->SetPitch(pitch);
    source->SetVolume(volume);
    source->Play();
}

void SoundManager::PlaySound(AudioSource* sound, float pitch, float volume, bool loop) {
    if (sound == nullptr) {
        return;
    }
    // StopSound for a source leaves it disabled, so it is enabled again before playing.
    sound->SetEnabled(true);
    sound->SetLoop(loop);
    sound->SetPitch(pitch);
    sound->SetVolume(volume);
    sound->Play();
}

void SoundManager::StopSound(SoundList requestedSound) {
    AudioSource* source = GetSource(requestedSound);
    if (source == nullptr) {
        return;
    }
    // Ends a running fade, so it does not go on changing the stopped source.
    SetWantedFade(requestedSound, Directions::None);
    source->Stop();
    const size_t index = IndexOf(requestedSound);
    if (index < WantSoundPlayed.size()) {
        WantSoundPlayed[index] = false;
    }
}

void SoundManager::StopSound(AudioSource* sound, float /*pitch*/, float /*volume*/, bool /*loop*/) {
    if (sound == nullptr) {
        return;
    }
    sound->Stop();
    // Disabling also cancels a delayed play that is still waiting for this source.
    sound->SetEnabled(false);
}

void SoundManager::PauseSound(SoundList requestedSound) {
    if (AudioSource* source = GetSource(requestedSound)) {
        source->Pause();
    }
}

void SoundManager::UnPauseSound(SoundList requestedSound) {
    if (AudioSource* source = GetSource(requestedSound)) {
        source->UnPause();
    }
}

void SoundManager::AdjustSound(SoundList requestedSound, float pitch, float volume) {
    if (AudioSource* source = GetSource(requestedSound)) {
        // Keeps the source's current loop flag.
        AdjustSound(requestedSound, pitch, volume, source->GetLoop());
    }
}

// Changes a sound without restarting it and leaves the fade direction alone, which lets FadeAudio
// call it every frame without ending itself.
void SoundManager::AdjustSound(SoundList requestedSound, float pitch, float volume, bool loop) {
    AudioSource* source = GetSource(requestedSound);
    if (source == nullptr) {
        return;
    }
    source->SetLoop(loop);
    source->SetPitch(pitch);
    source->SetVolume(volume);
}

void SoundManager::FadeOutAudio(SoundList requestedSound, bool stopWhenDone) {
    AudioSource* source = GetSource(requestedSound);
    // A silent source has nothing to fade, so no routine is started.
    if (source == nullptr || !source->IsPlaying()) {
        return;
    }
    StartRoutine(FadeAudio(requestedSound, true, stopWhenDone));
}

void SoundManager::FadeInAudio(SoundList requestedSound, float pitch, float /*volume*/, bool loop) {
    AudioSource* source = GetSource(requestedSound);
    if (source == nullptr) {
        return;
    }
    if (!source->IsPlaying()) {
        // Must come before the routine starts, because PlaySound clears the fade direction. A
        // source that is already playing fades up from its present volume instead of from 0.
        PlaySound(requestedSound, pitch, 0.0f, loop);
    }
    StartRoutine(FadeAudio(requestedSound, false, false));
}

// Moves the volume towards 0 or 1, one step per frame, for as long as the wanted direction is
// still its own. Setting another direction is how other methods stop it. A fade-out without
// stopWhenDone leaves the source playing at volume 0.
engine::Routine SoundManager::FadeAudio(SoundList requestedSound, bool fadeOut, bool stopWhenDone) {
    const Directions direction = fadeOut ? Directions::Out : Directions::In;
    SetWantedFade(requestedSound, direction);
    const AudioSource* source = GetSource(requestedSound);
    float volume = source != nullptr ? source->GetVolume() : 0.0f;
    // Real time, so that a fade on a paused menu (time scale 0) still runs its course.
    while (((fadeOut && volume > 0.0f) || (!fadeOut && volume < 1.0f)) &&
           GetWantedFadeDirection(requestedSound) == direction) {
        // The step depends on the frame time, not the frame count: a frame of 0.02 s moves the
        // volume by 0.02 times kFadeSpeed.
        volume += (fadeOut ? -1.0f : 1.0f) * GetTime().GetUnscaledDeltaTime() * kFadeSpeed;
        // Lands exactly on 0 or 1 when the last step overshoots, which ends the loop.
        volume = std::clamp(volume, 0.0f, 1.0f);
        AdjustSound(requestedSound, 1.0f, volume);
        co_await engine::NextFrame{};
    }
    // A newer play, stop or opposite fade owns the sound now; leave it as that left it.
    if (GetWantedFadeDirection(requestedSound) == direction) {
        if (stopWhenDone) {
            StopSound(requestedSound);
        }
        SetWantedFade(requestedSound, Directions::None);
    }
}

void SoundManager::PlaySoundDelayed(SoundList requestedSound, float pitch, float volume, bool loop,
                                    float delay) {
    StartRoutine(PlayDelayedBySound(requestedSound, pitch, volume, loop, delay));
}

void SoundManager::PlaySoundDelayed(AudioSource* sound, float pitch, float volume, bool loop,
                                    float delay) {
    if (sound == nullptr) {
        return;
    }
    // Enabled already before the wait, because the routine takes a disabled source as cancelled.
    sound->SetEnabled(true);
    StartRoutine(PlayDelayedBySource(sound, pitch, volume, loop, delay));
}

// Nothing in the game raises the gate yet, so a delayed play by enum stays silent until a
// caller sets WantSoundPlayed for the sound.
engine::Routine SoundManager::PlayDelayedBySound(SoundList requestedSound, float pitch,
                                                 float volume, bool loop, float delay) {
    co_await engine::WaitForSeconds{delay};
    const size_t index = IndexOf(requestedSound);
    if (index < WantSoundPlayed.size() && WantSoundPlayed[index]) {
        PlaySound(requestedSound, pitch, volume, loop);
    }
}

// Holds a reference rather than a pointer, so a source destroyed during the wait is noticed and
// skipped.
engine::Routine SoundManager::PlayDelayedBySource(engine::Ref<AudioSource> sound, float pitch,
                                                  float volume, bool loop, float delay) {
    co_await engine::WaitForSeconds{delay};
    // Disabling the source in the meantime cancels the play.
    if (AudioSource* source = sound.Get(); source != nullptr && source->IsEnabled()) {
        PlaySound(source, pitch, volume, loop);
    }
}

bool SoundManager::IsSoundEnabled() const {
    if (SaveDataManager::Instance != nullptr) {
        return SaveDataManager::Instance->PlayerSettings.SoundEnabled;
    }
    // Without save data the switch kept in memory answers instead.
    return mUnsavedSoundEnabled;
}

// Stores the choice but leaves the mixers as they are; MuteSound and UnmuteSound call
// UpdateSettings afterwards to make it heard.
void SoundManager::SetSoundEnabled(bool enabled) {
    if (SaveDataManager::Instance == nullptr) {
        engine::log::Warning("No save data: the sound switch holds for this run only");
        mUnsavedSoundEnabled = enabled;
        return;
    }
    SaveDataManager::Instance->PlayerSettings.SoundEnabled = enabled;
    SaveDataManager::Instance->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Settings);
}

// Sets every mixer in the list from the stored switch. A mixer without the parameter is reported
// and the loop goes on.
void SoundManager::UpdateSettings() {
    const float decibels = IsSoundEnabled() ? kVolumeOn : kVolumeOff;
    for (engine::audio::AudioMixer* mixer : AudioMixers) {
        if (mixer != nullptr && !mixer->SetFloat(kMasterVolume, decibels)) {
            engine::log::Warning("Mixer '{}' has no \"MasterVolume\" parameter", mixer->GetName());
        }
    }
}

void SoundManager::MuteSound() {
    SetSoundEnabled(false);
    UpdateSettings();
}

void SoundManager::UnmuteSound() {
    SetSoundEnabled(true);
    UpdateSettings();
}

// Silences the first mixer without touching the stored switch, so UpdateSettings or
// TempUnmuteSound can bring the sound back.
void SoundManager::TempMuteSound() {
    if (IsSoundEnabled() && !AudioMixers.empty() && AudioMixers.front() != nullptr) {
        AudioMixers.front()->SetFloat(kMasterVolume, kVolumeOff);
    }
}

void SoundManager::TempUnmuteSound() {
    // The switch is checked so that ending a temporary mute does not turn on sound the player has
    // switched off.
    if (IsSoundEnabled() && !AudioMixers.empty() && AudioMixers.front() != nullptr) {
        AudioMixers.front()->SetFloat(kMasterVolume, kVolumeOn);
    }
}

}  // namespace openmoto
