// The input devices: creation, acquisition and the per-frame read of the
// keyboard and the mouse through the platform layer.
#include "view/input.h"

#include <cstring>
#include <string>

#include "core/log.h"

Input& Input::Get() {
    static Input instance;
    return instance;
}

bool Input::Create(const char* bindFile) {
    Load(bindFile);  // a missing file leaves everything unbound; not an error here
    if (!plat::InputSystemCreate()) return LogFail("Input::Create", "Error while creating DirectInput8");
    inputSystem = true;
    bool keyboardMade = KeyboardCreate();
    bool mouseMade = MouseCreate();
    return keyboardMade && mouseMade;
}

void Input::ReleaseDevice(plat::Device*& slot) {
    if (!slot) return;
    plat::Unacquire(slot);
    plat::ReleaseDevice(slot);
    slot = nullptr;
}

// Makes one device in the slot. A device already in the slot (a re-creation
// after a read found it uninitialized) is released first, and a device that
// fails half-way is released again, so the slot holds either nothing or a
// fully set-up device.
bool Input::CreateDevice(plat::DeviceKind kind, bool exclusive, const char* operation, plat::Device*& slot) {
    ReleaseDevice(slot);
    plat::Device* dev = plat::CreateDevice(kind);
    if (!dev) return LogFail(operation, "Error in CreateDevice");
    const char* failure = nullptr;
    // "Error in SetCooperativeLevel" is the log's fixed text for a refused
    // SetExclusive: log texts are outputs that readers compare.
    if (!plat::SetDataFormat(dev))
        failure = "Error in SetDataFormat";
    else if (!plat::SetExclusive(dev, exclusive))
        failure = "Error in SetCooperativeLevel";
    if (failure) {
        plat::ReleaseDevice(dev);
        return LogFail(operation, failure);
    }
    slot = dev;
    plat::Acquire(slot);  // may fail while the window is in the background; a later read retries
    return true;
}

bool Input::KeyboardCreate() {
    return CreateDevice(plat::DeviceKind::Keyboard, false, "Input::KeyboardCreate", keyboard);
}

bool Input::MouseCreate() { return CreateDevice(plat::DeviceKind::Mouse, mouseType == 0, "Input::MouseCreate", mouse); }

bool Input::SetMouseType(uint8_t type) {
    mouseType = type;
    if (!mouse) return false;  // at start-up: the type is applied when the mouse is made
    MouseUnacquire();
    if (!plat::SetExclusive(mouse, mouseType == 0))
        return LogFail("Input::SetMouseType", "Error in SetCooperativeLevel");
    MouseAcquire();
    return true;
}

bool Input::Acquire() {
    bool ok = true;
    if (keyboard && plat::Acquire(keyboard) != plat::DevResult::Ok) ok = false;
    if (mouse && plat::Acquire(mouse) != plat::DevResult::Ok) ok = false;
    return ok;
}

bool Input::Unacquire() {
    bool ok = true;
    if (keyboard && plat::Unacquire(keyboard) != plat::DevResult::Ok) ok = false;
    if (mouse && plat::Unacquire(mouse) != plat::DevResult::Ok) ok = false;
    return ok;
}

bool Input::KeyboardAcquire() {
    if (!keyboard) return LogFail("Input::KeyboardAcquire", "Keyboard pointer is null !");
    if (plat::Acquire(keyboard) != plat::DevResult::Ok)
        return LogFail("Input::KeyboardAcquire", "Failed to acquire keyboard");
    return true;
}

// The mouse's "pointer is null" entries carry two spaces after the bracket.
bool Input::MouseAcquire() {
    if (!mouse) return LogFail("Input::MouseAcquire", " Mouse pointer is null !");
    if (plat::Acquire(mouse) != plat::DevResult::Ok) return LogFail("Input::MouseAcquire", "Failed to acquire mouse");
    return true;
}

bool Input::MouseUnacquire() {
    if (!mouse) return LogFail("Input::MouseUnacquire", " Mouse pointer is null !");
    if (plat::Unacquire(mouse) != plat::DevResult::Ok)
        return LogFail("Input::MouseUnacquire", "unacquire mouse has failed");
    return true;
}

bool Input::GetKeyboardState(bool (&keys)[plat::kKeyCount]) {
    std::memset(keys, 0, sizeof keys);
    // A missing device reads as one that was never initialized: it is made again.
    plat::DevResult r = keyboard ? plat::GetKeyboardState(keyboard, keys) : plat::DevResult::NotInitialized;
    switch (r) {
        case plat::DevResult::Ok: return true;
        case plat::DevResult::InputLost:
        case plat::DevResult::NotAcquired:
            KeyboardAcquire();
            return LogFail("Input::GetKeyboardState", "Keyboard Input Lost");
        case plat::DevResult::InvalidParam:
        case plat::DevResult::NotInitialized:
            KeyboardCreate();
            return LogFail("Input::GetKeyboardState", "keyboard was not initialized");
        default: return false;
    }
}

bool Input::GetMouseState(plat::MouseState& state) {
    // The whole record is cleared: x, y, wheel and the buttons.
    state = plat::MouseState{};
    plat::DevResult r = mouse ? plat::GetMouseState(mouse, state) : plat::DevResult::NotInitialized;
    switch (r) {
        case plat::DevResult::Ok: return true;
        case plat::DevResult::InputLost:
        case plat::DevResult::NotAcquired:
            plat::Acquire(mouse);
            return LogFail("Input::GetMouseState", "Mouse Input Lost");
        case plat::DevResult::InvalidParam:
        case plat::DevResult::NotInitialized:
            MouseCreate();
            return LogFail("Input::GetMouseState", "Mouse was not initialized");
        default: return false;
    }
}

bool Input::Update() {
    if (!keyboard || !mouse) return false;
    actions = 0;
    // A failed read leaves the state empty (GetKeyboardState clears it).
    if (GetKeyboardState(keyState)) {
        for (int k = 0; k < plat::kKeyCount; ++k)
            if (keyState[k]) actions |= keyBindings[k];
        if ((keyState[plat::kKeyLeftAlt] || keyState[plat::kKeyRightAlt]) && keyState[plat::kKeyReturn])
            actions |= kActionFullscreen;
    }
    mouseMotion.Set(0, 0, 0);
    plat::MouseState state;
    // A failed read: no motion and no button actions; the button states keep
    // their last values.
    if (!GetMouseState(state)) return true;
    for (int i = 0; i < 3; ++i) mouseButtons[i] = state.buttons[i] ? 1 : 0;
    mouseMotion.Set(static_cast<float>(state.x), static_cast<float>(state.y), static_cast<float>(state.wheel));
    for (int i = 0; i < 3; ++i)
        if (mouseButtons[i]) actions |= mouseBindings[i];
    return true;
}

void Input::Release() {
    ReleaseDevice(keyboard);
    ReleaseDevice(mouse);
    if (inputSystem) {
        plat::InputSystemRelease();
        inputSystem = false;
    }
}
