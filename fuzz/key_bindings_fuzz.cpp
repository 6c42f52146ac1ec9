// Input::Load on an arbitrary binding file.
//
// Checks: every key and mouse button holds no action or exactly one action
// bit of the table; every precision factor lies inside ]0, 10[; the load
// always ends with its "bindings successfully loaded" entry.
#include <bit>
#include <string>

#include "core/log.h"
#include "fuzz_support.h"
#include "view/input.h"

namespace {

constexpr const char* kTarget = "key_bindings";
constexpr const char* kPath = "binds.txt";

// The bounds come from the action table itself, so that an action added
// there is valid here at once.
bool IsActionOrNone(uint32_t value) {
    return value == 0 || (std::has_single_bit(value) && (value & Input::ActionBits()) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterWorkDir();  // made and entered once; later calls return at once

    fuzz::WriteFile(kPath, data, size);
    Input input;
    LogCapture cap;
    input.Load(kPath);
    FUZZ_CHECK(kTarget, cap.HasEntry("[Input::Load] bindings successfully loaded"), "the load did not finish");
    for (uint32_t b : input.keyBindings) FUZZ_CHECK(kTarget, IsActionOrNone(b), "a key bound to no single action");
    for (uint32_t b : input.mouseBindings)
        FUZZ_CHECK(kTarget, IsActionOrNone(b), "a mouse button bound to no single action");
    for (float p : {input.mousePrecision.x, input.mousePrecision.y, input.mousePrecision.z})
        FUZZ_CHECK(kTarget, p > 0.0f && p < 10.0f, "a mouse precision outside ]0,10[");
    return 0;
}
