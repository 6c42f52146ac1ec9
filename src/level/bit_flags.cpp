// The fixed-size flag sets (bit_flags.h): sizing, setting, testing, zeroing.
#include "level/bit_flags.h"

#include <new>

#include "core/log.h"

// Flag i is bit i % 8 of byte i / 8, and size_ counts bytes, so 9 flags take 2 bytes and indices
// up to 15 pass the range checks.
bool BitFlagMgr::Create(int32_t n) {
    if (n < 0) return LogFail("BitFlagMgr::Create", "invalid number of flags");
    Release();
    int32_t bytes = n / 8 + (n % 8 != 0 ? 1 : 0);
    if (bytes < 1) bytes = 1;
    bits_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!bits_) return LogFail("BitFlagMgr::Create", "Failed to allocate memory");
    size_ = bytes;
    return true;
}

bool BitFlagMgr::Insert(int32_t i) {
    // Before Create size_ is 0, so every index is refused before bits_ is read.
    if (i < 0 || static_cast<int64_t>(i) >= 8 * static_cast<int64_t>(size_))
        return LogFail("BitFlagMgr::Insert", "invalid iPos");
    // Flag 13 gives byte 1 and mask 0x20.
    uint8_t mask = static_cast<uint8_t>(1u << (i % 8));
    uint8_t& byte = bits_[static_cast<size_t>(i / 8)];
    if (byte & mask) return false;
    byte |= mask;
    return true;
}

bool BitFlagMgr::IsSet(int32_t i) const {
    if (i < 0 || static_cast<int64_t>(i) >= 8 * static_cast<int64_t>(size_))
        return LogFail("BitFlagMgr::IsSet", "invalid iPos");
    return (bits_[static_cast<size_t>(i / 8)] >> (i % 8)) & 1u;
}
