#pragma once

// One second-order section (transposed direct form II) with the cookbook low- and high-pass
// designs. A fourth-order Butterworth is two sections with q 0.5412 and 1.3066; a
// second-order one uses q 0.7071.

struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f; // feed-forward, divided by a0
    float a1 = 0.0f, a2 = 0.0f;            // feedback, divided by a0
    float z1 = 0.0f, z2 = 0.0f;

    // Cutoffs above 0.49 x rate design at 0.49 x rate.
    static Biquad makeLowPass (double sampleRate, double cutoffHz, double q) noexcept;
    static Biquad makeHighPass (double sampleRate, double cutoffHz, double q) noexcept;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
