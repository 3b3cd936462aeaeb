/*
 * Turns note names and pattern text into timed events, and beats into seconds. The pattern parser
 * reads tokens separated by white space and moves a beat cursor one step for each token except bar
 * lines. What a note means is left to the caller's resolver. A bad token is reported in the
 * pattern but still takes up its step, so later notes keep their place.
 */
#include "engine/audio/synth/Sequencer.h"

#include <cmath>
#include <sstream>

namespace engine::audio::synth {

std::optional<int> ParseNote(std::string_view name) {
    if (name.size() < 2 || name.size() > 4) {
        return std::nullopt;
    }
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') {
        return std::nullopt;
    }
    int note = kSemitones[letter - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++note;
        ++at;
    } else if (name[at] == 'b') {
        --note;
        ++at;
    }
    // A name such as C# ends here without an octave; the check must come before the next character
    // is read.
    if (at >= name.size()) {
        return std::nullopt;
    }
    int octave = 0;
    bool negative = false;
    if (name[at] == '-') {
        negative = true;
        ++at;
    }
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') {
        return std::nullopt;
    }
    octave = (name[at] - '0') * (negative ? -1 : 1);
    // Octave -1 starts at 0, so A4 is (4 + 1) * 12 + 9 = 69, and Cb4 falls just below C4 at 59.
    return (octave + 1) * 12 + note;
}

float NoteToHz(float midiNote) {
    return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f);
}

Pattern ParsePattern(std::string_view text, double stepBeats,
                     const std::function<std::optional<int>(std::string_view)>& resolve) {
    Pattern pattern;
    std::istringstream tokens{std::string(text)};
    std::string token;
    double beat = 0.0;
    // True while the last event may still be lengthened; a rest, or a token in which no note
    // resolved, ends that.
    bool canHold = false;
    while (tokens >> token) {
        if (token == "|") {
            continue;
        }
        if (token == "-") {
            if (canHold) {
                pattern.Events.back().LengthBeats += stepBeats;
            }
            beat += stepBeats;
            continue;
        }
        if (token == ".") {
            canHold = false;
            beat += stepBeats;
            continue;
        }
        NoteEvent event;
        event.StartBeat = beat;
        event.LengthBeats = stepBeats;
        std::string_view notes = token;
        if (notes.front() == '!') {
            event.Velocity = 1.0f;
            notes.remove_prefix(1);
        }
        bool bad = notes.empty();
        while (!notes.empty()) {
            const size_t plus = notes.find('+');
            const std::string_view one = notes.substr(0, plus);
            if (const std::optional<int> n = resolve(one)) {
                event.Notes.push_back(*n);
            } else {
                bad = true;
            }
            notes = plus == std::string_view::npos ? std::string_view{} : notes.substr(plus + 1);
        }
        if (bad) {
            pattern.Errors.push_back("'" + token + "' is not a note");
        }
        // A chord keeps the notes that resolved even when another failed, so it can both report an
        // error and sound.
        canHold = !event.Notes.empty();
        if (canHold) {
            pattern.Events.push_back(std::move(event));
        }
        beat += stepBeats;
    }
    pattern.LengthBeats = beat;
    return pattern;
}

double BeatToSeconds(double beat, double bpm, double swing) {
    const double whole = std::floor(beat);
    const double part = beat - whole;
    double shifted = beat;
    // Only the half-beat is swung, with a tolerance for rounding in summed steps: at swing 1, beat
    // 2.5 moves to about 2.667.
    if (std::abs(part - 0.5) < 1e-9) {
        shifted = beat + swing / 6.0;
    }
    return shifted * 60.0 / bpm;
}

}  // namespace engine::audio::synth
