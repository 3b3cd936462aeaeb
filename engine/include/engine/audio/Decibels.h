#pragma once

namespace engine::audio {

/// Mixer volumes at or below this many decibels are silent.
inline constexpr float kSilentDecibels = -80.0f;
/// The loudest a mixer volume may be set, in decibels.
inline constexpr float kMaxDecibels = 20.0f;

/// 0 dB is unity gain; kSilentDecibels and below give 0.
float DecibelsToGain(float decibels);
/// Inverse of DecibelsToGain; gain 0 (or less) gives kSilentDecibels.
float GainToDecibels(float gain);

}  // namespace engine::audio
