#pragma once

// The system's one pseudo-random generator: 64-bit xorshift with a fixed output mapping, so
// that every seeded sequence (synth noise, patch variation, training hits, MIDI humanise) is
// identical on every run and platform. A plain value: each user owns its own.

#include <cmath>
#include <cstdint>

struct XorshiftRng
{
    std::uint64_t state = 0; // never leaves 0 once there: seeders must avoid 0

    std::uint64_t step() noexcept
    {
        std::uint64_t x = state;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        state = x;
        return x * 0x2545F4914F6CDD1DULL;
    }

    // [0, 1) in 2^24 even steps.
    float nextFloat() noexcept { return (float) (step() >> 40) * 5.9604645e-8f; }

    float uniform (float lo, float hi) noexcept { return lo + nextFloat() * (hi - lo); }

    // [0, n); 0 without a step when n <= 1.
    int nextInt (int n) noexcept
    {
        if (n <= 1)
            return 0;
        return (int) ((std::uint32_t) (step() >> 32) % (std::uint32_t) n);
    }

    bool chance (float p) noexcept { return p > nextFloat(); }

    // Box-Muller, one deviate per call; |result| <= 5.6776924.
    float nextGaussian() noexcept
    {
        const float u1 = nextFloat();
        const float u2 = nextFloat();
        const float r = -2.0f * std::log (u1 > 1.0e-7f ? u1 : 1.0e-7f);
        return std::sqrt (r) * std::cos (6.2831855f * u2);
    }
};
