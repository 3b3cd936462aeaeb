/*
 * Appends bytes to a vector whose size is the capacity, and tracks the written length separately.
 */
#include "game/persistence/ByteBuffer.h"

#include <algorithm>

#include <cstring>

namespace openmoto {

void ByteBuffer::WriteByte(uint8_t value) {
    EnsureCapacity(mSize + 1);
    mBytes[mSize++] = value;
}

void ByteBuffer::Write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    EnsureCapacity(mSize + bytes.size());
    std::memcpy(mBytes.data() + mSize, bytes.data(), bytes.size());
    mSize += bytes.size();
}

void ByteBuffer::EnsureCapacity(size_t needed) {
    if (needed <= mBytes.size()) {
        return;
    }
    // With 256 bytes full, one more byte gives 512, while a single write of 1000 gives exactly
    // 1256.
    mBytes.resize(std::max({needed, size_t{256}, mBytes.size() * 2}), 0);
}

}  // namespace openmoto
