/*
 * Gives the audio tests a scene they advance by hand and a record of the mixed samples to measure
 * afterwards. Step moves the clock and then runs a frame, in that order, so the frame sees the new
 * time. The mix goes to the sink, where it piles up until a test clears it. Sources play generated
 * tones, so the expected levels and lengths can be worked out on paper.
 */
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSink.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

namespace engine::audio::testing {

/// Keeps every sample the system mixes.
class CaptureSink final : public AudioSink {
public:
    void Write(std::span<const float> interleaved) override {
        // Appended across writes, so frame n sits at index 2n and size() / 2 is the number of
        // frames captured so far.
        samples.insert(samples.end(), interleaved.begin(), interleaved.end());
    }
    std::vector<float> samples;
};

/// A sine of `hz` at `amplitude`, `seconds` long.
inline std::shared_ptr<const AudioClip> Tone(float hz, float seconds, float amplitude = 1.0f,
                                             int sampleRate = 48000) {
    const auto frames = static_cast<size_t>(std::lround(seconds * sampleRate));
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz *
                                                             static_cast<double>(i) / sampleRate));
    }
    return AudioClip::Create("tone", sampleRate, 1, std::move(samples));
}

/// Root mean square of one channel of interleaved stereo, over frames [first, last).
inline double ChannelRms(std::span<const float> stereo, int channel, size_t first = 0,
                         size_t last = SIZE_MAX) {
    // The default SIZE_MAX turns into the frame count here, which is half the sample count in
    // stereo.
    last = std::min(last, stereo.size() / 2);
    double sum = 0.0;
    for (size_t i = first; i < last; ++i) {
        const double s = stereo[i * 2 + static_cast<size_t>(channel)];
        sum += s * s;
    }
    // An empty range answers 0.0 instead of dividing by zero, so a check for silence needs a
    // `first` that lies inside the capture.
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

/// A scene stepped by a manual clock with an audio service on the null device, a mixer
/// "Main" exposing "MasterVolume" and "MasterPitch", and a capture of the mix.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        mixer = audio.CreateMixer("Main");
        mixer->ExposeParameter("MasterVolume", mixer->GetMasterGroup(),
                               AudioMixerGroup::Property::Volume);
        mixer->ExposeParameter("MasterPitch", mixer->GetMasterGroup(),
                               AudioMixerGroup::Property::Pitch);
        audio.SetSink(&capture);
    }

    void Step(double seconds = 0.01) {
        clock.Advance(seconds);
        scene.RunFrame();
    }
    void Run(double seconds, double frame = 0.01) {
        // Rounded because the quotient of two decimal fractions can fall a hair short of a whole
        // number: 0.69 at the default frame must give 69 steps.
        const int frames = static_cast<int>(std::lround(seconds / frame));
        for (int i = 0; i < frames; ++i) {
            Step(frame);
        }
    }
    AudioSource* MakeSource(std::shared_ptr<const AudioClip> clip, bool routed = true) {
        auto* source = scene.CreateNode("source")->AddComponent<AudioSource>();
        source->SetClip(std::move(clip));
        if (routed) {
            source->SetOutputAudioMixerGroup(&mixer->GetMasterGroup());
        }
        return source;
    }

    // The order of these members matters: the scene takes the clock's address and the audio system
    // takes the scene, so each has to be built before its user.
    ManualClock clock;
    Scene scene{&clock};
    AudioSystem audio{scene, CreateNullAudioDevice()};
    AudioMixer* mixer = nullptr;
    CaptureSink capture;
};

}  // namespace engine::audio::testing
