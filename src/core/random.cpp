// The process-wide pseudo-random generator (random.h).
#include "core/random.h"

namespace {
uint32_t g_state = 1;  // the state before any seeding
}

void SeedRandom(uint32_t seed) { g_state = seed; }

int32_t NextRandom() {
    g_state = g_state * 214013u + 2531011u;  // unsigned: wraps modulo 2^32
    return static_cast<int32_t>((g_state >> 16) & 0x7FFF);
}

uint32_t RandomState() { return g_state; }
