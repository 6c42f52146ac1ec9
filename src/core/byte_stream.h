// ByteStream: a std::istream over bytes held elsewhere (a file read whole
// through the file system), with seeks, so that readers written for file
// streams read memory without copying it. The bytes must outlive the
// stream; nothing is ever written to them.
//
// open / is_open / close mirror std::ifstream's, so a reader that kept a
// file stream as a member can keep its checks: a stream is open from open
// (also over no bytes) until close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>

class ByteStreamBuffer : public std::streambuf {
public:
    ByteStreamBuffer() = default;
    ByteStreamBuffer(const void* data, size_t size) { Reset(data, size); }

    void Reset(const void* data, size_t size) {
        // The get area is only read from: the cast never leads to a write.
        char* begin = const_cast<char*>(static_cast<const char*>(data));
        if (!begin) size = 0;
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
        // Checked before adding: an offset from a file may be anything.
        if (off < -base || off > size - base) return pos_type(off_type(-1));
        setg(eback(), eback() + base + off, egptr());
        return pos_type(base + off);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
    std::streamsize showmanyc() override { return egptr() - gptr() > 0 ? egptr() - gptr() : -1; }
};

// The buffer is a base ahead of std::istream so that it exists before the
// stream is given its address.
class ByteStream : private ByteStreamBuffer, public std::istream {
public:
    ByteStream() : std::istream(static_cast<ByteStreamBuffer*>(this)) {}
    ByteStream(const void* data, size_t size) : ByteStream() { open(data, size); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Starts over on other bytes, with the state cleared.
    void open(const void* data, size_t size) {
        Reset(data, size);
        clear();
        open_ = true;
    }
    bool is_open() const { return open_; }
    void close() {
        Reset(nullptr, 0);
        open_ = false;
    }

private:
    bool open_ = false;
};
