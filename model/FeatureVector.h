#pragma once

// The 32 measurements of one drum hit that the classifier compares. Stored as eight
// aligned groups of four and copied as a whole.

#include <cstddef>

struct FeatureVector
{
    static constexpr int size = 32;

    alignas (16) float values[size] = {};

    float& operator[] (int i) noexcept { return values[i]; }
    float operator[] (int i) const noexcept { return values[i]; }

    bool isZero() const noexcept
    {
        for (float v : values)
            if (v != 0.0f)
                return false;
        return true;
    }
};
