// DecodeAhead: hints, windows read on the opening thread and decoded on the
// pool, and the hand-over to Image::Load.
#include "image/decode_ahead.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/worker_pool.h"

namespace {
DecodeAhead* g_open = nullptr;
std::thread::id g_owner;
}  // namespace

DecodeAhead::DecodeAhead(WorkerPool& pool, size_t windowBytes)
    : pool_(pool), windowBytes_(windowBytes), outer_(g_open) {
    g_open = this;
    g_owner = std::this_thread::get_id();
}

DecodeAhead::~DecodeAhead() {

    DropWindow();
    g_open = outer_;
}

DecodeAhead* DecodeAhead::Current() { return g_open && std::this_thread::get_id() == g_owner ? g_open : nullptr; }

void DecodeAhead::Hint(const std::string& name) {
    if (name.empty() || hintIndex_.count(name)) return;
    hintIndex_.emplace(name, hints_.size());
    hints_.push_back(name);
}

void DecodeAhead::DropWindow() {
    for (Entry& e : window_) std::free(e.pixels);
    window_.clear();
    inWindow_.clear();
}

void DecodeAhead::Fill(size_t first) {
    DropWindow();
    // The files of the window, read here; the size of their pixels comes
    // from their headers, read quietly (a file that fails there is left to
    // Image::Load, which logs it).
    size_t bytes = 0;
    next_ = first;
    while (next_ < hints_.size() && (window_.empty() || bytes < windowBytes_)) {
        Entry e;
        e.name = hints_[next_++];
        e.file = Image::Read(e.name.c_str());
        if (!e.file.found) continue;
        uint32_t w = 0, h = 0, f = 0, size = 0;
        JobLog quiet;
        {
            JobLogRedirect redirect(quiet);
            if (!Image::LoadInfo(e.name.c_str(), e.file, w, h, f, size)) continue;
        }
        bytes += size;
        inWindow_.emplace(e.name, window_.size());
        window_.push_back(std::move(e));
    }
    pool_.Run(window_.size(), [this](size_t i) {
        Entry& e = window_[i];
        JobLogRedirect redirect(e.log);
        e.size = Image::Decode(e.name.c_str(), e.file, e.width, e.height, e.format, e.pixels, true);
    });
    decoded_ += window_.size();
}

DecodeAhead::Entry* DecodeAhead::Find(const char* name) {
    if (!name) return nullptr;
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
    const Entry* e = Find(name);
    if (!e || !e->file.found) return false;
    file.bytes = e->file.bytes;
    file.found = true;
    return true;
}

bool DecodeAhead::Take(const char* name, const Image::File& file, uint32_t& width, uint32_t& height,
                       uint32_t& format, uint8_t*& pixels, bool alloc, uint32_t& size) {
    Entry* found = Find(name);
    if (!found) return false;
    Entry& e = *found;
    if (e.size == 0 || !e.pixels || !file.found || e.file.bytes != file.bytes) return false;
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
    JobLogs written(1);
    written[0] = std::move(e.log);
    written.Flush();
    // Its bytes stay for the next Image::Read of the name (a multi-image
    // texture reads a file for its size, then again for its pixels).
    e.size = 0;
    ++taken_;
    return true;
}
