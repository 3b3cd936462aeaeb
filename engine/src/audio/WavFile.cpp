/*
 * Writes 16-bit PCM WAV files piece by piece, and reads 16-bit PCM or 32-bit float ones back as
 * float samples. The writer's Open puts down a header with a data size of 0, Write appends samples
 * and counts frames, and Close goes back to fill in the real size. A failure on the way is
 * remembered in `mFailed` and reported by Close. Numbers are assembled byte by byte, so the host's
 * byte order does not matter.
 */
#include "engine/audio/WavFile.h"

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine::audio {

namespace {

constexpr uint32_t kHeaderBytes = 44;

void Put16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value & 0xff);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xff);
    }
}

uint16_t Get16(const uint8_t* in) {
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

uint32_t Get32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

/// The canonical 44-byte header of 16-bit PCM.
void MakeHeader(uint8_t* h, int sampleRate, int channels, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<uint16_t>(channels));
    Put32(h + 24, static_cast<uint32_t>(sampleRate));
    // Bytes per second, at two bytes a sample: 44100 Hz in stereo gives 176400. The field after it
    // is the size of one frame, here 4.
    Put32(h + 28, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(h + 32, static_cast<uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

// NaN and infinity become silence, as rounding them to an integer has no defined result. Full
// scale is 32767 both ways, so -1 gives -32767.
int16_t ToPcm(float sample) {
    if (!std::isfinite(sample)) {
        return 0;
    }
    return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

// Returns null only when the file cannot be opened. If the header cannot be written, the caller
// still gets a writer, which ignores Write and reports the failure from Close.
std::unique_ptr<WavFileWriter> WavFileWriter::Open(const std::filesystem::path& path,
                                                   int sampleRate, int channels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        log::Error("Audio: cannot write '{}': {}", path.string(), std::strerror(errno));
        return nullptr;
    }
    auto writer = std::make_unique<WavFileWriter>(Key{}, file, path, sampleRate, channels);
    uint8_t header[kHeaderBytes];
    MakeHeader(header, sampleRate, channels, 0);
    if (std::fwrite(header, 1, kHeaderBytes, file) != kHeaderBytes) {
        writer->mFailed = true;
    }
    return writer;
}

WavFileWriter::WavFileWriter(Key, std::FILE* file, std::filesystem::path path, int sampleRate,
                             int channels)
    : mFile(file), mPath(std::move(path)), mSampleRate(sampleRate), mChannels(channels) {}

WavFileWriter::~WavFileWriter() {
    Close();
}

// Expects whole frames, as the header's size is worked out from the frame count. After a failure
// it does nothing.
void WavFileWriter::Write(std::span<const float> interleaved) {
    if (mFile == nullptr || mFailed) {
        return;
    }
    mScratch.resize(interleaved.size());
    for (size_t i = 0; i < interleaved.size(); ++i) {
        const uint16_t pcm = static_cast<uint16_t>(ToPcm(interleaved[i]));
        // Little-endian on disk whatever the host.
        uint8_t bytes[2];
        Put16(bytes, pcm);
        // `mScratch` holds bytes in disk order, so its values are not meant to be read as numbers.
        std::memcpy(&mScratch[i], bytes, 2);
    }
    if (std::fwrite(mScratch.data(), sizeof(int16_t), mScratch.size(), mFile) != mScratch.size()) {
        mFailed = true;
        return;
    }
    // 960 samples in stereo count as 480 frames.
    mFrames += static_cast<int64_t>(interleaved.size()) / mChannels;
}

// May be called again: with the file already closed it just repeats the result, which is what
// happens when the destructor follows an explicit Close.
bool WavFileWriter::Close() {
    if (mFile == nullptr) {
        return !mFailed;
    }
    const uint64_t dataBytes = static_cast<uint64_t>(mFrames) * mChannels * 2;
    // The RIFF size is 36 more than the data size and must fit 32 bits as well.
    if (dataBytes > 0xffffffffull - 36) {
        log::Error("Audio: '{}' is longer than a WAV file can hold; its header is wrong",
                   mPath.string());
        mFailed = true;
    }
    uint8_t header[kHeaderBytes];
    MakeHeader(header, mSampleRate, mChannels, static_cast<uint32_t>(dataBytes));
    if (std::fseek(mFile, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, kHeaderBytes, mFile) != kHeaderBytes) {
        mFailed = true;
    }
    // Closing flushes what is still buffered, so a full disk may show up only here.
    if (std::fclose(mFile) != 0) {
        mFailed = true;
    }
    mFile = nullptr;
    if (mFailed) {
        log::Error("Audio: writing '{}' failed; the file is incomplete", mPath.string());
    }
    return !mFailed;
}

// Reads the whole file, then walks its chunks until the first data chunk, which ends the search.
// Every failure is logged and gives nullopt.
std::optional<WavData> ReadWavFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::Error("Audio: cannot read '{}'", path.string());
        return std::nullopt;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto fail = [&](const char* why) -> std::optional<WavData> {
        log::Error("Audio: '{}' is not a WAV file we can read: {}", path.string(), why);
        return std::nullopt;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail("no RIFF/WAVE header");
    }
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    size_t at = 12;
    // A chunk is a 4-byte name, a 4-byte size and the body; fewer than 8 bytes left cannot start
    // another.
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Get32(&bytes[at + 4]);
        const size_t body = at + 8;
        // A writer that never got to finish its header leaves 0 or a too-large data size.
        const size_t available = bytes.size() - body;
        // Cut to what the file holds, so the reads below stay inside `bytes`.
        const size_t length = std::min<size_t>(size, available);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (length < 16) {
                return fail("short format chunk");
            }
            format = Get16(&bytes[body]);
            channels = Get16(&bytes[body + 2]);
            sampleRate = static_cast<int>(Get32(&bytes[body + 4]));
            bits = Get16(&bytes[body + 14]);
            // This tag says that the real one stands 24 bytes into the chunk, hence the need for
            // 26 bytes.
            if (format == 0xfffe && length >= 26) {
                format = Get16(&bytes[body + 24]);  // the sub-format's tag
            }
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The samples cannot be understood without the format, so its chunk has to come first.
            if (channels < 1 || channels > 8 || sampleRate <= 0) {
                return fail("data before a valid format chunk");
            }
            WavData data;
            data.SampleRate = sampleRate;
            data.Channels = channels;
            // With a size of 0 the rest of the file is taken as samples.
            const size_t usable = (size == 0 ? available : length);
            if (format == 1 && bits == 16) {
                data.Samples.resize(usable / 2);
                for (size_t i = 0; i < data.Samples.size(); ++i) {
                    data.Samples[i] =
                        static_cast<float>(static_cast<int16_t>(Get16(&bytes[body + 2 * i]))) /
                        32768.0f;
                }
            } else if (format == 3 && bits == 32) {
                data.Samples.resize(usable / 4);
                for (size_t i = 0; i < data.Samples.size(); ++i) {
                    const uint32_t raw = Get32(&bytes[body + 4 * i]);
                    std::memcpy(&data.Samples[i], &raw, 4);
                }
            } else {
                return fail("only 16-bit PCM and 32-bit float are supported");
            }
            // Drops an unfinished last frame: 7 samples in stereo become 6.
            data.Samples.resize(data.Samples.size() - data.Samples.size() % channels);
            return data;
        }
        // Chunk bodies are padded to an even length: one of 5 bytes moves on by 6.
        at = body + length + (length & 1);
    }
    return fail("no data chunk");
}

// Calls Close itself rather than leaving it to the destructor, which could not return the result.
bool WriteWavFile(const std::filesystem::path& path, const AudioClip& clip) {
    std::unique_ptr<WavFileWriter> writer =
        WavFileWriter::Open(path, clip.GetSampleRate(), clip.GetChannels());
    if (writer == nullptr) {
        return false;
    }
    writer->Write(clip.GetSamples());
    return writer->Close();
}

}  // namespace engine::audio
