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
// key, except "substract", the keypad minus.
constexpr NamedCode kKeyNames[] = {
    {"1", plat::kKey1},
    {"2", plat::kKey2},
    {"3", plat::kKey3},
    {"4", plat::kKey4},
    {"5", plat::kKey5},
    {"6", plat::kKey6},
    {"7", plat::kKey7},
    {"8", plat::kKey8},
    {"9", plat::kKey9},
    {"0", plat::kKey0},
    {"minus", plat::kKeyMinus},
    {"equals", plat::kKeyEquals},
    {"back", plat::kKeyBackspace},
    {"tab", plat::kKeyTab},
    {"q", plat::kKeyQ},
    {"w", plat::kKeyW},
    {"e", plat::kKeyE},
    {"r", plat::kKeyR},
    {"t", plat::kKeyT},
    {"y", plat::kKeyY},
    {"u", plat::kKeyU},
    {"i", plat::kKeyI},
    {"o", plat::kKeyO},
    {"p", plat::kKeyP},
    {"lbracket", plat::kKeyLeftBracket},
    {"rbracket", plat::kKeyRightBracket},
    {"return", plat::kKeyReturn},
    {"lcontrol", plat::kKeyLeftControl},
    {"a", plat::kKeyA},
    {"s", plat::kKeyS},
    {"d", plat::kKeyD},
    {"f", plat::kKeyF},
    {"g", plat::kKeyG},
    {"h", plat::kKeyH},
    {"j", plat::kKeyJ},
    {"k", plat::kKeyK},
    {"l", plat::kKeyL},
    {"semicolon", plat::kKeySemicolon},
    {"apostrophe", plat::kKeyApostrophe},
    {"grave", plat::kKeyGrave},
    {"lshift", plat::kKeyLeftShift},
    {"backslash", plat::kKeyBackslash},
    {"z", plat::kKeyZ},
    {"x", plat::kKeyX},
    {"c", plat::kKeyC},
    {"v", plat::kKeyV},
    {"b", plat::kKeyB},
    {"n", plat::kKeyN},
    {"m", plat::kKeyM},
    {"comma", plat::kKeyComma},
    {"period", plat::kKeyPeriod},
    {"slash", plat::kKeySlash},
    {"rshift", plat::kKeyRightShift},
    {"multiply", plat::kKeyPadMultiply},
    {"lmenu", plat::kKeyLeftAlt},
    {"space", plat::kKeySpace},
    {"capital", plat::kKeyCapsLock},
    {"f1", plat::kKeyF1},
    {"f2", plat::kKeyF2},
    {"f3", plat::kKeyF3},
    {"f4", plat::kKeyF4},
    {"f5", plat::kKeyF5},
    {"f6", plat::kKeyF6},
    {"f7", plat::kKeyF7},
    {"f8", plat::kKeyF8},
    {"f9", plat::kKeyF9},
    {"f10", plat::kKeyF10},
    {"numlock", plat::kKeyNumLock},
    {"scroll", plat::kKeyScrollLock},
    {"numpad7", plat::kKeyPad7},
    {"numpad8", plat::kKeyPad8},
    {"numpad9", plat::kKeyPad9},
    {"substract", plat::kKeyPadMinus},
    {"numpad4", plat::kKeyPad4},
    {"numpad5", plat::kKeyPad5},
    {"numpad6", plat::kKeyPad6},
    {"add", plat::kKeyPadPlus},
    {"numpad1", plat::kKeyPad1},
    {"numpad2", plat::kKeyPad2},
    {"numpad3", plat::kKeyPad3},
    {"numpad0", plat::kKeyPad0},
    {"decimal", plat::kKeyPadPeriod},
    {"f11", plat::kKeyF11},
    {"f12", plat::kKeyF12},
    {"numpadenter", plat::kKeyPadEnter},
    {"rcontrol", plat::kKeyRightControl},
    {"divide", plat::kKeyPadDivide},
    {"sysrq", plat::kKeyPrintScreen},
    {"rmenu", plat::kKeyRightAlt},
    {"pause", plat::kKeyPause},
    {"home", plat::kKeyHome},
    {"up", plat::kKeyUp},
    {"prior", plat::kKeyPageUp},
    {"left", plat::kKeyLeft},
    {"right", plat::kKeyRight},
    {"end", plat::kKeyEnd},
    {"down", plat::kKeyDown},
    {"next", plat::kKeyPageDown},
    {"insert", plat::kKeyInsert},
    {"delete", plat::kKeyDelete},
    {"lwin", plat::kKeyLeftSystem},
    {"rwin", plat::kKeyRightSystem},
    {"apps", plat::kKeyMenu},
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
