// Window services shared by both back-ends: the registry of window classes
// and the making of messages.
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

Message SizeMessage(SizeType type, WindowSize size) {
    Message m;
    m.type = MsgType::Size;
    m.sizeType = type;
    m.size = size;
    return m;
}

Message CharMessage(uint32_t character) {
    Message m;
    m.type = MsgType::Char;
    m.character = character;
    return m;
}

Message PointerMessage(MsgType type, Point pointer, uint32_t buttons) {
    Message m;
    m.type = type;
    m.pointer = pointer;
    m.buttons = buttons;
    return m;
}

}  // namespace plat
