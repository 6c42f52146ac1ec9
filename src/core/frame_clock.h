// The frame being drawn, as the engine shell measured it. The shell writes it
// once per frame; the layers below it read it instead of reaching up to the
// shell (an animated texture advances by the last frame's duration).
#pragma once

#include <cstdint>

struct FrameClock {
    uint32_t frameTime = 0;  // duration of the last frame, ms

    // The one clock of the process.
    static FrameClock& Current() {
        static FrameClock clock;
        return clock;
    }
};
