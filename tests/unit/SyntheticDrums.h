/*
 * Renders test audio of drum hits at exactly known sample positions. render allocates a zeroed
 * buffer, and addHit mixes each event's waveform into it at the rounded start sample. One
 * fixed-seed generator is shared by all hits, so snare and hat noise depends on event order but
 * repeats from run to run.
 */
#pragma once

// Synthetic drum hits with exactly known start times, for the onset and tempo tests.

#include "dsp/XorshiftRng.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synthetic_drums
{
constexpr double rate = 44100.0;

enum class Drum { Click, Kick, Snare, Hat };

// Adds one synthetic drum hit starting exactly at sample start.
inline void addHit (std::vector<float>& x, Drum drum, int start, float gain, XorshiftRng& rng)
{
    // Each hit is at most a quarter second (11025 samples) and stops at the buffer's end; a start
    // at or past the end gives a length of zero or less, so nothing is written.
    const int length = std::min ((int) x.size() - start, (int) (0.25 * rate));
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        float v = 0.0f;
        switch (drum)
        {
            case Drum::Click: // a second difference: no low-band content
                v = i == 0 ? 0.5f : (i == 1 ? -1.0f : (i == 2 ? 0.5f : 0.0f));
                break;
            case Drum::Kick:
                // The frequency glides from 150 Hz at t = 0 toward 50 Hz with a 30 ms time
                // constant. Phase is accumulated per sample, so the sweep stays continuous.
                phase += 2.0 * M_PI * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
                v = (float) (std::sin (phase) * std::exp (-t / 0.12));
                break;
            case Drum::Snare:
                phase += 2.0 * M_PI * 200.0 / rate;
                v = (float) (0.3 * std::sin (phase) * std::exp (-t / 0.05)
                             + 0.6 * (2.0 * rng.nextFloat() - 1.0) * std::exp (-t / 0.07));
                break;
            case Drum::Hat:
                v = (float) ((2.0 * rng.nextFloat() - 1.0) * std::exp (-t / 0.02) * 0.4);
                break;
        }
        x[(size_t) (start + i)] += gain * v;
    }
}

struct Event
{
    double time;
    Drum drum;
};

inline std::vector<float> render (const std::vector<Event>& events, double lengthSec)
{
    std::vector<float> x ((size_t) (lengthSec * rate), 0.0f);
    XorshiftRng rng { 0x1234567 };
    for (const auto& e : events)
        addHit (x, e.drum, (int) std::lround (e.time * rate), 0.8f, rng);
    return x;
}
} // namespace synthetic_drums
