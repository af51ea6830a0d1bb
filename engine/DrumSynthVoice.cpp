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
    const float sign = std::copysign (1.0f, r);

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

// Clamp to +-4 that maps NaN to 0, so a fault upstream can never reach the output as NaN.
inline float clampOutput (float y) noexcept
{
    const float c = std::min (std::max (y, -4.0f), 4.0f);
    return y == y ? c : 0.0f;
}
} // namespace

// The metallic oscillators: band-limited squares (polynomial step corrections, 2u - u^2 - 1 at
// t < dt with u = t/dt and u^2 + 2u + 1 at t > 1 - dt with u = (t - 1)/dt, at both edges of the
// square) summed over all six lanes, unused lanes weighted 0. The corrections are written as
// clipped squares and the wraps as masks: the edges of six oscillators come too irregularly
// for the branch predictor, and without branches the lanes run two at a time. The increment
// never exceeds 0.45, so at most one of the two squares of a correction is non-zero.
#if defined(__SSE2__) || defined(_M_X64)
forcedinline double DrumSynthVoice::metalOscillatorSum() noexcept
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
forcedinline double DrumSynthVoice::metalOscillatorSum() noexcept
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

// Rendering runs section by section over short chunks, each section's state held in locals
// for its loop: the same per-sample arithmetic as one sample at a time through every section,
// at a fraction of the cost. Sections add into y in the fixed order tonal, noise, metal,
// bursts, then the resonators take the sum; alive marks the samples at which any section
// still sounds, so the voice ends at the same sample as it would sample by sample.

void DrumSynthVoice::renderTonal (float* y, std::uint8_t* alive, int n) noexcept
{
    // The phase and the envelopes run serially; the waveform work then runs over the whole
    // chunk array, a fixed-length loop without dependencies that the compiler vectorises (the
    // entries past n are zeros and never used).
    float phases[chunkSize] = {}, levels[chunkSize] = {};

    float pEnv = pitchEnv, aEnv = ampEnv;
    double ph = phase;
    const float depth = pitchEnvDepth, base = baseFreq, pCoeff = pitchEnvCoeff, aCoeff = ampEnvCoeff;
    const float level = tonalLevel;
    const double inv = inverseRate;
    const bool simpleWrap = tonalIncrementBelowOne;

    for (int i = 0; i < n; ++i)
    {
        const float f = pEnv * depth + base;
        pEnv *= pCoeff;
        ph += (double) f * inv;
        // Wraps are branch-free: at high pitches their pattern defeats the branch predictor.
        // ph - 1 is exact; increments of a cycle or more (extreme pitches) need the floor.
        if (simpleWrap)
            ph -= (double) (ph >= 1.0);
        else
            ph -= std::floor (ph);
        phases[i] = (float) ph;
        levels[i] = aEnv * level;
        aEnv *= aCoeff;
        alive[i] |= aEnv > 1.0e-4f;
    }

    pitchEnv = pEnv;
    ampEnv = aEnv;
    phase = ph;

    const float mix = wave, rampEnd = rampLength;
    for (int i = 0; i < chunkSize; ++i)
    {
        const TonalWaves w = tonalWaves (phases[i]);
        y[i] = (w.sine + (w.triangle - w.sine) * mix) * levels[i];
    }

    // The 0.4 ms fade-in from 0 at the start of the hit.
    for (int i = 0; i < n && (float) (sampleIndex + i) < rampEnd; ++i)
        y[i] *= (float) (sampleIndex + i) / rampEnd;
}

void DrumSynthVoice::renderNoise (float* y, std::uint8_t* alive, const float* white, int n) noexcept
{
    StateVariableFilter filter = noiseFilter;
    float env = noiseEnv, attackCount = noiseAttackCount;
    const float attackLength = noiseAttackSamples, coeff = noiseDecayCoeff, gain = noiseLevel * 1.4f;
    const float m = noiseMode;

    // 0 low-pass, 0.5 band-pass, 1 high-pass, crossfading in between.
    const bool lowerHalf = m < 0.5f;
    const float lowerMix = 2.0f * m, upperMix = 2.0f * (m - 0.5f);

    for (int i = 0; i < n; ++i)
    {
        const auto f = filter.process (white[i]);
        const float out = lowerHalf ? f.low + lowerMix * (f.band - f.low) : f.band + upperMix * (f.high - f.band);

        float e;
        if (attackCount < attackLength)
        {
            e = attackCount / attackLength;
            attackCount += 1.0f;
            alive[i] = 1;
        }
        else
        {
            e = env;
            env *= coeff;
        }
        alive[i] |= env > 1.0e-4f;
        y[i] += e * out * gain;
    }

    noiseFilter = filter;
    noiseEnv = env;
    noiseAttackCount = attackCount;
}

void DrumSynthVoice::renderMetal (float* y, std::uint8_t* alive, int n) noexcept
{
    Biquad hp1 = highPass1, hp2 = highPass2, lp = lowPass;
    float env = metalEnv;
    const float coeff = metalEnvCoeff, level = metalLevel, norm = metalNorm;
    const bool lowPassOn = metalLowPassOn;

    for (int i = 0; i < n; ++i)
    {
        float x = (float) metalOscillatorSum() * norm;
        x = hp2.process (hp1.process (x));
        if (lowPassOn)
            x = lp.process (x);
        y[i] += env * x * level;
        env *= coeff;
        alive[i] |= env > 1.0e-4f;
    }

    highPass1 = hp1;
    highPass2 = hp2;
    lowPass = lp;
    metalEnv = env;
}

void DrumSynthVoice::renderBursts (float* y, std::uint8_t* alive, const float* white, int n) noexcept
{
    StateVariableFilter filter = burstFilter;
    float env = burstEnv, smooth = burstSmooth, coeff = burstCoeff;
    int next = nextBurst;
    const int count = burstCount;
    const float gain = burstLevel * 1.9f;

    for (int i = 0; i < n; ++i)
    {
        const int index = sampleIndex + i;
        while (next < count && index >= burstStart[next])
        {
            env = env * 0.35f + burstAmp[next];
            coeff = burstDecay[next];
            ++next;
        }
        env *= coeff;
        smooth += (env - smooth) * 0.3f;
        y[i] += filter.process (white[i]).band * smooth * gain;
        alive[i] |= next < count || env > 1.0e-4f;
    }

    burstFilter = filter;
    burstEnv = env;
    burstSmooth = smooth;
    burstCoeff = coeff;
    nextBurst = next;
}

void DrumSynthVoice::renderResonators (float* y, std::uint8_t* alive, int n) noexcept
{
    StateVariableFilter r1 = res1, r2 = res2;
    float peak = resPeak;
    const float g1 = resGain1, g2 = resGain2, mix = resMix * 0.9f;

    for (int i = 0; i < n; ++i)
    {
        const float x = y[i];
        const float r = g1 * r1.process (x).band + g2 * r2.process (x).band;
        peak = std::max (0.9995f * peak, std::abs (r));
        alive[i] |= peak > 2.0e-5f;
        y[i] = x + r * mix;
    }

    res1 = r1;
    res2 = r2;
    resPeak = peak;
}

int DrumSynthVoice::finishChunk (float* dest, float* y, const std::uint8_t* alive, int n) noexcept
{
    if (driveOn)
    {
        const float k = driveK, norm = tanhDrive;
        for (int i = 0; i < n; ++i)
            y[i] = fastTanh (k * y[i]) / norm;
    }

    // Fixed length and free of branches: vectorised. Entries past n are unused.
    const float velocityAmp = amp, gain = outGain;
    for (int i = 0; i < chunkSize; ++i)
        y[i] = clampOutput (y[i]) * velocityAmp * gain;

    for (int i = 0; i < n; ++i)
    {
        float v = y[i];
        if (killing)
        {
            killGain -= killStep;
            if (killGain <= 0.0f)
            {
                killGain = 0.0f;
                active = false;
                dest[i] = 0.0f;
                return i + 1;
            }
            v *= killGain;
        }

        dest[i] = v;
        ++sampleIndex;
        if (! alive[i] || sampleIndex >= maxSamples)
        {
            active = false;
            return i + 1;
        }
    }
    return n;
}

// A decaying section that no longer adds anything audible stops for the rest of the hit. Checked
// at chunk boundaries only, so a section's random draws stay fixed within a chunk.
void DrumSynthVoice::switchOffFadedSections() noexcept
{
    if (tonalOn && ampEnv < negligibleEnvelope)
        tonalOn = false;

    if (metalOn && metalEnv < negligibleEnvelope)
        metalOn = false;

    if (noiseOn && ! noiseSilent && noiseAttackCount >= noiseAttackSamples && noiseEnv < negligibleEnvelope)
    {
        noiseSilent = true;
        noiseOn = burstOn; // its draws continue while the bursts need them in step
    }

    if (burstOn && nextBurst == burstCount && burstEnv < negligibleEnvelope && burstSmooth < negligibleEnvelope)
    {
        burstOn = false; // nothing draws after the bursts
        noiseOn = noiseOn && ! noiseSilent;
    }
}

int DrumSynthVoice::renderChunk (float* dest, int n) noexcept
{
    float y[chunkSize] = {};
    std::uint8_t alive[chunkSize] = {};
    float noiseWhite[chunkSize], burstWhite[chunkSize];

    // The generator is drawn per sample, noise before bursts, exactly as one sample at a time.
    if (noiseOn && burstOn)
    {
        for (int i = 0; i < n; ++i)
        {
            noiseWhite[i] = 2.0f * rng.nextFloat() - 1.0f;
            burstWhite[i] = 2.0f * rng.nextFloat() - 1.0f;
        }
    }
    else if (noiseOn)
    {
        for (int i = 0; i < n; ++i)
            noiseWhite[i] = 2.0f * rng.nextFloat() - 1.0f;
    }
    else if (burstOn)
    {
        for (int i = 0; i < n; ++i)
            burstWhite[i] = 2.0f * rng.nextFloat() - 1.0f;
    }

    if (tonalOn)
        renderTonal (y, alive, n);
    if (noiseOn && ! noiseSilent)
        renderNoise (y, alive, noiseWhite, n);
    if (metalOn)
        renderMetal (y, alive, n);
    if (burstOn)
        renderBursts (y, alive, burstWhite, n);
    if (resOn)
        renderResonators (y, alive, n);

    const int rendered = finishChunk (dest, y, alive, n);
    if (active && sampleIndex % chunkSize == 0)
        switchOffFadedSections();
    return rendered;
}

float DrumSynthVoice::renderNextSample() noexcept
{
    float y = 0.0f;
    renderBlock (&y, 1);
    return y;
}

int DrumSynthVoice::renderBlock (float* dest, int numSamples) noexcept
{
    // Chunks end on multiples of the chunk size in the hit's own sample count, so the output does
    // not depend on how callers split their blocks: live and offline renders are identical.
    int done = 0;
    while (done < numSamples && active)
    {
        const int toBoundary = chunkSize - sampleIndex % chunkSize;
        done += renderChunk (dest + done, std::min (toBoundary, numSamples - done));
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
