#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::audio {
class AudioMixer;
class AudioSource;
}  // namespace engine::audio

namespace openmoto {

/// Plays the interface sounds, one-shots and the two music loops from a fixed table of audio
/// sources, fades them over real time, and applies the player's sound switch, the temporary
/// mute and the time scale through the mixers.
///
/// The first mixer carries the master pitch and the temporary mute, so route only what must
/// freeze and fall silent with a pause through it (world sounds); menus and music keep
/// playing on a pause screen through the other mixers.
class SoundManager : public engine::Copyable<SoundManager> {
public:
    /// Index into SourceList; the values are fixed (scene data and callers rely on them).
    enum class SoundList : int {
        Explosion1 = 0,
        Explosion2 = 1,
        MissileLaunch = 2,
        WaterSplash = 3,
        BulletFire = 4,
        SirenStinger = 5,
        SirenWail = 6,
        SirenYelp = 7,
        OutOfAmmoClick = 8,
        NotificationBeep = 9,
        MenuMusic = 10,
        NitroInitial = 11,
        WingOut = 12,
        WingIn = 13,
        ShopMusic = 14,
        ConfirmSelect = 15,
        CancelSelect = 16,
        ErrorSelect = 17,
        LeftMove = 18,
        RightMove = 19,
        BikeUnlock = 20,
        Select = 21,
        LowSelect = 22,
        HighSelect = 23,
    };
    static constexpr int kSoundCount = 24;

    /// The fade wanted for a sound.
    enum class Directions : int {
        In = 0,
        Out = 1,
        None = 2,
    };

    /// Volume steps per real second of a fade: a full fade takes about 3.3 s.
    static constexpr float kFadeSpeed = 0.3f;
    /// Mixer volumes in decibels.
    static constexpr float kVolumeOn = 0.0f;
    static constexpr float kVolumeOff = -80.0f;

    /// The first manager to wake; cleared when that one is destroyed.
    static SoundManager* Instance;

    SoundManager() = default;
    /// A manager over ready-made scene data (the mixers are the AudioSystem's, the sources
    /// usually sit on child nodes). Awake sizes the per-sound lists to `sourceList`.
    SoundManager(std::vector<engine::audio::AudioMixer*> audioMixers,
                 std::vector<engine::Ref<engine::audio::AudioSource>> sourceList);
    /// Copies the scene data; sources inside the copied subtree are remapped in OnCloned.
    SoundManager(const SoundManager& other);
    ~SoundManager() override;

    /// The game's mixers; the first also carries the master pitch and the temporary mute.
    /// Owned by the scene's AudioSystem.
    std::vector<engine::audio::AudioMixer*> AudioMixers;
    /// Entry i plays SoundList value i; an empty entry silently skips the sound.
    std::vector<engine::Ref<engine::audio::AudioSource>> SourceList;
    /// Gate of the delayed play by enum, one per source.
    std::vector<bool> WantSoundPlayed;
    /// The fade currently wanted per sound.
    std::vector<Directions> WantedFadeDirection;
    /// Time scale last copied to the first mixer's "MasterPitch".
    float LastTimeScale = 1.0f;

    /// Plays the slot from the beginning and cancels a running fade.
    void PlaySound(SoundList requestedSound, float pitch, float volume, bool loop);
    /// Enables `sound` and plays it; null does nothing.
    void PlaySound(engine::audio::AudioSource* sound, float pitch, float volume, bool loop);
    /// Stops the slot, cancels a running fade and clears its delayed-play gate.
    void StopSound(SoundList requestedSound);
    /// Stops and disables `sound`; the other arguments are unused.
    void StopSound(engine::audio::AudioSource* sound, float pitch, float volume, bool loop);
    void PauseSound(SoundList requestedSound);
    void UnPauseSound(SoundList requestedSound);
    /// Sets pitch and volume without restarting, keeping the loop flag.
    void AdjustSound(SoundList requestedSound, float pitch, float volume);
    void AdjustSound(SoundList requestedSound, float pitch, float volume, bool loop);
    /// Fades a playing slot to silence over real time; a slot that is not playing is left
    /// alone (its wanted fade too).
    void FadeOutAudio(SoundList requestedSound, bool stopWhenDone);
    /// Starts a stopped slot silent and fades it up to full volume over real time. The fade
    /// always ends at volume 1; `volume` is not used.
    void FadeInAudio(SoundList requestedSound, float pitch, float volume, bool loop);
    Directions GetWantedFadeDirection(SoundList requestedSound) const;
    /// After `delay` game seconds, plays the slot if its WantSoundPlayed gate is set.
    void PlaySoundDelayed(SoundList requestedSound, float pitch, float volume, bool loop,
                          float delay);
    /// Enables `sound` now and plays it after `delay` game seconds unless it was disabled.
    void PlaySoundDelayed(engine::audio::AudioSource* sound, float pitch, float volume, bool loop,
                          float delay);

    /// Every mixer's "MasterVolume" from the player's saved sound switch.
    void UpdateSettings();
    /// The player's sound switch: stores it in the settings record, saves that slot alone and
    /// applies it to every mixer.
    void MuteSound();
    void UnmuteSound();
    /// The mute while paused or in the background: the first mixer only, and only while the
    /// player's switch is on; otherwise nothing happens.
    void TempMuteSound();
    void TempUnmuteSound();

    /// The player's switch: the saved settings record, or (without a save manager) the
    /// switch as set in this run.
    bool IsSoundEnabled() const;
    /// The slot's source; null for an empty slot or a value outside the table.
    engine::audio::AudioSource* GetSource(SoundList requestedSound) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Routine FadeAudio(SoundList requestedSound, bool fadeOut, bool stopWhenDone);
    engine::Routine PlayDelayedBySound(SoundList requestedSound, float pitch, float volume,
                                       bool loop, float delay);
    engine::Routine PlayDelayedBySource(engine::Ref<engine::audio::AudioSource> sound, float pitch,
                                        float volume, bool loop, float delay);
    void SetSoundEnabled(bool enabled);
    void SetWantedFade(SoundList requestedSound, Directions direction);

    // The switch as set without a save manager (tests, tools).
    bool mUnsavedSoundEnabled = true;
};

/// The enum name of a sound ("MenuMusic"); empty for a value outside the table.
std::string_view SoundListName(SoundManager::SoundList sound);
/// The sound of that enum name; nullopt for anything else.
std::optional<SoundManager::SoundList> ParseSoundList(std::string_view name);

}  // namespace openmoto
