#pragma once

#include "engine/audio/AudioSink.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine::audio {

class AudioClip;

/// Streams 16-bit PCM into a WAV file; the header's sizes are filled in by Close.
class WavFileWriter final : public AudioSink {
    struct Key {};

public:
    /// Null (logged) when the file cannot be created.
    static std::unique_ptr<WavFileWriter> Open(const std::filesystem::path& path, int sampleRate,
                                               int channels);
    WavFileWriter(Key, std::FILE* file, std::filesystem::path path, int sampleRate, int channels);
    ~WavFileWriter() override;
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    /// Interleaved samples in [-1, 1] (clipped beyond), a whole number of frames.
    void Write(std::span<const float> interleaved) override;
    /// Finishes the header and closes; false (logged) on a write error. Idempotent.
    bool Close();
    int64_t GetFramesWritten() const { return mFrames; }

private:
    std::FILE* mFile;
    std::filesystem::path mPath;
    int mSampleRate;
    int mChannels;
    int64_t mFrames = 0;
    bool mFailed = false;
    std::vector<int16_t> mScratch;
};

/// A whole WAV file in memory.
struct WavData {
    int SampleRate = 0;
    int Channels = 0;
    /// Interleaved, full scale = 1.
    std::vector<float> Samples;
};

/// Reads 16-bit PCM or 32-bit float WAV; nullopt (logged) for anything else or a damaged file.
std::optional<WavData> ReadWavFile(const std::filesystem::path& path);
/// Writes a clip as 16-bit PCM; false (logged) on failure.
bool WriteWavFile(const std::filesystem::path& path, const AudioClip& clip);

}  // namespace engine::audio
