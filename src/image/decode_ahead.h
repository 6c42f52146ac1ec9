// DecodeAhead: the image files a load is about to read (Hint, in the order
// it expects them), read and decoded ahead on the worker pool a window at a
// time. docs/architecture.md ("A load") describes the window.
//
// Rules: it answers on the thread that made it, handed down in the load's
// LoadContext; Image::Load takes the pixels from it only when they were
// decoded from the very bytes it is given, and writes the decoding's log
// entries then, so a load logs and gets exactly what it would without it
// (a file that failed to decode ahead is decoded again where it is loaded).
// The files are located on the making thread (the file system's look-ups
// are not shared between threads). Memory: the bytes and pixels of one
// window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/job_log.h"
#include "files/file_system.h"
#include "image/image.h"

class WorkerPool;

class DecodeAhead {
public:
    // Pixels of one window, at most (a single larger image makes a window
    // of its own).
    static constexpr size_t kWindowBytes = size_t{64} << 20;
    // Files located at a time, then read on the pool.
    static constexpr size_t kReadBatch = 32;

    explicit DecodeAhead(WorkerPool& pool, size_t windowBytes = kWindowBytes);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // A file the load expects to read, by the name it will give
    // Image::Load. A name hinted before is not hinted again.
    void Hint(const std::string& name);
    // The hints so far end a window, as the bound would: a load that reads
    // a few files first waits for those alone, not for the whole window.
    void Cut();

    // The three below find nothing when called on another thread than the
    // one that made it.
    //
    // Image::Read's share: true, with a copy of the bytes read ahead, when
    // name was read ahead (the file system holds the same bytes for the
    // length of a load); false otherwise, with nothing changed.
    bool Read(const char* name, Image::File& file);

    // Image::Load's share: true, with the decoded pixels (alloc: a new
    // std::malloc block in pixels; else copied into the caller's block) and
    // their byte count in size, when name was decoded ahead from exactly
    // file's bytes and the decoding succeeded; its log entries are then
    // written. False otherwise, with nothing changed.
    bool Take(const char* name, const Image::File& file, uint32_t& width, uint32_t& height, uint32_t& format,
              uint8_t*& pixels, bool alloc, uint32_t& size);
    // The same for a load by name alone: the bytes read ahead are the ones
    // the file system would read (see Read), so no copy of them is made.
    bool Take(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels, bool alloc,
              uint32_t& size);
    // The size and format of name's pixels, when they were decoded ahead and
    // not taken yet; false otherwise, with nothing changed.
    bool Measure(const char* name, uint32_t& width, uint32_t& height, uint32_t& format);

    // Files decoded ahead and handed out so far (for tests and benchmarks).
    size_t Decoded() const { return decoded_; }
    size_t Taken() const { return taken_; }

private:
    struct Entry;
    bool TakeEntry(Entry& e, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels, bool alloc,
                   uint32_t& size);
    struct Entry {
        size_t hint = 0;  // position in hints_
        std::string name;
        FileSystem::Located where;
        uint32_t measured = 0;  // pixel bytes by the header; 0: not usable
        Image::File file;
        uint32_t width = 0, height = 0, format = 0, size = 0;
        uint8_t* pixels = nullptr;  // std::malloc block, or null
        JobLog readLog;             // of a read that succeeded (a damaged copy passed over)
        JobLog log;
    };
    // Reads and decodes the hints from first on, one window's worth.
    void Fill(size_t first);
    // The entry of name in the window, moving the window to name when it is
    // hinted beyond it; null when it is not there.
    Entry* Find(const char* name);
    void DropWindow();

    WorkerPool& pool_;
    size_t windowBytes_;
    std::vector<std::string> hints_;
    std::vector<size_t> cuts_;                           // hint positions where a window ends, rising
    std::unordered_map<std::string, size_t> hintIndex_;  // name -> position in hints_
    size_t next_ = 0;                                    // first hint not yet read
    std::vector<Entry> window_;
    std::unordered_map<std::string, size_t> inWindow_;  // name -> position in window_
    size_t decoded_ = 0, taken_ = 0;
    std::thread::id owner_;  // the thread that made it
};
