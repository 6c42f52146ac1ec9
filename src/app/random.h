// The process-wide pseudo-random generator: one 32-bit state, seeded once at
// start-up with the millisecond tick count. It picks the spawn point and
// drives the Noise waveform of shader stages. Main thread only.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
// state = state * 214013 + 2531011 (mod 2^32); returns (state >> 16) & 0x7FFF,
// a value from 0 to 32767.
int32_t NextRandom();
