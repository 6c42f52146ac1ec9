// Input: the keyboard and the mouse, read once per frame into a word of
// action bits, a mouse motion and the mouse precision factors that the camera
// consumes. Which key or mouse button sets which action comes from the
// binding file (key_bindings.cpp); without it nothing is bound.
//
// The devices are those of the platform layer (platform.h). The keyboard is
// always shared with other programs; the mouse is exclusive (grabbed, cursor
// hidden while the window has the focus) when the mouse type is 0.
//
// Nothing here throws: every failure writes one log entry and returns false.
// Update reads into fixed buffers and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "core/math.h"

// Action bits of the action word; the binding file names them.
enum InputAction : uint32_t {
    kActionForward = 1u << 0,
    kActionBackward = 1u << 1,
    kActionUpward = 1u << 2,
    kActionDownward = 1u << 3,
    kActionTurnLeft = 1u << 4,
    kActionTurnRight = 1u << 5,
    kActionStrafeLeft = 1u << 6,
    kActionStrafeRight = 1u << 7,
    kActionJump = 1u << 8,
    kActionCrouch = 1u << 9,
    kActionRun = 1u << 10,
    kActionShoot1 = 1u << 11,
    kActionShoot2 = 1u << 12,
    kActionHolster = 1u << 13,
    // The viewer's controls, each acting once per press.
    kActionFly = 1u << 14,           // walk <-> fly (no gravity, no collision; upward and downward move)
    kActionScreenshot = 1u << 15,    // a PNG of the frame into screenshots/
    kActionFullscreen = 1u << 16,    // full screen <-> window; Alt+Enter sets it whatever the bindings
    kActionMouseCapture = 1u << 17,  // mouse look (captured pointer) <-> free pointer
    kActionRespawn = 1u << 18,       // back to the player start
    kActionNextSpawn = 1u << 19,     // on to the next player start
    kActionSpeedUp = 1u << 20,       // faster walking and flying
    kActionSpeedDown = 1u << 21,     // slower
    kActionOverlay = 1u << 22,       // the text overlay hidden <-> shown
    kActionPosition = 1u << 24,      // the view as --pos and --angles: stdout, log, clipboard
    kActionMapMenu = 1u << 25,       // the menu of the maps
    kActionPrevMap = 1u << 26,       // the map before this one in the menu's list
    kActionNextMap = 1u << 27,       // the map after it
    // The tools for map makers, each acting once per press.
    kActionViewMode = 1u << 23,       // on to the next view mode
    kActionHiddenVolumes = 1u << 28,  // clips, triggers and hidden faces shown <-> not
    kActionEntityMarkers = 1u << 29,  // the point entities' markers shown <-> not
    kActionFrameInfo = 1u << 30,      // where the frame goes, on the overlay <-> not
    // The word is full: the binding table holds each bit as a positive
    // int32_t, so bit 31 cannot be named. More actions need a wider word.
};

class Input {
public:
    // The one instance, created on first use; destroyed (and released) at exit.
    static Input& Get();

    Input() = default;
    ~Input() { Release(); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Loads the bindings (whatever their outcome), then makes the input
    // system, the keyboard and the mouse. True only when both devices exist.
    bool Create(const char* bindFile);
    // Reads both devices into actions, mouseMotion and mouseButtons. False
    // only when a device is missing; a failed read empties that device's part
    // of this frame. Alt (either) with Return sets kActionFullscreen, as
    // Alt+F4 always closes: no binding is needed for it.
    bool Update();
    // Stores the mouse type (0 = exclusive) and, when the mouse exists,
    // applies it at once. False when there is no mouse yet.
    bool SetMouseType(uint8_t type);

    // Both devices, each if it exists; true when every attempt succeeded.
    // Neither logs.
    bool Acquire();
    bool Unacquire();

    bool KeyboardAcquire();
    bool MouseAcquire();
    bool MouseUnacquire();
    bool KeyboardCreate();
    bool MouseCreate();

    // One state read each. A lost or unacquired device is acquired again, a
    // device that was not initialized is created again; both return false.
    bool GetKeyboardState(bool (&keys)[plat::kKeyCount]);
    bool GetMouseState(plat::MouseState& state);

    // Unacquires and releases both devices, then the input system. Safe to
    // call more than once.
    void Release();

    // ---- bindings (key_bindings.cpp)
    // Reads the binding file into keyBindings, mouseBindings and
    // mousePrecision. Every problem is logged and skipped. A path that is
    // not a regular file, or a file larger than kMaxBindingFileBytes, is
    // logged and not read: no key is bound.
    void Load(const char* fileName);
    // Every action bit a binding file can name, from the table Load reads
    // names with.
    static uint32_t ActionBits();
    static constexpr size_t kMaxBindingFileBytes = 65536;
    // The actions of the binding file the viewer does nothing with.
    static constexpr uint32_t kUnusedActions = kActionShoot1 | kActionShoot2 | kActionHolster;
    // The binding file's names of those the bindings bind, ", " between
    // them; empty when none is bound.
    std::string UnusedActionNames() const;
    // The key (plat::Key) of a key name, or -1.
    static int32_t GetDIK(std::string_view name);
    // The binding file's name of a key (plat::Key), or null for a key
    // without one.
    static const char* GetKeyName(int32_t code);
    // The binding file's name of a mouse button (0, 1, 2), or null.
    static const char* GetMouseButtonName(int32_t button);
    // Action bit of an action name, or -1 (logged).
    static int32_t GetBindKey(std::string_view name);
    // 0, 1, 2 for the left, right, middle button, or -1.
    static int32_t GetMouseButton(std::string_view name);
    // 0, 1, 2 for the x, y, wheel precision, or -1 (logged).
    static int32_t GetMousePrec(std::string_view name);

    // ---- members, in declaration order
    bool inputSystem = false;  // the platform's input system was made by Create
    plat::Device* keyboard = nullptr;
    plat::Device* mouse = nullptr;
    uint32_t keyBindings[plat::kKeyCount] = {};  // action bit per key; 0 = unbound
    uint32_t mouseBindings[3] = {};              // left, right, middle
    uint32_t actions = 0;                        // action bits held down this frame
    Vec3 mouseMotion{0, 0, 0};                   // x, y, wheel of this frame, device units
    Vec3 mousePrecision{1.0f, 0.5f, 1.0f};
    // How fast turn_left and turn_right turn the view, degrees per second
    // (the binding file's "turn_rate", inside ]0,3600[).
    float turnRate = kDefaultTurnRate;
    static constexpr float kDefaultTurnRate = 90.0f;
    uint8_t mouseButtons[3] = {};         // 1 while left, right, middle is down
    bool keyState[plat::kKeyCount] = {};  // the keys down this frame
    uint8_t mouseType = 1;                // 0 = exclusive mouse

private:
    bool CreateDevice(plat::DeviceKind kind, bool exclusive, const char* operation, plat::Device*& slot);
    void ReleaseDevice(plat::Device*& slot);
};
