#pragma once

// Topology-preserving state-variable filter section: low-, band- and high-pass of one input.

struct StateVariableFilter
{
    struct Outputs
    {
        float low, band, high; // band-pass has unity gain at the centre frequency
    };

    float ic1eq = 0.0f, ic2eq = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 1.0f; // damping, 1/q

    // Cutoffs below 10 Hz design at 10 Hz, above 0.45 x rate at 0.45 x rate; q at least 0.05.
    void design (double sampleRate, float cutoffHz, float q) noexcept;

    // The same design with the damping given directly (the drum synth's burst section).
    void designWithDamping (double sampleRate, float cutoffHz, float damping) noexcept;

    Outputs process (float x) noexcept
    {
        const float d = x - ic2eq;
        const float b = a1 * ic1eq + a2 * d;
        const float l = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * b - ic1eq;
        ic2eq = 2.0f * l - ic2eq;
        return { l, k * b, x - k * b - l };
    }
};
