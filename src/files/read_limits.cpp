// The size limits of the kinds of game files and the load's inflation budget.
#include "files/read_limits.h"

#include "core/text.h"

namespace read_limits {

// Sorts file names into kinds, gives each kind its byte limit and the wording for messages, and
// keeps the running total of a load's reservations. MaxBytes supplies both the limit and the
// number LimitText prints, so the two agree.
FileKind KindOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    // In "maps.d/readme" the last dot belongs to a folder, so the name has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return FileKind::kOther;
    const std::string ext(name.substr(dot));
    const char* e = ext.c_str();
    if (EqualNoCase(e, ".bsp")) return FileKind::kMap;
    if (EqualNoCase(e, ".tga") || EqualNoCase(e, ".jpg") || EqualNoCase(e, ".jpeg") || EqualNoCase(e, ".png"))
        return FileKind::kImage;
    if (EqualNoCase(e, ".shader")) return FileKind::kScript;
    if (EqualNoCase(e, ".txt") || EqualNoCase(e, ".cfg")) return FileKind::kBindings;
    return FileKind::kOther;
}

uint64_t MaxBytes(FileKind kind) {
    switch (kind) {
        case FileKind::kMap: return kMapBytes;
        case FileKind::kImage: return kImageBytes;
        case FileKind::kScript: return kScriptBytes;
        case FileKind::kBindings: return kBindingsBytes;
        case FileKind::kOther: break;
    }
    return kOtherBytes;
}

const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::kMap: return "map";
        case FileKind::kImage: return "image";
        case FileKind::kScript: return "script";
        case FileKind::kBindings: return "bindings file";
        case FileKind::kOther: break;
    }
    return "file";
}

std::string LimitText(FileKind kind) {
    const char* name = KindName(kind);
    return "the limit of " + std::to_string(MaxBytes(kind)) + " bytes for " +
           (kind == FileKind::kImage ? "an " : "a ") + name;
}

}  // namespace read_limits

bool InflateBudget::Reserve(uint64_t bytes) {
    uint64_t used = reserved_.load(std::memory_order_relaxed);
    do {
        // Written as a subtraction because used + bytes could wrap; the first test keeps limit_ -
        // bytes from going below zero. With a limit of 100 and 70 used, 30 fits and 31 is refused.
        if (bytes > limit_ || used > limit_ - bytes) return false;
    } while (!reserved_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

// limit_ is not atomic: no other thread may be using the budget during this call.
void InflateBudget::Reset(uint64_t limit) {
    limit_ = limit;
    reserved_.store(0, std::memory_order_relaxed);
    inflated_.store(0, std::memory_order_relaxed);
}
