#include "engine/DrumSynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
namespace P = SynthParam;

// clang-format off
const float inharmonicRatios[6] = { 1.0f, 1.4829f, 1.8004f, 2.5462f, 2.6305f, 3.8971f };
const float harmonicRatios[6]   = { 1.0f, 2.0f,    3.0f,    4.0f,    5.0f,    6.0f    };
// clang-format on

constexpr float maxSemitones = 48.0f;

// A decaying component below this envelope adds less than 1e-8 to the output: it is switched
// off for the rest of the hit (a sounding hit would otherwise pay for its dead noise or tone).
constexpr float negligibleEnvelope = 1.0e-9f;
constexpr float burstDamping = 0.7692308f; // a Q of 1.3

// Per-sample decay factor that brings an envelope to 1/e after scale x ms.
float decayCoef (float ms, float scale, float rate) noexcept
{
    return std::exp (-1.0f / std::max (scale * ms * 0.001f * rate, 1.0f));
}

int roundHalfAway (float v) noexcept
{
    return (int) std::round (v);
}

// The tonal waveforms at phase ph in [0, 1), both from one branch-free fold (the tonal pitch is
// often high enough for a per-sample branch pattern to defeat the predictor). The sine avoids
// the libm call and the register spills around it: the odd Taylor series of sin (pi m) on the
// folded quarter wave, to the 11th power, is exact to below float rounding of the output.
struct TonalWaves
{
    float sine, triangle;
};

inline TonalWaves tonalWaves (float ph) noexcept
{
    // ph may round up to 1.0f from a double phase just below 1: it folds to 0 like the phase.
    const float r = ph - std::min ((float) (int) (ph * 2.0f), 1.0f); // [-0.5, 0.5), exact
    const float a = 2.0f * std::abs (r);               // [0, 1]
    const float m = std::min (a, 1.0f - a);            // [0, 0.5]: distance to the nearest zero
    const float sign = r < 0.0f ? -1.0f : 1.0f;

    const float t = 3.14159265f * m;
    const float t2 = t * t;
    const float poly = 1.0f
                       + t2 * (-1.0f / 6.0f
                       + t2 * (1.0f / 120.0f
                       + t2 * (-1.0f / 5040.0f
                       + t2 * (1.0f / 362880.0f
                       + t2 * (-1.0f / 39916800.0f)))));
    return { sign * t * poly, sign * 2.0f * m };
}

// tanh without the libm call: the series near 0 (where 1 - 2 / (e + 1) would cancel), the
// exponential form elsewhere, saturated where float cannot tell it from 1.
inline float fastTanh (float z) noexcept
{
    const float a = std::abs (z);
    float t;
    if (a < 0.1f)
    {
        const float a2 = a * a;
        t = a * (1.0f + a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f))));
    }
    else if (a < 9.0f)
    {
        t = 1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f);
    }
    else
    {
        t = 1.0f;
    }
    return z < 0.0f ? -t : t;
}

// Clamp that maps NaN to 0, so a fault upstream can never reach the output as NaN.
float clampOutput (float y) noexcept
{
    if (y > 4.0f)
        return 4.0f;
    if (y < -4.0f)
        return -4.0f;
    return y == y ? y : 0.0f;
}
} // namespace

// The metallic oscillators: band-limited squares (polynomial step corrections, 2u - u^2 - 1 at
// t < dt with u = t/dt and u^2 + 2u + 1 at t > 1 - dt with u = (t - 1)/dt, at both edges of the
// square) summed over all six lanes, unused lanes weighted 0. The corrections are written as
// clipped squares and the wraps as masks: the edges of six oscillators come too irregularly
// for the branch predictor, and without branches the lanes run two at a time. The increment
// never exceeds 0.45, so at most one of the two squares of a correction is non-zero.
#if defined(__SSE2__) || defined(_M_X64)
double DrumSynthVoice::metalOscillatorSum() noexcept
{
    const __m128d zero = _mm_setzero_pd();
    const __m128d half = _mm_set1_pd (0.5);
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d two = _mm_set1_pd (2.0);

    const auto correction = [&] (__m128d t, __m128d inv)
    {
        const __m128d before = _mm_max_pd (zero, _mm_sub_pd (one, _mm_mul_pd (_mm_sub_pd (one, t), inv)));
        const __m128d after = _mm_max_pd (zero, _mm_sub_pd (one, _mm_mul_pd (t, inv)));
        return _mm_sub_pd (_mm_mul_pd (before, before), _mm_mul_pd (after, after));
    };

    __m128d acc = zero;
    for (int i = 0; i < maxOscs; i += 2)
    {
        const __m128d t = _mm_loadu_pd (oscPhase + i);
        const __m128d inv = _mm_loadu_pd (oscInvInc + i);
        const __m128d secondHalf = _mm_cmpge_pd (t, half);
        const __m128d level = _mm_sub_pd (one, _mm_and_pd (secondHalf, two));
        const __m128d t2 = _mm_sub_pd (_mm_add_pd (t, half), _mm_and_pd (secondHalf, one));
        const __m128d square = _mm_add_pd (level, _mm_sub_pd (correction (t, inv), correction (t2, inv)));
        acc = _mm_add_pd (acc, _mm_mul_pd (_mm_loadu_pd (oscWeight + i), square));

        const __m128d next = _mm_add_pd (t, _mm_loadu_pd (oscInc + i));
        _mm_storeu_pd (oscPhase + i, _mm_sub_pd (next, _mm_and_pd (_mm_cmpge_pd (next, one), one)));
    }
    return _mm_cvtsd_f64 (_mm_add_sd (acc, _mm_unpackhi_pd (acc, acc)));
}
#else
double DrumSynthVoice::metalOscillatorSum() noexcept
{
    const auto correction = [] (double t, double inv)
    {
        const double before = std::max (0.0, 1.0 - (1.0 - t) * inv);
        const double after = std::max (0.0, 1.0 - t * inv);
        return before * before - after * after;
    };

    double acc[2] = { 0.0, 0.0 };
    for (int i = 0; i < maxOscs; ++i)
    {
        const double t = oscPhase[i];
        const double t2 = t >= 0.5 ? t - 0.5 : t + 0.5;
        const double square = (t < 0.5 ? 1.0 : -1.0) + (correction (t, oscInvInc[i]) - correction (t2, oscInvInc[i]));
        acc[i & 1] += oscWeight[i] * square;
        const double next = t + oscInc[i];
        oscPhase[i] = next >= 1.0 ? next - 1.0 : next;
    }
    return acc[0] + acc[1];
}
#endif

void DrumSynthVoice::setSampleRate (double newRate) noexcept
{
    if (std::isfinite (newRate) && newRate > 0.0)
        sampleRate = newRate;
}

void DrumSynthVoice::start (const SynthPatch& patchIn, float velocity, float semitones, float decayScale,
                            std::uint32_t seed) noexcept
{
    SynthPatch p = patchIn;
    clampPatch (p);

    if (! (velocity == velocity))
        velocity = 0.0f;
    semitones = std::isfinite (semitones) ? std::clamp (semitones, -maxSemitones, maxSemitones) : 0.0f;
    if (! (decayScale == decayScale))
        decayScale = 1.0f;

    // Seeding: (s + 1) x golden ratio + 0x1234567, never 0, then two warm-up steps.
    const std::uint64_t s = seed;
    rng.state = s * 0x9E3779B97F4A7C15ULL - 0x61C886467F923E84ULL;
    if (rng.state == 0)
        rng.state = 1;
    rng.step();
    rng.step();

    const float rate = (float) sampleRate;
    inverseRate = 1.0 / sampleRate;
    const float e = std::pow (2.0f, semitones / 12.0f);
    const float sqrtE = std::sqrt (e);
    const float v = std::clamp (velocity, 0.0f, 1.0f);
    const float vt = 1.0f - (1.0f - v) * p[P::OutVelTimbre];
    amp = std::pow (std::max (0.02f, v), 0.85f);
    const float scale = std::max (decayScale, 0.05f);

    sampleIndex = 0;
    killing = false;
    killGain = 1.0f;
    maxSamples = (std::int32_t) (sampleRate * 8.0);
    rampLength = std::max (0.0004f * rate, 1.0f);

    tonalLevel = p[P::TonLevel];
    tonalOn = tonalLevel > 0.001f;
    if (tonalOn)
    {
        wave = p[P::TonWave];
        baseFreq = e * p[P::TonPitch];
        pitchEnvDepth = baseFreq * (std::pow (2.0f, (0.6f + 0.4f * vt) * p[P::TonEnvAmt]) - 1.0f);
        pitchEnv = 1.0f;
        pitchEnvCoeff = decayCoef (p[P::TonEnvTime], scale, rate);
        ampEnv = 1.0f;
        ampEnvCoeff = decayCoef (p[P::TonDecay], scale, rate);
        phase = 0.0;
        tonalIncrementBelowOne = (double) (baseFreq + pitchEnvDepth) * inverseRate < 0.999;
    }

    noiseLevel = (0.7f + 0.3f * vt) * p[P::NzLevel];
    noiseOn = noiseLevel > 0.001f;
    if (noiseOn)
    {
        noiseFilter.design (sampleRate, sqrtE * p[P::NzColour] * (0.65f + 0.35f * vt), p[P::NzQ]);
        noiseMode = p[P::NzMode];
        noiseAttackCount = 0.0f;
        noiseEnv = 1.0f;
        noiseSilent = false;
        noiseAttackSamples = p[P::NzAttack] * 0.001f * rate;
        noiseDecayCoeff = decayCoef (p[P::NzDecay], scale, rate);
    }

    metalLevel = p[P::MtLevel];
    metalOn = metalLevel > 0.001f;
    if (metalOn)
    {
        const int n = roundHalfAway (p[P::MtOscs]);
        oscCount = n < 2 ? 2 : std::min (n, maxOscs);

        for (int i = 0; i < oscCount; ++i)
        {
            const float r = rng.nextFloat();
            const float ratio = (inharmonicRatios[i] - harmonicRatios[i]) * p[P::MtSpread] + harmonicRatios[i];
            const double detune = std::pow (2.0, ((2.0 * r - 1.0) * p[P::MtDetune]) / 1200.0);
            oscInc[i] = std::min (0.45, detune * ratio * (double) (p[P::MtFreq] * e) / sampleRate);
            oscPhase[i] = rng.nextFloat();
            oscInvInc[i] = 1.0 / oscInc[i];
            oscWeight[i] = 1.0;
        }
        for (int i = oscCount; i < maxOscs; ++i)
        {
            oscPhase[i] = oscInc[i] = oscInvInc[i] = oscWeight[i] = 0.0;
        }

        metalNorm = 0.55f / std::sqrt ((float) oscCount);
        highPass1 = Biquad::makeHighPass (sampleRate, p[P::MtHp], 0.5412);
        highPass2 = Biquad::makeHighPass (sampleRate, p[P::MtHp], 1.3066);
        metalLowPassOn = p[P::MtLp] < 19000.0f;
        if (metalLowPassOn)
            lowPass = Biquad::makeLowPass (sampleRate, p[P::MtLp], 0.7071);
        metalEnv = 1.0f;
        metalEnvCoeff = decayCoef (p[P::MtDecay], scale, rate);
    }

    burstLevel = p[P::BsLevel];
    burstOn = burstLevel > 0.001f;
    if (burstOn)
    {
        const int n = roundHalfAway (p[P::BsCount]);
        burstCount = n < 1 ? 1 : std::min (n, maxBursts);

        const float sp = p[P::BsSpacing] * 0.001f * rate;
        const float j = p[P::BsJitter];
        const std::int32_t minGap = (std::int32_t) (0.0004 * sampleRate);
        std::int32_t prev = -1000000;
        const float tailCoef = decayCoef (p[P::BsTail], scale, rate);
        const float burstCoef = decayCoef (p[P::BsBurstDecay], scale, rate);
        const bool longTail = p[P::BsTail] > p[P::BsBurstDecay];

        for (int i = 0; i < burstCount; ++i)
        {
            const float offset = i == 0 ? 0.0f : (rng.nextFloat() - 0.5f) * j * sp;
            const std::int32_t t = roundHalfAway ((float) i * sp + offset);
            burstStart[i] = i == 0 ? 0 : std::max (t, prev + minGap);
            prev = burstStart[i];

            const float x = burstCount > 1 ? (float) i / (float) (burstCount - 1) : 0.5f;
            const float shape = std::clamp (1.0f + (x - 0.5f) * p[P::BsSwell] * 1.6f, 0.15f, 1.6f);
            burstAmp[i] = (1.0f - rng.nextFloat() * j * 0.45f) * shape;
            burstDecay[i] = (i == burstCount - 1 && longTail) ? tailCoef : burstCoef;
        }

        burstFilter.designWithDamping (sampleRate, sqrtE * p[P::BsColour] * (0.7f + 0.3f * vt), burstDamping);
        burstCoeff = burstDecay[0];
        nextBurst = 0;
        burstEnv = 0.0f;
        burstSmooth = 0.0f;
    }

    resMix = p[P::RsMix];
    resOn = resMix > 0.001f;
    if (resOn)
    {
        res1.design (sampleRate, e * p[P::RsF1], p[P::RsQ1]);
        res2.design (sampleRate, e * p[P::RsF2], p[P::RsQ2]);
        resGain1 = p[P::RsG1];
        resGain2 = p[P::RsG2];
        resPeak = 0.0f;
    }

    driveK = 1.0f + 5.0f * p[P::OutDrive];
    driveOn = p[P::OutDrive] > 0.001f;
    tanhDrive = std::tanh (driveK);
    outGain = std::pow (10.0f, p[P::OutGain] / 20.0f);
    active = true;
}

forcedinline float DrumSynthVoice::nextSample() noexcept
{
    if (! active)
        return 0.0f;

    bool alive = false;
    float y = 0.0f;

    if (tonalOn)
    {
        const float f = pitchEnv * pitchEnvDepth + baseFreq;
        pitchEnv *= pitchEnvCoeff;
        phase += (double) f * inverseRate;
        // Wraps are branch-free: at high pitches their pattern defeats the branch predictor.
        // phase - 1 is exact; increments of a cycle or more (extreme pitches) need the floor.
        if (tonalIncrementBelowOne)
            phase -= (double) (phase >= 1.0);
        else
            phase -= std::floor (phase);
        const float ph = (float) phase;
        const TonalWaves w = tonalWaves (ph);
        const float s = w.sine, tri = w.triangle;
        const float ramp = (float) sampleIndex < rampLength ? (float) sampleIndex / rampLength : 1.0f;
        y = (s + (tri - s) * wave) * ampEnv * ramp * tonalLevel;
        ampEnv *= ampEnvCoeff;
        alive = ampEnv > 1.0e-4f;
        tonalOn = ampEnv >= negligibleEnvelope;
    }

    if (noiseOn)
    {
        if (noiseSilent)
        {
            rng.step(); // the burst section's draws must stay in step
        }
        else
        {
            const float w = 2.0f * rng.nextFloat() - 1.0f;
            const auto f = noiseFilter.process (w);
            const float m = noiseMode;
            const float out = m < 0.5f ? f.low + 2.0f * m * (f.band - f.low) : f.band + 2.0f * (m - 0.5f) * (f.high - f.band);

            float env;
            if (noiseAttackCount < noiseAttackSamples)
            {
                env = noiseAttackCount / noiseAttackSamples;
                noiseAttackCount += 1.0f;
                alive = true;
            }
            else
            {
                env = noiseEnv;
                noiseEnv *= noiseDecayCoeff;
                if (noiseEnv < negligibleEnvelope)
                {
                    noiseSilent = true;
                    noiseOn = burstOn;
                }
            }
            alive = alive || noiseEnv > 1.0e-4f;
            y += env * out * noiseLevel * 1.4f;
        }
    }

    if (metalOn)
    {
        const double sum = metalOscillatorSum();
        float x = (float) sum * metalNorm;
        x = highPass2.process (highPass1.process (x));
        if (metalLowPassOn)
            x = lowPass.process (x);
        y += metalEnv * x * metalLevel;
        metalEnv *= metalEnvCoeff;
        alive = alive || metalEnv > 1.0e-4f;
        metalOn = metalEnv >= negligibleEnvelope;
    }

    if (burstOn)
    {
        while (nextBurst < burstCount && sampleIndex >= burstStart[nextBurst])
        {
            burstEnv = burstEnv * 0.35f + burstAmp[nextBurst];
            burstCoeff = burstDecay[nextBurst];
            ++nextBurst;
        }
        burstEnv *= burstCoeff;
        burstSmooth += (burstEnv - burstSmooth) * 0.3f;
        const float w = 2.0f * rng.nextFloat() - 1.0f;
        y += burstFilter.process (w).band * burstSmooth * burstLevel * 1.9f;
        alive = alive || nextBurst < burstCount || burstEnv > 1.0e-4f;
        if (nextBurst == burstCount && burstEnv < negligibleEnvelope && burstSmooth < negligibleEnvelope)
        {
            burstOn = false; // nothing draws after the bursts
            noiseOn = noiseOn && ! noiseSilent;
        }
    }

    if (resOn)
    {
        const float x = y;
        const float r = resGain1 * res1.process (x).band + resGain2 * res2.process (x).band;
        resPeak = std::max (0.9995f * resPeak, std::abs (r));
        alive = alive || resPeak > 2.0e-5f;
        y = x + r * resMix * 0.9f;
    }

    if (driveOn)
        y = fastTanh (driveK * y) / tanhDrive;

    y = clampOutput (y) * amp * outGain;

    if (killing)
    {
        killGain -= killStep;
        if (killGain <= 0.0f)
        {
            killGain = 0.0f;
            active = false;
            return 0.0f;
        }
        y *= killGain;
    }

    ++sampleIndex;
    if (! alive || sampleIndex >= maxSamples)
        active = false;

    return y;
}

float DrumSynthVoice::renderNextSample() noexcept
{
    return nextSample();
}

int DrumSynthVoice::renderBlock (float* dest, int numSamples) noexcept
{
    int done = 0;
    while (done < numSamples && active)
    {
        // A local chunk lets the compiler keep the voice's state in registers: dest could alias it.
        constexpr int chunkSize = 64;
        float chunk[chunkSize];
        const int todo = std::min (chunkSize, numSamples - done);
        int n = 0;
        while (n < todo && active)
            chunk[n++] = nextSample();
        std::copy (chunk, chunk + n, dest + done);
        done += n;
    }
    return done;
}

void DrumSynthVoice::kill (float ms) noexcept
{
    if (! active)
        return;
    killing = true;
    const float length = ms * 0.001f * (float) sampleRate;
    killStep = 1.0f / (length > 8.0f ? length : 8.0f); // a NaN length fades over 8 samples
}

std::vector<float> renderPatch (const SynthPatch& patch, double sampleRate, int numSamples, float velocity,
                                float semitones, float decayScale, std::uint32_t seed)
{
    std::vector<float> out ((size_t) std::max (numSamples, 0), 0.0f);
    if (out.empty())
        return out;

    juce::ScopedNoDenormals noDenormals;
    DrumSynthVoice voice;
    voice.setSampleRate (sampleRate);
    voice.start (patch, velocity, semitones, decayScale, seed);

    voice.renderBlock (out.data(), numSamples);

    return out;
}
