#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace openmoto {

/// A byte buffer that grows like the platform's in-memory stream: from capacity 0 to the
/// largest of the size needed, 256 bytes and twice the old capacity.
///
/// The stored slot text encodes the whole capacity, so the zero tail is part of the format.
class ByteBuffer {
public:
    void WriteByte(uint8_t value);
    /// Counts as one write for the growth rule.
    void Write(std::span<const uint8_t> bytes);

    size_t Size() const { return mSize; }
    size_t Capacity() const { return mBytes.size(); }

    /// The bytes written so far.
    std::span<const uint8_t> Written() const { return {mBytes.data(), mSize}; }
    /// The whole capacity: the written bytes followed by zeros.
    std::span<const uint8_t> Whole() const { return mBytes; }

private:
    void EnsureCapacity(size_t needed);

    std::vector<uint8_t> mBytes;  // size() is the capacity; unwritten bytes stay zero
    size_t mSize = 0;
};

}  // namespace openmoto
