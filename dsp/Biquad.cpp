/*
 * Designs second-order low- and high-pass sections. Both makers get the cosine, alpha and 1 / a0
 * from computeAngles, set their own feed-forward taps, and then go through withFeedback, which
 * sets the feedback taps and zeroes the state.
 */
#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Angles
{
    double cs;
    double alpha;
    float inv;
};

Angles computeAngles (double sampleRate, double cutoffHz, double q) noexcept
{
    // At 48 kHz a 30 kHz request designs at 23520 Hz, so w stays below pi.
    const double fc = std::min (cutoffHz, 0.49 * sampleRate);
    const double w = 6.283185307179586 * fc / sampleRate;
    const double cs = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    return { cs, alpha, 1.0f / (float) (1.0 + alpha) };
}

Biquad withFeedback (Biquad b, const Angles& a) noexcept
{
    b.a1 = (float) (-2.0 * a.cs) * a.inv;
    b.a2 = (float) (1.0 - a.alpha) * a.inv;
    // Zeroed so a freshly designed section starts from silence.
    b.z1 = b.z2 = 0.0f;
    return b;
}
} // namespace

Biquad Biquad::makeLowPass (double sampleRate, double cutoffHz, double q) noexcept
{
    const Angles a = computeAngles (sampleRate, cutoffHz, q);
    Biquad b;
    b.b0 = b.b2 = (float) ((1.0 - a.cs) * 0.5) * a.inv;
    b.b1 = (float) (1.0 - a.cs) * a.inv;
    return withFeedback (b, a);
}

Biquad Biquad::makeHighPass (double sampleRate, double cutoffHz, double q) noexcept
{
    const Angles a = computeAngles (sampleRate, cutoffHz, q);
    Biquad b;
    b.b0 = b.b2 = (float) ((1.0 + a.cs) * 0.5) * a.inv;
    b.b1 = (float) (-(1.0 + a.cs)) * a.inv;
    return withFeedback (b, a);
}
