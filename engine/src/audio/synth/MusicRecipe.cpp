// Music loops and jingles from step patterns: each track is an instrument (or a drum kit)
// playing its patterns in a given order, with its own level, pan and echo.

#include "Recipes.h"

#include "engine/audio/synth/Envelope.h"
#include "engine/audio/synth/Filter.h"
#include "engine/audio/synth/Noise.h"
#include "engine/audio/synth/Oscillator.h"
#include "engine/audio/synth/Sequencer.h"

#include <algorithm>
#include <fmt/format.h>

#include <map>
#include <numbers>
#include <thread>

namespace engine::audio::synth {

namespace {

// Phases in this code are counted in cycles, not radians, and are multiplied by this only inside
// sin.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The settings of one pitched track, shared unchanged by all its notes; each note builds its own
// oscillators and filter from them.
struct Instrument {
    Waveform wave = Waveform::Saw;
    float duty = 0.5f;
    float detune = 0.0f;  // cents of a second oscillator; 0 = one oscillator
    Adsr envelope;
    float cutoff = 20000.0f;
    float filterEnvelope = 0.0f;  // octaves above the cutoff at the note's start
    float filterDecay = 0.1f;
    float q = 0.707f;
    float vibratoRate = 0.0f;
    float vibratoDepth = 0.0f;  // cents
    float vibratoDelay = 0.15f;
    float fmRatio = 0.0f;
    float fmIndex = 0.0f;
    float fmDecay = 0.3f;
    float gate = 0.9f;  // how much of its written length a note is held

    // Member initialisers double as the defaults here, except for the envelope, whose defaults are
    // written in the calls.
    static Instrument Read(ClipParams& p) {
        Instrument i;
        i.wave = p.Wave("wave", i.wave);
        i.duty = p.Number("duty", i.duty, 0.05f, 0.95f);
        i.detune = p.Number("detune", i.detune, 0.0f, 100.0f);
        i.envelope.Attack = p.Number("attack", 0.005f, 0.0005f, 10.0f);
        i.envelope.Decay = p.Number("decay", 0.15f, 0.001f, 10.0f);
        i.envelope.Sustain = p.Number("sustain", 0.6f, 0.0f, 1.0f);
        i.envelope.Release = p.Number("release", 0.12f, 0.001f, 10.0f);
        i.cutoff = p.Number("cutoff", i.cutoff, 50.0f, 20000.0f);
        i.filterEnvelope = p.Number("filterEnvelope", i.filterEnvelope, 0.0f, 8.0f);
        i.filterDecay = p.Number("filterDecay", i.filterDecay, 0.001f, 10.0f);
        i.q = p.Number("q", i.q, 0.5f, 20.0f);
        i.vibratoRate = p.Number("vibratoRate", i.vibratoRate, 0.0f, 20.0f);
        i.vibratoDepth = p.Number("vibratoDepth", i.vibratoDepth, 0.0f, 200.0f);
        i.vibratoDelay = p.Number("vibratoDelay", i.vibratoDelay, 0.0f, 4.0f);
        i.fmRatio = p.Number("fmRatio", i.fmRatio, 0.0f, 16.0f);
        i.fmIndex = p.Number("fmIndex", i.fmIndex, 0.0f, 20.0f);
        i.fmDecay = p.Number("fmDecay", i.fmDecay, 0.001f, 10.0f);
        i.gate = p.Number("gate", i.gate, 0.05f, 1.0f);
        return i;
    }
};

// The order must match the letters in DrumIndex: the index found there travels through the pattern
// as a note number and is compared with these values in RenderDrum.
enum Drum { kKick, kSnare, kHat, kOpenHat, kClap, kTom, kRim };

// Gives the position of a one-letter token, so "h" becomes 2, which is kHat. An unknown token
// yields no value. The loop bound has to grow with the table.
std::optional<int> DrumIndex(std::string_view token) {
    static constexpr std::string_view kLetters[] = {"k", "s", "h", "o", "c", "t", "r"};
    for (int i = 0; i < 7; ++i) {
        if (token == kLetters[i]) {
            return i;
        }
    }
    return std::nullopt;
}

// The decays are exponential time constants in seconds, not total lengths; RenderDrum lets a drum
// sound for several of them.
struct Kit {
    float kickPitch = 150.0f;
    float kickEnd = 45.0f;
    float kickDecay = 0.25f;
    float snareTone = 190.0f;
    float snareDecay = 0.15f;
    float hatDecay = 0.04f;
    float openHatDecay = 0.3f;
    float hatCutoff = 7000.0f;
    float clapDecay = 0.12f;
    float tomPitch = 140.0f;

    static Kit Read(ClipParams& p) {
        Kit k;
        k.kickPitch = p.Number("kickPitch", k.kickPitch, 20.0f, 1000.0f);
        k.kickEnd = p.Number("kickEnd", k.kickEnd, 20.0f, 1000.0f);
        k.kickDecay = p.Number("kickDecay", k.kickDecay, 0.01f, 2.0f);
        k.snareTone = p.Number("snareTone", k.snareTone, 50.0f, 2000.0f);
        k.snareDecay = p.Number("snareDecay", k.snareDecay, 0.01f, 2.0f);
        k.hatDecay = p.Number("hatDecay", k.hatDecay, 0.005f, 2.0f);
        k.openHatDecay = p.Number("openHatDecay", k.openHatDecay, 0.01f, 4.0f);
        k.hatCutoff = p.Number("hatCutoff", k.hatCutoff, 1000.0f, 18000.0f);
        k.clapDecay = p.Number("clapDecay", k.clapDecay, 0.01f, 2.0f);
        k.tomPitch = p.Number("tomPitch", k.tomPitch, 30.0f, 1000.0f);
        return k;
    }
};

/// Where a track's sound goes while it is made: a mono buffer that wraps for a loop.
struct TrackBuffer {
    // Borrowed, not owned: the vector must outlive this object and already have its full size.
    std::vector<float>& samples;
    float rate;
    bool loop;
};

// Adds one note to the track. Each frame combines pitch with vibrato, a tone from either frequency
// modulation or the oscillators, an optional filter sweep and the envelope level. Nothing is
// overwritten, so chords and overlapping notes sum.
void RenderNote(TrackBuffer& out, const Instrument& ins, float hz, double start, double held,
                float amplitude) {
    const float rate = out.rate;
    const auto first = static_cast<size_t>(std::llround(start * rate));
    const float heldSeconds = static_cast<float>(held);
    const size_t frames = FrameCount(ins.envelope.Length(heldSeconds), static_cast<int>(rate));
    Oscillator a(ins.wave, rate, ins.duty);
    Oscillator b(ins.wave, rate, ins.duty);
    b.SetPhase(0.37);  // not in step with the first, or the detune starts as a thud
    const float detuneRatio = std::pow(2.0f, ins.detune / 1200.0f);
    // At the default cutoff of 20000 with no sweep the filter is skipped altogether. A sweep turns
    // it on even for a high cutoff.
    const bool filtered = ins.cutoff < 19000.0f || ins.filterEnvelope > 0.0f;
    StateVariableFilter filter(rate, StateVariableFilter::Mode::LowPass, ins.cutoff, ins.q);
    double carrier = 0.0;
    double modulator = 0.0;
    for (size_t j = 0; j < frames; ++j) {
        const float t = static_cast<float>(j) / rate;
        const float level = ins.envelope.At(t, heldSeconds);
        float f = hz;
        // The vibrato waits for its delay and then deepens over 0.2 seconds: with a delay of 0.15
        // it has half its depth at t = 0.25.
        if (ins.vibratoDepth > 0.0f && t > ins.vibratoDelay) {
            const float depth = ins.vibratoDepth * std::min(1.0f, (t - ins.vibratoDelay) / 0.2f);
            f *= std::pow(
                2.0f, depth / 1200.0f * static_cast<float>(std::sin(kTwoPi * ins.vibratoRate * t)));
        }
        float s = 0.0f;
        // Frequency modulation takes precedence, so wave, duty and detune have no effect when both
        // of its values are set.
        if (ins.fmRatio > 0.0f && ins.fmIndex > 0.0f) {
            const double index = ins.fmIndex * ExponentialDecay(t, ins.fmDecay);
            s = static_cast<float>(
                std::sin(kTwoPi * carrier + index * std::sin(kTwoPi * modulator)));
            // Phase is accumulated from the current pitch rather than computed as pitch times t,
            // which would make it jump whenever vibrato changes the pitch.
            carrier += f / rate;
            modulator += f * ins.fmRatio / rate;
        } else {
            s = a.Next(f);
            if (ins.detune > 0.0f) {
                s = 0.5f * (s + b.Next(f * detuneRatio));
            }
        }
        if (filtered) {
            // Retuning costs a tan and a pow, so it is done every 16 frames. Frame 0 is included,
            // so the sweep is in place from the first sample.
            if (j % 16 == 0) {
                // The sweep is in octaves and decays towards the plain cutoff: 1000 Hz with a
                // filterEnvelope of 2 starts at 4000 Hz and is near 1665 Hz after one filterDecay.
                const float sweep = ins.filterEnvelope * ExponentialDecay(t, ins.filterDecay);
                filter.Set(std::min(ins.cutoff * std::pow(2.0f, sweep), 19000.0f), ins.q);
            }
            s = filter.Process(s);
        }
        // The index may run past the end of the buffer; the loop flag goes along so that the
        // overhang of a late note can land at the start.
        AddAt(out.samples, first + j, amplitude * level * s, out.loop);
    }
}

// Adds one drum hit. The first switch fixes how long it sounds, the second makes its samples, so a
// new drum needs a case in both as well as a letter in DrumIndex. The seed fixes the noise: the
// same seed gives the same hit.
void RenderDrum(TrackBuffer& out, const Kit& kit, int drum, double start, float amplitude,
                uint32_t seed) {
    const float rate = out.rate;
    const auto first = static_cast<size_t>(std::llround(start * rate));
    Noise noise(seed);
    StateVariableFilter high(rate, StateVariableFilter::Mode::HighPass, kit.hatCutoff, 0.7f);
    // Tuned for the clap; the rim retunes it in its own case.
    StateVariableFilter band(rate, StateVariableFilter::Mode::BandPass, 1500.0f, 1.2f);
    StateVariableFilter snappy(rate, StateVariableFilter::Mode::HighPass, 1200.0f, 0.7f);
    float length = 0.3f;
    switch (drum) {
        case kKick:
            // Five time constants bring the level down to about 0.7 percent, little enough for the
            // closing fade to finish unheard.
            length = kit.kickDecay * 5.0f;
            break;
        case kSnare:
            length = kit.snareDecay * 5.0f;
            break;
        case kHat:
            length = kit.hatDecay * 6.0f;
            break;
        case kOpenHat:
            length = kit.openHatDecay * 5.0f;
            break;
        case kClap:
            length = kit.clapDecay * 5.0f + 0.03f;
            break;
        case kTom:
            // Five times the fixed 0.2 second decay used for this drum below.
            length = 1.0f;
            break;
        case kRim:
            length = 0.05f;
            break;
        default:
            break;
    }
    const size_t frames = FrameCount(length, static_cast<int>(rate));
    double phase = 0.0;
    for (size_t j = 0; j < frames; ++j) {
        const float t = static_cast<float>(j) / rate;
        const float white = noise.Next();
        float s = 0.0f;
        switch (drum) {
            // The pitch drops quickly from kickPitch to kickEnd: at the defaults it starts at 150
            // Hz and is near 84 Hz after 0.03 seconds.
            case kKick: {
                const float hz =
                    kit.kickEnd + (kit.kickPitch - kit.kickEnd) * ExponentialDecay(t, 0.03f);
                // A sine body plus a noise click at the front that is gone within some ten
                // milliseconds.
                s = static_cast<float>(std::sin(kTwoPi * phase)) *
                        ExponentialDecay(t, kit.kickDecay) +
                    0.3f * white * ExponentialDecay(t, 0.002f);
                // The pitch changes from frame to frame, so the phase has to be summed step by
                // step to stay continuous.
                phase += hz / rate;
                break;
            }
            case kSnare:
                // The tone dies on a fixed 50 millisecond constant while the noise follows
                // snareDecay, so that setting lengthens the rattle and not the note beneath it.
                s = 0.5f * static_cast<float>(std::sin(kTwoPi * phase)) *
                        ExponentialDecay(t, 0.05f) +
                    0.8f * snappy.Process(white) * ExponentialDecay(t, kit.snareDecay);
                phase += kit.snareTone / rate;
                break;
            case kHat:
                s = 0.6f * high.Process(white) * ExponentialDecay(t, kit.hatDecay);
                break;
            case kOpenHat:
                s = 0.5f * high.Process(white) * ExponentialDecay(t, kit.openHatDecay);
                break;
            case kClap: {
                // Several hands a few milliseconds apart, then the room.
                const float burst = std::fmod(t, 0.011f);
                // The burst time restarts every 11 milliseconds and the hands stop at 33, which
                // makes three claps, at 0, 11 and 22 milliseconds. The longer decay beneath them
                // runs from the start.
                const float hands = t < 0.033f ? ExponentialDecay(burst, 0.003f) : 0.0f;
                s = 1.5f * band.Process(white) *
                    (hands + 0.6f * ExponentialDecay(t, kit.clapDecay));
                break;
            }
            case kTom: {
                // Falls from tomPitch to 65 percent of it: 140 Hz sinks towards 91 Hz.
                const float hz = kit.tomPitch * (0.65f + 0.35f * ExponentialDecay(t, 0.08f));
                s = static_cast<float>(std::sin(kTwoPi * phase)) * ExponentialDecay(t, 0.2f);
                phase += hz / rate;
                break;
            }
            case kRim:
                // A higher and much narrower band than the clap's gives the noise a pitch. Set
                // leaves the filter's state alone, so repeating the call does not interrupt the
                // ringing.
                band.Set(1700.0f, 6.0f);
                s = 2.0f * band.Process(white) * ExponentialDecay(t, 0.008f);
                break;
            default:
                break;
        }
        // Takes the hit to zero within its own length, so cutting the decay there makes no click.
        s *= EdgeFade(t, length, 0.0003f, 0.01f);
        AddAt(out.samples, first + j, amplitude * s, out.loop);
    }
}

/// A feedback echo; around the loop for a loop, so that the echoes of the last bar fall on
/// the first.
void ApplyEcho(std::vector<float>& samples, size_t delay, float feedback, float mix, bool loop) {
    // A delay of the whole buffer or more gives no echo rather than a wrapped one. The limit also
    // keeps the unsigned index sum below from going under zero.
    if (delay == 0 || delay >= samples.size() || mix <= 0.0f) {
        return;
    }
    const size_t n = samples.size();
    // The echo is built apart from the dry sound, since the second pass has to read the samples
    // unchanged.
    std::vector<float> echo(n, 0.0f);
    // On the first pass around a loop, the opening frames read an echo tail that is still zero.
    // The second pass recomputes them with the tail now filled in, so repeats carry across the
    // seam.
    const int passes = loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            if (i < delay && !loop) {
                continue;
            }
            // Steps back by the delay and wraps: with n = 8 and a delay of 3, frame 1 reads frame
            // 6.
            const size_t from = (i + n - delay) % n;
            // Each repeat is the previous one times the feedback: a single click with feedback 0.3
            // and mix 0.5 comes back at 0.5, 0.15 and 0.045.
            echo[i] = samples[from] + feedback * echo[from];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        samples[i] += mix * echo[i];
    }
}

/// Everything one track will play, read and checked before any sound is made, so that
/// the tracks can then be made side by side without touching the parameters or the log.
struct TrackPlan {
    // One sound to make, with times in seconds from the start of the piece. The note is a Drum
    // value on a drum track and a shifted note number otherwise. Drums leave held at zero, and
    // pitched notes leave seed at zero.
    struct Hit {
        double start = 0.0;
        double held = 0.0;
        int note = 0;
        float velocity = 1.0f;
        uint32_t seed = 0;
    };
    bool drums = false;
    Instrument instrument;
    Kit kit;
    std::vector<Hit> hits;
    size_t echoDelay = 0;
    float echoFeedback = 0.0f;
    float echoMix = 0.0f;
    // Left, then right; applied when the tracks are mixed, so a track is rendered in mono at its
    // own level.
    float gain[2] = {0.0f, 0.0f};
};

// Reads one track's parameters and lays its patterns end to end as a flat list of timed hits.
// Problems are reported as warnings and the offending part is left out, so a plan always comes
// back, possibly with no hits.
TrackPlan PlanTrack(ClipParams& t, size_t trackIndex, const RenderContext& c, float bpm,
                    float swing, double totalBeats) {
    TrackPlan plan;
    t.Text("name", "");  // for people reading the catalogue
    const float volume = t.Number("volume", 0.3f, 0.0f, 4.0f);
    const float pan = t.Number("pan", 0.0f, -1.0f, 1.0f);
    const double step = t.Number("step", 0.5f, 1.0f / 32.0f, 64.0f);
    // In semitones: one octave up with a transpose of -5 gives 7. It is added to pitched notes
    // only, because a drum's number is an index.
    const int shift = 12 * t.Integer("octave", 0, -4, 4) + t.Integer("transpose", 0, -24, 24);
    // The mere presence of a kit makes this a drum track, and its instrument settings are then not
    // read.
    plan.drums = t.Has("kit");
    ClipParams kitParams = t.Child("kit");
    ClipParams instrumentParams = t.Child("instrument");
    if (plan.drums) {
        plan.kit = Kit::Read(kitParams);
    } else {
        plan.instrument = Instrument::Read(instrumentParams);
    }
    ClipParams echoParams = t.Child("echo");
    const float echoBeats = echoParams.Number("time", 0.75f, 0.01f, 16.0f);
    plan.echoFeedback = echoParams.Number("feedback", 0.3f, 0.0f, 0.95f);
    plan.echoMix = echoParams.Number("mix", 0.0f, 0.0f, 1.0f);
    // Converts beats to frames, so the echo keeps time with the tempo: 0.75 beats at 110 bpm and
    // 48000 Hz is 19636 frames.
    plan.echoDelay = static_cast<size_t>(std::llround(echoBeats * 60.0 / bpm * c.SampleRate));
    // Centre at full level in both channels, as the engine pans.
    plan.gain[0] = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    plan.gain[1] = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);

    std::map<std::string, Pattern> patterns;
    // The map sorts by name, so the sequence in which the patterns were listed is kept separately
    // for tracks that give no order.
    std::vector<std::string> fileOrder;
    for (const auto& [name, text] : t.TextMap("patterns", 64)) {
        Pattern pattern =
            plan.drums ? ParsePattern(text, step, DrumIndex) : ParsePattern(text, step);
        for (const std::string& error : pattern.Errors) {
            t.Warn(fmt::format("pattern '{}': {}; played as a rest", name, error));
        }
        patterns[name] = std::move(pattern);
        fileOrder.push_back(name);
    }
    std::vector<std::string> order = t.Texts("order", 1024);
    // Without an order, each pattern plays once as listed.
    if (order.empty()) {
        order = fileOrder;
    }
    double cursor = 0.0;
    bool overran = false;
    for (const std::string& name : order) {
        const auto found = patterns.find(name);
        if (found == patterns.end()) {
            // An unknown name takes up no time: the cursor stays put and the next pattern moves
            // up.
            t.Warn(fmt::format("'order' names a pattern '{}' that does not exist", name));
            continue;
        }
        for (const NoteEvent& event : found->second.Events) {
            const double beat = cursor + event.StartBeat;
            // Events starting at or after the end are dropped; the small margin catches a beat
            // that rounding left just short of it. A note that starts in time may still ring past
            // the end.
            if (beat >= totalBeats - 1e-9) {
                overran = true;
                continue;
            }
            // Start and end both go through the swing, so a note's length follows the swung beat
            // instead of its written one.
            const double start = BeatToSeconds(beat, bpm, swing);
            const double end = BeatToSeconds(beat + event.LengthBeats, bpm, swing);
            for (const int note : event.Notes) {
                TrackPlan::Hit hit;
                hit.start = start;
                hit.velocity = event.Velocity;
                if (plan.drums) {
                    hit.note = note;
                    // The number differs for every hit in the piece as long as there are at most
                    // 16 tracks, the limit RenderMusic asks for: the third hit of track 1 gets 2 *
                    // 16 + 1 = 33. Fixing it here makes the noise independent of thread timing.
                    hit.seed = Noise::Derive(
                        c.Seed, static_cast<uint32_t>(plan.hits.size() * 16 + trackIndex));
                } else {
                    hit.note = note + shift;
                    // Half a beat at 120 bpm without swing lasts 0.25 seconds and is held for
                    // 0.225 at the default gate. The floor keeps very short notes from vanishing.
                    hit.held = std::max(0.01, (end - start) * plan.instrument.gate);
                }
                plan.hits.push_back(hit);
            }
        }
        // Moves on by the pattern's full length, rests included, even if some of its events were
        // dropped.
        cursor += found->second.LengthBeats;
    }
    // Also warns when the patterns fall short of the end, which would leave silence there.
    if (overran || std::abs(cursor - totalBeats) > 1e-6) {
        t.Warn(fmt::format("its patterns last {} beats, the piece {}", cursor, totalBeats));
    }
    return plan;
}

// Runs on a worker thread, so it only reads the plan and the context and writes to a buffer of its
// own.
std::vector<float> RenderTrack(const TrackPlan& plan, size_t frames, const RenderContext& c) {
    std::vector<float> samples(frames, 0.0f);
    TrackBuffer out{samples, static_cast<float>(c.SampleRate), c.Loop};
    for (const TrackPlan::Hit& hit : plan.hits) {
        if (plan.drums) {
            RenderDrum(out, plan.kit, hit.note, hit.start, hit.velocity, hit.seed);
        } else {
            RenderNote(out, plan.instrument, NoteToHz(static_cast<float>(hit.note)), hit.start,
                       hit.held, hit.velocity);
        }
    }
    // Must follow the last hit, because the echo is computed from the finished track.
    ApplyEcho(samples, plan.echoDelay, plan.echoFeedback, plan.echoMix, c.Loop);
    return samples;
}

}  // namespace

// Works in stages: read the piece, plan each track, render the tracks on threads, mix them to
// stereo and interleave the result. Anything that reads parameters or warns has to happen before
// the threads start.
RenderedClip RenderMusic(ClipParams& p, const RenderContext& c) {
    const float bpm = p.Number("bpm", 110.0f, 30.0f, 300.0f);
    const int beatsPerBar = p.Integer("beatsPerBar", 4, 1, 16);
    const int bars = p.Integer("bars", 8, 1, 256);
    const float swing = p.Number("swing", 0.0f, 0.0f, 1.0f);
    const float tail = p.Number("tail", 1.0f, 0.0f, 10.0f);
    const double totalBeats = static_cast<double>(bars) * beatsPerBar;
    // The defaults give 8 * 4 = 32 beats, about 17.5 seconds at 110 bpm.
    const double seconds = totalBeats * 60.0 / bpm;
    if (seconds > 300.0) {
        p.Warn("a piece longer than 5 minutes is cut there");
    }
    // A loop must last exactly its beats to repeat in time, and its overhang wraps to the start; a
    // one-shot gets extra room for releases and echoes to die away.
    const size_t frames =
        FrameCount(std::min(seconds, 300.0) + (c.Loop ? 0.0 : tail), c.SampleRate);

    std::vector<ClipParams> tracks = p.Children("tracks", 16);
    if (tracks.empty()) {
        p.Warn("no tracks; the piece is silent");
    }
    std::vector<TrackPlan> plans;
    for (size_t ti = 0; ti < tracks.size(); ++ti) {
        plans.push_back(PlanTrack(tracks[ti], ti, c, bpm, swing, totalBeats));
    }
    // The tracks are independent until they are summed, in order: made side by side they
    // come out the same as one after another, only sooner.
    std::vector<std::vector<float>> rendered(plans.size());
    std::vector<std::thread> workers;
    for (size_t ti = 0; ti < plans.size(); ++ti) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        // Each thread writes only its own element of rendered, which already has its final size,
        // so no lock is needed.
        workers.emplace_back([&, ti] { rendered[ti] = RenderTrack(plans[ti], frames, c); });
    }
    for (std::thread& worker : workers) {
        // Joining here makes the results complete before the mix reads them, and keeps the threads
        // from outliving the locals they refer to.
        worker.join();
    }

    std::vector<float> left(frames, 0.0f);
    std::vector<float> right(frames, 0.0f);
    for (size_t ti = 0; ti < plans.size(); ++ti) {
        for (size_t i = 0; i < frames; ++i) {
            left[i] += plans[ti].gain[0] * rendered[ti][i];
            right[i] += plans[ti].gain[1] * rendered[ti][i];
        }
    }
    if (c.Loop) {
        // Done on the finished mix and for each side separately, since panning can give the two
        // sides different offsets.
        RemoveDc(left);
        RemoveDc(right);
    }
    RenderedClip result;
    result.Channels = 2;
    result.Samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Left and right alternate, so frame 3 occupies samples 6 and 7.
        result.Samples[i * 2] = left[i];
        result.Samples[i * 2 + 1] = right[i];
    }
    return result;
}

}  // namespace engine::audio::synth
