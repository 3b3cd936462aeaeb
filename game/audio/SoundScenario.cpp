// What scripts can do with the sound manager, and the `sound` and `mixers` keys of a dump.

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Scene.h"
#include "game/audio/SoundManager.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Sound = SoundManager::SoundList;
using Args = ScenarioRegistry::Values;
using Type = ScenarioValueType;

// The cast has no range check of its own. It relies on the argument being declared with the
// `sound` type in Register, whose ParseSoundList parser gives nullopt for a name outside the
// table.
Sound SoundArg(const ScenarioValue& arg) {
    return static_cast<Sound>(arg.Whole);
}

std::string_view FadeName(SoundManager::Directions direction) {
    switch (direction) {
        case SoundManager::Directions::In:
            return "In";
        case SoundManager::Directions::Out:
            return "Out";
        // None shares the final return with any value outside the enum, so the function gives a
        // printable name for whatever it is handed.
        case SoundManager::Directions::None:
            break;
    }
    return "None";
}

// Walks the slots in enum order and fills two independent objects, so a sound can appear in one,
// both or neither. A looping MenuMusic that is fading out shows up under `playing` with its
// current volume and under `fades` as "Out"; an idle slot adds nothing, which keeps the dump
// short.
Json DumpSounds(const SoundManager& sounds) {
    Json out;
    out["soundEnabled"] = sounds.IsSoundEnabled();
    out["lastTimeScale"] = ScenarioTidy(sounds.LastTimeScale);
    // Made as explicit objects because a default Json is null: with no sound active the dump then
    // shows {} instead of null.
    Json playing = Json::object();
    Json fades = Json::object();
    for (int i = 0; i < SoundManager::kSoundCount; ++i) {
        const auto slot = static_cast<Sound>(i);
        const SoundManager::Directions fade = sounds.GetWantedFadeDirection(slot);
        // Read before the source is looked at, since the `continue` below would otherwise drop the
        // wanted fade of a slot that is empty or not playing.
        if (fade != SoundManager::Directions::None) {
            fades[SoundListName(slot)] = FadeName(fade);
        }
        const engine::audio::AudioSource* source = sounds.GetSource(slot);
        // GetSource gives null for an empty slot. A paused source is kept in the list on purpose,
        // told apart by its `paused` flag.
        if (source == nullptr || !(source->IsPlaying() || source->IsPaused())) {
            continue;
        }
        playing[SoundListName(slot)] = {{"volume", ScenarioTidy(source->GetVolume())},
                                        {"pitch", ScenarioTidy(source->GetPitch())},
                                        {"loop", source->GetLoop()},
                                        {"paused", source->IsPaused()}};
    }
    out["playing"] = std::move(playing);
    out["fades"] = std::move(fades);
    return out;
}

// The result is an array, so the mixers keep the order of the audio system and two of the same
// name would not overwrite each other.
Json DumpMixers(const engine::audio::AudioSystem& audio) {
    Json out = Json::array();
    for (const engine::audio::AudioMixer* mixer : audio.GetMixers()) {
        Json parameters = Json::object();
        for (const std::string& name : mixer->GetExposedParameterNames()) {
            float value = 0.0f;
            // A parameter that cannot be read is left out, so the 0 that `value` starts with is
            // never reported as if it were a real setting.
            if (mixer->GetFloat(name, value)) {
                parameters[name] = ScenarioTidy(value);
            }
        }
        out.push_back({{"name", mixer->GetName()}, {"parameters", std::move(parameters)}});
    }
    return out;
}

// The type list of a call and the indices in its lambda belong together: a[0] is read as a sound,
// a[1] and a[2] as Number, a[3] as Flag. Changing one side means changing the other.
void Register(ScenarioRegistry& registry) {
    const Type sound =
        Type::Choice<Sound>("sound", "a sound (MenuMusic, ShopMusic ...)", ParseSoundList);
    using SM = SoundManager;
    // SoundArg yields the enum, which selects the slot overload of PlaySound over the one taking
    // an AudioSource pointer.
    registry.AddCall("SoundManager.PlaySound",
                     {sound, Type::Number(), Type::Number(), Type::Bool()},
                     ScenarioRegistry::OnInstance<SM>([](SM& m, const Args& a, auto&) {
                         m.PlaySound(SoundArg(a[0]), a[1].Number, a[2].Number, a[3].Flag);
                     }));
    registry.AddCall("SoundManager.StopSound", {sound},
                     ScenarioRegistry::OnInstance<SM>(
                         [](SM& m, const Args& a, auto&) { m.StopSound(SoundArg(a[0])); }));
    registry.AddCall("SoundManager.PauseSound", {sound},
                     ScenarioRegistry::OnInstance<SM>(
                         [](SM& m, const Args& a, auto&) { m.PauseSound(SoundArg(a[0])); }));
    registry.AddCall("SoundManager.UnPauseSound", {sound},
                     ScenarioRegistry::OnInstance<SM>(
                         [](SM& m, const Args& a, auto&) { m.UnPauseSound(SoundArg(a[0])); }));
    // Calls the overload without a loop argument, so a script can change pitch and volume but
    // leaves the loop flag as it was.
    registry.AddCall("SoundManager.AdjustSound", {sound, Type::Number(), Type::Number()},
                     ScenarioRegistry::OnInstance<SM>([](SM& m, const Args& a, auto&) {
                         m.AdjustSound(SoundArg(a[0]), a[1].Number, a[2].Number);
                     }));
    registry.AddCall("SoundManager.FadeOutAudio", {sound, Type::Bool()},
                     ScenarioRegistry::OnInstance<SM>([](SM& m, const Args& a, auto&) {
                         m.FadeOutAudio(SoundArg(a[0]), a[1].Flag);
                     }));
    registry.AddCall("SoundManager.FadeInAudio",
                     {sound, Type::Number(), Type::Number(), Type::Bool()},
                     ScenarioRegistry::OnInstance<SM>([](SM& m, const Args& a, auto&) {
                         m.FadeInAudio(SoundArg(a[0]), a[1].Number, a[2].Number, a[3].Flag);
                     }));
    // These five take no arguments and have no overloads, so a plain member pointer is unambiguous
    // and needs no lambda.
    registry.AddCall("SoundManager.MuteSound", &SM::MuteSound);
    registry.AddCall("SoundManager.UnmuteSound", &SM::UnmuteSound);
    registry.AddCall("SoundManager.TempMuteSound", &SM::TempMuteSound);
    registry.AddCall("SoundManager.TempUnmuteSound", &SM::TempUnmuteSound);
    registry.AddCall("SoundManager.UpdateSettings", &SM::UpdateSettings);

    registry.AddDumpSection("sound", 500, ScenarioRegistry::FromInstance<SM>(DumpSounds));
    // Reads the scene's AudioSystem instead of the sound manager, so the mixers can be dumped
    // without a manager. No audio service gives nullopt, which stays distinct from the empty array
    // of a service without mixers.
    registry.AddDumpSection("mixers", 510, [](engine::Scene& scene) -> std::optional<Json> {
        if (const auto* audio = scene.GetService<engine::audio::AudioSystem>()) {
            return DumpMixers(*audio);
        }
        return std::nullopt;
    });
}

// Register is local to this file and is reached through this object alone, whose construction
// during static initialisation hands it over. Removing the seemingly unused constant would lose
// the calls and both dump sections.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
