// Window services shared by both back-ends: the registry of window classes
// and the packing of message arguments.
#include <map>
#include <string>

#include "platform/common.h"

namespace plat {

namespace {

// Never destroyed, like the back-ends' own state: the engine's singletons
// may still reach the platform layer from their destructors at exit.
std::map<std::string, WindowProc>& Classes() {
    static auto* classes = new std::map<std::string, WindowProc>;
    return *classes;
}

}  // namespace

bool RegisterWindowClass(const char* className, WindowProc proc) {
    if (!className || !proc) return false;
    Classes()[className] = proc;
    return true;
}

WindowProc FindWindowClass(const char* className) {
    if (!className) return nullptr;
    const auto it = Classes().find(className);
    return it != Classes().end() ? it->second : nullptr;
}

uint32_t PackWords(int lo, int hi) {
    return (static_cast<uint32_t>(lo) & 0xFFFF) | ((static_cast<uint32_t>(hi) & 0xFFFF) << 16);
}

}  // namespace plat
