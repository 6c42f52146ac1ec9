// DecodeAhead: hints, windows read on the opening thread and decoded on the
// pool, and the hand-over to Image::Load.
#include "image/decode_ahead.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/worker_pool.h"
#include "files/file_system.h"

DecodeAhead::DecodeAhead(WorkerPool& pool, size_t windowBytes)
    : pool_(pool), windowBytes_(windowBytes), owner_(std::this_thread::get_id()) {}

DecodeAhead::~DecodeAhead() { DropWindow(); }

void DecodeAhead::Hint(const std::string& name) {
    if (name.empty() || hintIndex_.count(name)) return;
    hintIndex_.emplace(name, hints_.size());
    hints_.push_back(name);
}

void DecodeAhead::Cut() {
    if (!hints_.empty() && (cuts_.empty() || cuts_.back() < hints_.size())) cuts_.push_back(hints_.size());
}

void DecodeAhead::DropWindow() {
    for (Entry& e : window_) std::free(e.pixels);
    window_.clear();
    inWindow_.clear();
}

void DecodeAhead::Fill(size_t first) {
    DropWindow();
    next_ = first;
    size_t bytes = 0;
    size_t end = hints_.size();
    for (size_t cut : cuts_)
        if (cut > first) {
            end = cut;
            break;
        }
    FileSystem& files = FileSystem::Get();
    while (next_ < end && bytes < windowBytes_) {
        // The next hints, located here (quietly: a name the file system
        // refuses is logged by the load's own look-up), then read and
        // measured by their headers on the pool. A file that cannot be read
        // or measured is left to Image::Read and Image::Load, which log it.
        const size_t begin = window_.size();
        {
            JobLog quiet;
            JobLogRedirect redirect(quiet);
            while (next_ < end && window_.size() - begin < kReadBatch) {
                Entry e;
                e.hint = next_;
                e.name = hints_[next_++];
                if (Image::GetFileType(e.name.c_str()) == ImageFileType::Unknown) continue;
                if (files.Locate(e.name, e.where) != FileSystem::ReadStatus::Read) continue;
                window_.push_back(std::move(e));
            }
        }
        pool_.Run(window_.size() - begin, [this, begin](size_t k) {
            Entry& e = window_[begin + k];
            {
                // A failed read is read and logged again by Image::Read; the
                // entries of one that succeeded are written when its bytes
                // are handed out.
                JobLogRedirect redirect(e.readLog);
                e.file.found = FileSystem::ReadLocated(e.where, e.file.bytes, nullptr, &e.file.archive);
            }
            if (!e.file.found) e.readLog.Clear();
            JobLog quiet;
            JobLogRedirect redirect(quiet);
            uint32_t w = 0, h = 0, f = 0, size = 0;
            if (e.file.found && Image::LoadInfo(e.name.c_str(), e.file, w, h, f, size) && size > 0) e.measured = size;
        });
        // In hint order while the window has room; what does not fit is
        // read again for the next window.
        size_t kept = begin;
        for (size_t i = begin; i < window_.size(); ++i) {
            if (bytes >= windowBytes_ && kept > 0) {
                next_ = window_[i].hint;
                break;
            }
            if (window_[i].measured == 0) continue;
            bytes += window_[i].measured;
            if (kept != i) window_[kept] = std::move(window_[i]);
            ++kept;
        }
        window_.resize(kept);
    }
    for (size_t i = 0; i < window_.size(); ++i) inWindow_.emplace(window_[i].name, i);
    pool_.Run(window_.size(), [this](size_t i) {
        Entry& e = window_[i];
        JobLogRedirect redirect(e.log);
        e.size = Image::Decode(e.name.c_str(), e.file, e.width, e.height, e.format, e.pixels, true);
    });
    decoded_ += window_.size();
}

DecodeAhead::Entry* DecodeAhead::Find(const char* name) {
    // The window and its look-ups belong to the opening thread.
    if (!name || std::this_thread::get_id() != owner_) return nullptr;
    auto at = inWindow_.find(name);
    if (at == inWindow_.end()) {
        // Beyond the window: the window moves there.
        const auto hint = hintIndex_.find(name);
        if (hint == hintIndex_.end() || hint->second < next_) return nullptr;
        Fill(hint->second);
        at = inWindow_.find(name);
        if (at == inWindow_.end()) return nullptr;
    }
    return &window_[at->second];
}

bool DecodeAhead::Read(const char* name, Image::File& file) {
    Entry* e = Find(name);
    if (!e || !e->file.found) return false;
    e->readLog.Flush();
    file.bytes = e->file.bytes;
    file.archive = e->file.archive;
    file.found = true;
    return true;
}

bool DecodeAhead::Take(const char* name, const Image::File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                       uint8_t*& pixels, bool alloc, uint32_t& size) {
    Entry* found = Find(name);
    if (!found || !file.found || found->file.bytes != file.bytes) return false;
    return TakeEntry(*found, width, height, format, pixels, alloc, size);
}

bool DecodeAhead::Take(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels,
                       bool alloc, uint32_t& size) {
    Entry* found = Find(name);
    if (!found || !found->file.found) return false;
    return TakeEntry(*found, width, height, format, pixels, alloc, size);
}

bool DecodeAhead::Measure(const char* name, uint32_t& width, uint32_t& height, uint32_t& format) {
    Entry* e = Find(name);
    if (!e || !e->file.found || e->size == 0 || !e->pixels) return false;
    e->readLog.Flush();
    width = e->width;
    height = e->height;
    format = e->format;
    return true;
}

bool DecodeAhead::TakeEntry(Entry& e, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels, bool alloc,
                            uint32_t& size) {
    if (e.size == 0 || !e.pixels) return false;
    if (alloc) {
        if (pixels) return false;  // Image::Load's own check refuses it, and logs
        pixels = e.pixels;
    } else {
        if (!pixels) return false;
        std::memcpy(pixels, e.pixels, e.size);
        std::free(e.pixels);
    }
    e.pixels = nullptr;
    width = e.width;
    height = e.height;
    format = e.format;
    size = e.size;
    e.readLog.Flush();
    e.log.Flush();
    // Its bytes stay for the next Image::Read of the name (a multi-image
    // texture reads a file for its size, then again for its pixels).
    e.size = 0;
    ++taken_;
    return true;
}
