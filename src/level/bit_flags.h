// BitFlagMgr: a fixed-size set of flags, eight per byte, least significant
// bit first. The renderer keeps one for the faces drawn this frame and one
// for the faces deferred to the translucent pass, zeroing them every frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

class BitFlagMgr {
public:
    // Makes room for n flags (n / 8 rounded up, at least one byte). The flags
    // are not cleared; the owner zeroes them before use.
    bool Create(int32_t n);
    // Sets flag i; true when it was clear.
    bool Insert(int32_t i);
    bool IsSet(int32_t i) const;
    // Clears every flag.
    void Zero() {
        if (bits_) std::memset(bits_.get(), 0, static_cast<size_t>(size_));
    }
    void Release() {
        bits_.reset();
        size_ = 0;
    }
    int32_t Size() const { return size_; }
    uint8_t* Bits() { return bits_.get(); }

private:
    std::unique_ptr<uint8_t[]> bits_;
    int32_t size_ = 0;
};
