#pragma once

// A synthetic room for training material: a pre-delayed, darkening noise tail of unit energy,
// convolved with the signal and added at wetDb.

#include "dsp/XorshiftRng.h"

#include <vector>

// Advances rng once for the pre-delay and once per impulse-response sample after it.
void applyRoomReverb (std::vector<float>& signal, float decaySec, float wetDb, XorshiftRng& rng, double sampleRate);

// Advances rng exactly as applyRoomReverb does, without building or applying the room: the
// training draws every example's randomness ahead of rendering, on one thread.
void skipRoomReverb (XorshiftRng& rng, float decaySec, double sampleRate);
