/*
 * Builds a noise impulse response after a random pre-delay, with an exponential decay and a
 * smoother that darkens the tail. It normalises the response to unit energy, convolves it with the
 * signal through one zero-padded FFT and adds the result at wetDb. skipRoomReverb takes the same
 * draws without rendering, so the random stream stays aligned.
 */
#include "analysis/RoomReverb.h"

#include "dsp/RealFft.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
bool usableRate (double sampleRate)
{
    return sampleRate > 0.0 && std::isfinite (sampleRate);
}

// A decay that is zero, negative or NaN would divide by zero in the envelope (NaN through the
// whole signal); the shortest meaningful room stands in for it.
float usableDecay (float decaySec)
{
    const float minDecay = 1.0e-4f;
    return (decaySec > minDecay && std::isfinite (decaySec)) ? decaySec : minDecay;
}

int impulseLength (float decay, double sampleRate)
{
    // The tail lasts 1.1 x decay, capped at 0.6 s and never under 64 samples: a 0.3 s decay at
    // 44100 Hz gives 14553 samples, and a 1 s decay gives 26460.
    return std::max (64, (int) (std::min (0.6, 1.1 * (double) decay) * sampleRate));
}

// Samples of silence before the tail, from the room's first draw.
int preDelayOf (XorshiftRng& rng, double sampleRate)
{
    const float u = rng.nextFloat();
    // A draw of 0 gives 4 ms, which is 176 samples at 44100 Hz; a draw of 1 gives about 12 ms.
    return (int) ((u * 0.007999999f + 0.004f) * (float) sampleRate);
}
} // namespace

void skipRoomReverb (XorshiftRng& rng, float decaySec, double sampleRate)
{
    if (! usableRate (sampleRate))
        return;
    const int irLength = impulseLength (usableDecay (decaySec), sampleRate);
    const int preDelay = preDelayOf (rng, sampleRate);
    // No draw is taken when the pre-delay reaches past the impulse length, the same as the loop in
    // applyRoomReverb.
    for (int i = std::max (0, preDelay); i < irLength; ++i)
        rng.step();
}

void applyRoomReverb (std::vector<float>& signal, float decaySec, float wetDb, XorshiftRng& rng, double sampleRate)
{
    if (! usableRate (sampleRate))
        return;

    const float decay = usableDecay (decaySec);
    const int irLength = impulseLength (decay, sampleRate);
    std::vector<float> ir ((size_t) irLength, 0.0f);

    const int preDelay = preDelayOf (rng, sampleRate);

    double energy = 0.0;
    float smoothed = 0.0f;
    for (int i = std::max (0, preDelay); i < irLength; ++i)
    {
        const float t = (float) ((double) (i - preDelay) / sampleRate);
        // The one-pole coefficient rises from 0.15 to its 0.95 cap by t = decay, so later noise is
        // low-passed harder.
        const float c = std::clamp (t / std::max (0.05f, decay) * 0.8f + 0.15f, 0.05f, 0.95f);
        const float noise = 2.0f * rng.nextFloat() - 1.0f;
        smoothed = noise * (1.0f - c) + c * smoothed;
        // 6.9078 is ln 1000, so the amplitude is down 60 dB at t = decay.
        const float v = std::exp (-6.9078f * t / decay) * smoothed;
        ir[(size_t) i] = v;
        energy += (double) v * (double) v;
    }

    const float norm = energy > 0.0 ? (float) (1.0 / std::sqrt (energy)) : 0.0f;
    const float wet = dbToGain (wetDb);
    // This return comes after every noise draw, so rng advances exactly as in skipRoomReverb even
    // when nothing is added.
    if (norm == 0.0f || signal.empty() || ! std::isfinite (wet) || wet == 0.0f)
        return; // a silent room adds nothing

    // The transform holds the whole linear convolution so the tail cannot wrap onto the start:
    // 88200 signal samples and a 14553-sample response need 102753 points, which is order 17.
    const size_t needed = std::max<size_t> (256, (size_t) irLength + signal.size());
    int order = 8;
    while (((size_t) 1 << order) < needed && order < 30)
        ++order;
    if (((size_t) 1 << order) < needed)
        return; // beyond the largest transform (hours of audio): never padded past its end

    RealFft fft (order);
    const size_t n = (size_t) fft.size;
    const size_t numBins = n / 2 + 1;
    std::vector<float> padded (n, 0.0f);
    std::vector<float> sigRe (numBins), sigIm (numBins), irRe (numBins), irIm (numBins);

    std::copy (signal.begin(), signal.end(), padded.begin());
    fft.forward (padded.data(), sigRe.data(), sigIm.data());

    std::fill (padded.begin(), padded.end(), 0.0f);
    for (int i = 0; i < irLength; ++i)
        padded[(size_t) i] = ir[(size_t) i] * norm;
    fft.forward (padded.data(), irRe.data(), irIm.data());

    for (size_t k = 0; k < numBins; ++k)
    {
        const float re = sigRe[k] * irRe[k] - sigIm[k] * irIm[k];
        const float im = sigRe[k] * irIm[k] + sigIm[k] * irRe[k];
        sigRe[k] = re;
        sigIm[k] = im;
    }
    fft.inverse (sigRe.data(), sigIm.data(), padded.data());

    // Only the first signal.size() samples are added back, and the tail running past the end is
    // dropped.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += wet * padded[i];
}
