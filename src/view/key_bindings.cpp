// The binding file: pairs of words (input, value) separated by white space.
// The input is a key name, a mouse button name or a mouse precision name; the
// value is an action name, for a precision a number inside ]0,10[, for
// "turn_rate" the degrees per second of turn_left and turn_right. Both
// words are compared in lower case. Escape has no name: it always quits.
// Only a regular file of at most kMaxBindingFileBytes is read; white space
// after the last pair is ignored.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/byte_stream.h"
#include "core/log.h"
#include "files/file_system.h"
#include "view/input.h"

namespace {

struct NamedCode {
    const char* name;
    int32_t code;
};

// Key names in the order they are tried. Each is the lower-case name of its
// key code, except "substract", the keypad minus.
constexpr NamedCode kKeyNames[] = {
    {"1", plat::dik::K1},
    {"2", plat::dik::K2},
    {"3", plat::dik::K3},
    {"4", plat::dik::K4},
    {"5", plat::dik::K5},
    {"6", plat::dik::K6},
    {"7", plat::dik::K7},
    {"8", plat::dik::K8},
    {"9", plat::dik::K9},
    {"0", plat::dik::K0},
    {"minus", plat::dik::MINUS},
    {"equals", plat::dik::EQUALS},
    {"back", plat::dik::BACK},
    {"tab", plat::dik::TAB},
    {"q", plat::dik::Q},
    {"w", plat::dik::W},
    {"e", plat::dik::E},
    {"r", plat::dik::R},
    {"t", plat::dik::T},
    {"y", plat::dik::Y},
    {"u", plat::dik::U},
    {"i", plat::dik::I},
    {"o", plat::dik::O},
    {"p", plat::dik::P},
    {"lbracket", plat::dik::LBRACKET},
    {"rbracket", plat::dik::RBRACKET},
    {"return", plat::dik::RETURN},
    {"lcontrol", plat::dik::LCONTROL},
    {"a", plat::dik::A},
    {"s", plat::dik::S},
    {"d", plat::dik::D},
    {"f", plat::dik::F},
    {"g", plat::dik::G},
    {"h", plat::dik::H},
    {"j", plat::dik::J},
    {"k", plat::dik::K},
    {"l", plat::dik::L},
    {"semicolon", plat::dik::SEMICOLON},
    {"apostrophe", plat::dik::APOSTROPHE},
    {"grave", plat::dik::GRAVE},
    {"lshift", plat::dik::LSHIFT},
    {"backslash", plat::dik::BACKSLASH},
    {"z", plat::dik::Z},
    {"x", plat::dik::X},
    {"c", plat::dik::C},
    {"v", plat::dik::V},
    {"b", plat::dik::B},
    {"n", plat::dik::N},
    {"m", plat::dik::M},
    {"comma", plat::dik::COMMA},
    {"period", plat::dik::PERIOD},
    {"slash", plat::dik::SLASH},
    {"rshift", plat::dik::RSHIFT},
    {"multiply", plat::dik::MULTIPLY},
    {"lmenu", plat::dik::LMENU},
    {"space", plat::dik::SPACE},
    {"capital", plat::dik::CAPITAL},
    {"f1", plat::dik::F1},
    {"f2", plat::dik::F2},
    {"f3", plat::dik::F3},
    {"f4", plat::dik::F4},
    {"f5", plat::dik::F5},
    {"f6", plat::dik::F6},
    {"f7", plat::dik::F7},
    {"f8", plat::dik::F8},
    {"f9", plat::dik::F9},
    {"f10", plat::dik::F10},
    {"numlock", plat::dik::NUMLOCK},
    {"scroll", plat::dik::SCROLL},
    {"numpad7", plat::dik::NUMPAD7},
    {"numpad8", plat::dik::NUMPAD8},
    {"numpad9", plat::dik::NUMPAD9},
    {"substract", plat::dik::SUBTRACT},
    {"numpad4", plat::dik::NUMPAD4},
    {"numpad5", plat::dik::NUMPAD5},
    {"numpad6", plat::dik::NUMPAD6},
    {"add", plat::dik::ADD},
    {"numpad1", plat::dik::NUMPAD1},
    {"numpad2", plat::dik::NUMPAD2},
    {"numpad3", plat::dik::NUMPAD3},
    {"numpad0", plat::dik::NUMPAD0},
    {"decimal", plat::dik::DECIMAL},
    {"f11", plat::dik::F11},
    {"f12", plat::dik::F12},
    {"numpadenter", plat::dik::NUMPADENTER},
    {"rcontrol", plat::dik::RCONTROL},
    {"divide", plat::dik::DIVIDE},
    {"sysrq", plat::dik::SYSRQ},
    {"rmenu", plat::dik::RMENU},
    {"pause", plat::dik::PAUSE},
    {"home", plat::dik::HOME},
    {"up", plat::dik::UP},
    {"prior", plat::dik::PRIOR},
    {"left", plat::dik::LEFT},
    {"right", plat::dik::RIGHT},
    {"end", plat::dik::END},
    {"down", plat::dik::DOWN},
    {"next", plat::dik::NEXT},
    {"insert", plat::dik::INSERT},
    {"delete", plat::dik::DELETE_},
    {"lwin", plat::dik::LWIN},
    {"rwin", plat::dik::RWIN},
    {"apps", plat::dik::APPS},
};
static_assert(std::size(kKeyNames) == 103);

constexpr NamedCode kActionNames[] = {
    {"forward", kActionForward},
    {"backward", kActionBackward},
    {"upward", kActionUpward},
    {"downward", kActionDownward},
    {"turn_left", kActionTurnLeft},
    {"turn_right", kActionTurnRight},
    {"strafe_left", kActionStrafeLeft},
    {"strafe_right", kActionStrafeRight},
    {"jump", kActionJump},
    {"crouch", kActionCrouch},
    {"run", kActionRun},
    {"shoot1", kActionShoot1},
    {"shoot2", kActionShoot2},
    {"holster", kActionHolster},
    {"fly", kActionFly},
    {"screenshot", kActionScreenshot},
    {"fullscreen", kActionFullscreen},
    {"mouse_capture", kActionMouseCapture},
    {"respawn", kActionRespawn},
    {"next_spawn", kActionNextSpawn},
    {"speed_up", kActionSpeedUp},
    {"speed_down", kActionSpeedDown},
    {"overlay", kActionOverlay},
    {"position", kActionPosition},
    {"map_menu", kActionMapMenu},
    {"previous_map", kActionPrevMap},
    {"next_map", kActionNextMap},
    {"view_mode", kActionViewMode},
    {"hidden_volumes", kActionHiddenVolumes},
    {"entity_markers", kActionEntityMarkers},
    {"frame_info", kActionFrameInfo},
};

constexpr NamedCode kMouseButtonNames[] = {{"mouse_left", 0}, {"mouse_right", 1}, {"mouse_middle", 2}};
constexpr NamedCode kMousePrecNames[] = {{"mouse_prec_x", 0}, {"mouse_prec_y", 1}, {"mouse_prec_z", 2}};

template <size_t N>
int32_t Find(const NamedCode (&table)[N], std::string_view name) {
    for (const NamedCode& entry : table)
        if (name == entry.name) return entry.code;
    return -1;
}

constexpr size_t kMaxWordLength = 255;

// Reads the next white-space delimited word of the text from `at`,
// lower-cased, into word (empty when the text ends first). Characters past
// kMaxWordLength are skipped, so an oversized word costs no memory.
void ReadWord(std::string_view text, size_t& at, std::string& word) {
    word.clear();
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    for (; at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])); ++at)
        if (word.size() < kMaxWordLength) word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
}

// True when only white space is left from `at`.
bool AtEnd(std::string_view text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at == text.size();
}

}  // namespace

int32_t Input::GetDIK(std::string_view name) { return Find(kKeyNames, name); }

std::string Input::UnusedActionNames() const {
    uint32_t bound = 0;
    for (uint32_t b : keyBindings) bound |= b;
    for (uint32_t b : mouseBindings) bound |= b;
    std::string names;
    for (const NamedCode& entry : kActionNames)
        if (static_cast<uint32_t>(entry.code) & kUnusedActions & bound)
            names += std::string(names.empty() ? "" : ", ") + entry.name;
    return names;
}

const char* Input::GetKeyName(int32_t code) {
    for (const NamedCode& entry : kKeyNames)
        if (entry.code == code) return entry.name;
    return nullptr;
}

const char* Input::GetMouseButtonName(int32_t button) {
    for (const NamedCode& entry : kMouseButtonNames)
        if (entry.code == button) return entry.name;
    return nullptr;
}

int32_t Input::GetBindKey(std::string_view name) {
    int32_t bit = Find(kActionNames, name);
    if (bit < 0) LogEntry("[Input::GetBindKey] unknown action token : " + std::string(name));
    return bit;
}

int32_t Input::GetMouseButton(std::string_view name) { return Find(kMouseButtonNames, name); }

int32_t Input::GetMousePrec(std::string_view name) {
    int32_t axis = Find(kMousePrecNames, name);
    if (axis < 0) LogEntry("[Input::GetMousePrec] unknown mouse precision token : " + std::string(name));
    return axis;
}

uint32_t Input::ActionBits() {
    uint32_t bits = 0;
    for (const NamedCode& action : kActionNames) bits |= static_cast<uint32_t>(action.code);
    return bits;
}

void Input::Load(const char* fileName) {
    // Only the keys are cleared: the mouse buttons and the precision keep what
    // they had (no bindings, (1, 0.5, 1) at first) unless the file sets them.
    for (uint32_t& b : keyBindings) b = 0;
    turnRate = kDefaultTurnRate;
    // Only a regular file of a bounded size is read: a FIFO would block the
    // start until something writes to it, a device such as /dev/zero would
    // never end, and a directory opens but reads as nothing.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
    if (ec || !std::filesystem::exists(status)) {
        LogEntry(std::string("[Input::Load] File \"") + fileName + "\" not found, it contains key mapping");
        return;
    }
    if (!std::filesystem::is_regular_file(status)) {
        LogEntry(std::string("[Input::Load] File \"") + fileName + "\" is not a regular file, no key is bound");
        return;
    }
    std::ifstream file(fileName, std::ios::binary);
    if (!file.is_open()) {
        LogEntry(std::string("[Input::Load] File \"") + fileName + "\" not found, it contains key mapping");
        return;
    }
    // One byte more than allowed tells a file that is too large (also one
    // that grew since its size was looked at).
    std::string text(kMaxBindingFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxBindingFileBytes) {
        LogEntry(std::string("[Input::Load] File \"") + fileName + "\" is larger than " +
                 std::to_string(kMaxBindingFileBytes) + " bytes, no key is bound");
        return;
    }

    std::string input;
    std::string value;
    input.reserve(kMaxWordLength);
    value.reserve(kMaxWordLength);
    // White space after the last pair ends the file: it reads no further pair.
    for (size_t at = 0; !AtEnd(text, at);) {
        while (std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        const size_t inputAt = at;
        ReadWord(text, at, input);
        ReadWord(text, at, value);
        if (int32_t key = GetDIK(input); key >= 0) {
            int32_t action = GetBindKey(value);
            if (action == -1)
                LogEntry("[Input::Load] unknown keyboard binding : " + value);
            else
                keyBindings[key] = static_cast<uint32_t>(action);
        } else if (int32_t button = GetMouseButton(input); button >= 0) {
            int32_t action = GetBindKey(value);
            if (action == -1)
                LogEntry("[Input::Load] unknown mouse binding : " + value);
            else
                mouseBindings[button] = static_cast<uint32_t>(action);
        } else if (input == "turn_rate") {
            float v = std::strtof(value.c_str(), nullptr);
            if (!(v > 0.0f && v < 3600.0f))
                LogFail("Input::Load", "turn_rate must be inside ]0,3600[ (degrees per second)");
            else
                turnRate = v;
        } else if (int32_t axis = GetMousePrec(input); axis >= 0) {
            float v = std::strtof(value.c_str(), nullptr);  // not a number: 0
            // The negated test also turns away "nan", which passes both bounds.
            if (!(v > 0.0f && v < 10.0f))
                LogEntry("[Input::Load] " + input + " must be inside ]0,10[");
            else
                mousePrecision[axis] = v;
        } else {
            LogEntry("[Input::Load] unknown input : " + input);
            const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + inputAt, '\n'));
            LogFail("Input::Load", "line " + std::to_string(line) + " of \"" + fileName + "\": \"" + input +
                                       "\" is not a key name, a mouse button or a setting");
        }
    }
    LogEntry("[Input::Load] bindings successfully loaded");
}
