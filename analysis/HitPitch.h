#pragma once

// The fundamental of a tonal hit between 30 and 800 Hz, from a 4096-point spectrum whitened
// against the stretch just before it.

struct FeatureContext;

// Looks at [start, start + length) of x (n samples, 44100 Hz). pitchHz and strength (the
// share of the 30..800 Hz energy within three bins of the peak) are 0 when there is no
// usable pitch.
void estimateHitPitch (const float* x, int n, int start, int length, float& pitchHz, float& strength,
                       FeatureContext& context);
