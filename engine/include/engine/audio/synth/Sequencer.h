#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio::synth {

/// MIDI note number of a name like "A4" (69), "C#3" or "Bb2"; nullopt for anything else.
std::optional<int> ParseNote(std::string_view name);
/// Equal temperament around A4 = 440 Hz; fractional notes bend between.
float NoteToHz(float midiNote);

/// One step of a pattern that sounds: its notes (or drum voices) from its start for its
/// length, both in beats.
struct NoteEvent {
    double StartBeat = 0.0;
    double LengthBeats = 0.0;
    std::vector<int> Notes;
    /// 1 for an accented step ("!C5"), else 0.8.
    float Velocity = 0.8f;
};

/// A pattern read from text.
struct Pattern {
    std::vector<NoteEvent> Events;
    double LengthBeats = 0.0;
    /// One line per token that could not be read (it then counts as a rest).
    std::vector<std::string> Errors;
};

/// Reads a step pattern: tokens separated by spaces, each one step of `stepBeats` beats.
///   C5, F#4+A4+C#5   a note or a chord (notes joined by '+'), "!" in front accents it
///   .                a rest
///   -                holds the previous note one step longer
///   |                a bar line, ignored
/// `resolve` turns one note token into a number (ParseNote by default; drum tracks map
/// their letters).
Pattern ParsePattern(
    std::string_view text, double stepBeats,
    const std::function<std::optional<int>(std::string_view)>& resolve = ParseNote);

/// Beats to seconds with swing: an off-beat eighth (half way through a beat) comes late by
/// swing / 6 of a beat, so swing 1 is a full triplet shuffle.
double BeatToSeconds(double beat, double bpm, double swing);

}  // namespace engine::audio::synth
