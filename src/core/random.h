// The process-wide pseudo-random generator: one 32-bit state, seeded once at
// start-up with the tick count. It picks the spawn point and drives the
// Noise waveform. Each draw is state = state * 214013 + 2531011 (mod 2^32),
// returning bits 16 to 30 of the new state: 0 to 32767.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
int32_t NextRandom();
// The current state (for tests).
uint32_t RandomState();
