// The millisecond tick count, shared by both back-ends. The performance
// counter lives in each back-end: the headless one runs a manual clock.
#include <time.h>

#include "platform/platform.h"

namespace plat {

uint32_t GetTickCount() {
    timespec ts{};
    // Time since boot, suspend included, as "since system start" means.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // wraps after 49.7 days, as a 32-bit count does
}

}  // namespace plat
