/*
 * Tests `DrumSynthVoice` from start to end of a hit. A voice is started with a patch, velocity,
 * semitone shift, decay scale and noise seed, then rendered sample by sample or in blocks until
 * `isActive` turns false. Small patch builders switch on one section or all of them, and
 * `renderToEnd` and `peakOf` measure length and level. The checks cover the fade-in, the velocity
 * curve, per-seed determinism, independence from block splits, the 8-second cap, the kill fade,
 * the metal low-pass threshold, transposition, burst timing, and bounded, finite output for
 * non-finite and random inputs.
 */
#include "dsp/Decibels.h"
#include "engine/DrumSynthVoice.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
namespace P = SynthParam;

// Non-finite values fed as parameters and arguments in the hostile-input cases.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Only the tonal section's level is set, at the given pitch with a fixed decay.
SynthPatch tonalPatch (float pitch = 200.0f)
{
    SynthPatch p;
    p[P::TonLevel] = 1.0f;
    p[P::TonPitch] = pitch;
    p[P::TonDecay] = 300.0f;
    return p;
}

SynthPatch noisePatch()
{
    SynthPatch p;
    p[P::NzLevel] = 1.0f;
    return p;
}

// Every section on, at the loud and resonant end of its range.
SynthPatch everySectionPatch()
{
    SynthPatch p;
    p[P::TonLevel] = 1.0f;
    p[P::TonEnvAmt] = 2.0f;
    p[P::NzLevel] = 1.0f;
    p[P::NzAttack] = 3.0f;
    p[P::MtLevel] = 1.0f;
    p[P::MtLp] = 9000.0f;
    p[P::MtDetune] = 30.0f;
    p[P::BsLevel] = 1.0f;
    p[P::BsTail] = 80.0f;
    p[P::RsMix] = 1.0f;
    p[P::RsQ1] = 80.0f;
    p[P::RsQ2] = 80.0f;
    p[P::OutDrive] = 0.5f;
    p[P::OutGain] = 12.0f;
    return p;
}

// Runs a started voice to its end; returns the number of samples it rendered.
int renderToEnd (DrumSynthVoice& v, std::vector<float>* out = nullptr)
{
    // Loops until the voice reports inactive. The count includes the sample after which it turned
    // inactive, and the loop relies on the voice's own cap to end.
    int n = 0;
    while (v.isActive())
    {
        const float y = v.renderNextSample();
        if (out != nullptr)
            out->push_back (y);
        ++n;
    }
    return n;
}

float peakOf (const std::vector<float>& y)
{
    // The largest absolute sample, or zero for an empty buffer.
    float peak = 0.0f;
    for (float s : y)
        peak = std::max (peak, std::abs (s));
    return peak;
}

TEST (DrumSynthVoice, TonalStartsFromSilenceThroughItsFadeIn)
{
    // The arguments are sample rate, sample count, velocity, semitones, decay scale and seed. The
    // first sample is exactly zero because the fade-in gain starts at zero.
    auto y = renderPatch (tonalPatch(), 44100.0, 64, 1.0f, 0.0f, 1.0f, 1);
    EXPECT_EQ (y[0], 0.0f);
    EXPECT_NE (y[1], 0.0f);

    // The fade lasts 17.64 samples: index 17 is still inside it, so a held tone is quieter there.
    SynthPatch held = tonalPatch (20.0f);
    // A 20 Hz triangle rises by 4·20/44100 ≈ 0.00181 per sample, so dividing by the un-faded ramp
    // leaves the fade gain alone.
    held[P::TonWave] = 1.0f; // triangle: rises linearly, so the ramp shows as a square law
    held[P::TonDecay] = 3000.0f;
    held[P::OutVelTimbre] = 0.0f;
    auto t = renderPatch (held, 44100.0, 40, 1.0f, 0.0f, 1.0f, 1);
    const float inc = 4.0f * 20.0f / 44100.0f; // the phase advances before sample i is taken
    // At index 10 the gain is 10/17.64 ≈ 0.567. By index 20 the fade is over and the ratio is 1.
    EXPECT_NEAR (t[10] / (11.0f * inc), 10.0f / 17.64f, 1e-3f);
    EXPECT_NEAR (t[20] / (21.0f * inc), 1.0f, 1e-3f);
}

TEST (DrumSynthVoice, VelocityMapsToAmplitudeAndNaNPlaysAsZero)
{
    SynthPatch p = tonalPatch();
    // Velocity 0 is raised to a floor of 0.02 and then to the power 0.85, giving 0.0360 of full
    // level.
    p[P::OutVelTimbre] = 0.0f; // velocity then changes loudness only

    const auto full = renderPatch (p, 44100.0, 2000, 1.0f, 0.0f, 1.0f, 3);
    const auto zero = renderPatch (p, 44100.0, 2000, 0.0f, 0.0f, 1.0f, 3);
    const float expected = std::pow (0.02f, 0.85f); // 0.0360: the quietest hit still sounds
    for (int i : { 100, 500, 1999 })
        EXPECT_NEAR (zero[(size_t) i], full[(size_t) i] * expected, 1e-6f);

    // Velocities above 1, even infinite, render as 1, while NaN and negative velocities render as
    // 0.
    EXPECT_EQ (renderPatch (p, 44100.0, 2000, 7.0f, 0.0f, 1.0f, 3), full);
    EXPECT_EQ (renderPatch (p, 44100.0, 2000, inf, 0.0f, 1.0f, 3), full);
    EXPECT_EQ (renderPatch (p, 44100.0, 2000, nan, 0.0f, 1.0f, 3), zero);
    EXPECT_EQ (renderPatch (p, 44100.0, 2000, -1.0f, 0.0f, 1.0f, 3), zero);
}

TEST (DrumSynthVoice, RendersAreDeterministicPerSeed)
{
    const SynthPatch p = everySectionPatch();
    const auto a = renderPatch (p, 44100.0, 4000, 0.7f, 0.0f, 1.0f, 42);
    // The same seed gives bit-identical output and a different seed gives different output.
    EXPECT_EQ (a, renderPatch (p, 44100.0, 4000, 0.7f, 0.0f, 1.0f, 42));
    EXPECT_NE (a, renderPatch (p, 44100.0, 4000, 0.7f, 0.0f, 1.0f, 43));

    // The extreme seeds still give a running generator: noise, not silence.
    for (std::uint32_t seed : { 0u, 0xFFFFFFFFu })
    {
        SCOPED_TRACE (seed);
        const auto y = renderPatch (noisePatch(), 44100.0, 256, 1.0f, 0.0f, 1.0f, seed);
        EXPECT_GT (peakOf (y), 0.01f);
    }
}

// Live rendering splits a hit at block and event boundaries; an offline render does not. The
// samples must not depend on the split.
TEST (DrumSynthVoice, BlockSplitsDoNotChangeTheSamples)
{
    for (const SynthPatch& p : { everySectionPatch(), noisePatch(), tonalPatch() })
    {
        // The one-piece render is the reference that every split must match exactly.
        const auto whole = renderPatch (p, 48000.0, 20000, 0.9f, 0.0f, 0.2f, 77);

        for (int piece : { 1, 7, 64, 333 })
        {
            SCOPED_TRACE (piece);
            DrumSynthVoice v;
            v.setSampleRate (48000.0);
            v.start (p, 0.9f, 0.0f, 0.2f, 77);
            std::vector<float> split (whole.size(), 0.0f);
            // `renderBlock` returns how many samples it wrote and may write fewer once the voice
            // ends. Samples left unwritten stay zero, so the reference must be zero past the
            // voice's end too.
            for (size_t done = 0; done < split.size() && v.isActive();)
                done += (size_t) v.renderBlock (split.data() + done, (int) std::min<size_t> ((size_t) piece, split.size() - done));
            EXPECT_EQ (split, whole);
        }
    }
}

TEST (DrumSynthVoice, LifetimeEnds)
{
    DrumSynthVoice v;
    // A voice that was never started is inactive and renders silence.
    EXPECT_FALSE (v.isActive());
    EXPECT_EQ (v.renderNextSample(), 0.0f);

    // Every component off: the voice still starts, and ends after one sample.
    v.start (SynthPatch(), 1.0f, 0.0f, 1.0f, 1);
    EXPECT_TRUE (v.isActive());
    EXPECT_EQ (renderToEnd (v), 1);

    // A tone that never decays is cut at 8 seconds.
    v.start (tonalPatch(), 1.0f, 0.0f, 1.0e6f, 1);
    EXPECT_EQ (renderToEnd (v), 352800);
}

TEST (DrumSynthVoice, KillFadesOverItsLengthAndEndsOnAZero)
{
    DrumSynthVoice v;
    // Killing an inactive voice leaves it inactive.
    v.kill (3.0f); // inactive: nothing happens
    EXPECT_FALSE (v.isActive());

    SynthPatch p = tonalPatch();
    p[P::TonDecay] = 3000.0f;
    v.start (p, 1.0f, 0.0f, 1.0f, 1);
    for (int i = 0; i < 100; ++i)
        v.renderNextSample();
    // 3 ms at 44.1 kHz is 132.3 samples, rounded up to 133. The last sample is exactly zero and
    // the one before it is not.
    v.kill (3.0f); // 132.3 samples at 44.1 kHz

    std::vector<float> tail;
    EXPECT_EQ (renderToEnd (v, &tail), 133);
    EXPECT_EQ (tail.back(), 0.0f);
    EXPECT_NE (tail[131], 0.0f);

    // A NaN fade length must not turn the output into NaN.
    v.start (p, 1.0f, 0.0f, 1.0f, 1);
    // A NaN kill length ends the voice after 8 samples, all of them finite.
    v.kill (nan);
    std::vector<float> nanKill;
    EXPECT_EQ (renderToEnd (v, &nanKill), 8);
    for (float s : nanKill)
        EXPECT_TRUE (std::isfinite (s));
}

TEST (DrumSynthVoice, MetalLowPassSwitchesOnBelow19kHz)
{
    SynthPatch p;
    p[P::MtLevel] = 1.0f;
    p[P::MtHp] = 2000.0f;
    const auto open = renderPatch (p, 44100.0, 2000, 1.0f, 0.0f, 1.0f, 9);

    // A low-pass at 19000 Hz renders the same as the patch without one. The filter acts only below
    // that, as at 18999.
    p[P::MtLp] = 19000.0f;
    EXPECT_EQ (renderPatch (p, 44100.0, 2000, 1.0f, 0.0f, 1.0f, 9), open);
    p[P::MtLp] = 18999.0f;
    EXPECT_NE (renderPatch (p, 44100.0, 2000, 1.0f, 0.0f, 1.0f, 9), open);
}

TEST (DrumSynthVoice, OctaveUpDoublesTonalMetalAndResonatorFrequencies)
{
    SynthPatch low;
    low[P::TonLevel] = 1.0f;
    low[P::TonEnvAmt] = 1.0f;
    low[P::MtLevel] = 0.5f;
    low[P::MtOscs] = 3.0f;
    low[P::MtHp] = 1000.0f;
    low[P::RsMix] = 0.5f;
    low[P::TonPitch] = 110.0f;
    low[P::MtFreq] = 150.0f;
    low[P::RsF1] = 250.0f;
    low[P::RsF2] = 700.0f;

    SynthPatch high = low;
    // Shifting up 12 semitones must match, bit for bit, the patch with tonal, metal and both
    // resonator frequencies doubled.
    for (int f : { P::TonPitch, P::MtFreq, P::RsF1, P::RsF2 })
        high[f] = 2.0f * low[f];

    EXPECT_EQ (renderPatch (low, 44100.0, 3000, 0.9f, 12.0f, 1.0f, 5),
               renderPatch (high, 44100.0, 3000, 0.9f, 0.0f, 1.0f, 5));
}

TEST (DrumSynthVoice, BurstsStartOnTheirSpacing)
{
    SynthPatch clap;
    clap[P::BsLevel] = 1.0f;
    clap[P::BsCount] = 4.0f;
    // Bursts start at ceil(k × 396.9): samples 397, 794 and 1191.
    clap[P::BsSpacing] = 9.0f; // 396.9 samples at 44.1 kHz
    clap[P::BsJitter] = 0.0f;
    clap[P::BsBurstDecay] = 1.0f;
    const auto y = renderPatch (clap, 44100.0, 1400, 1.0f, 0.0f, 1.0f, 2);

    const auto energy = [&] (int from, int to)
    {
        double e = 0.0;
        for (int i = from; i < to; ++i)
            e += (double) y[(size_t) i] * y[(size_t) i];
        return e;
    };

    for (int start : { 397, 794, 1191 })
    {
        SCOPED_TRACE (start);
        // Each burst starts abruptly: its first 30 samples hold over 100 times the energy of the
        // 30 before. The window 30 to 60 samples earlier holds under a thousandth, as the previous
        // burst has decayed.
        EXPECT_GT (energy (start, start + 30), 100.0 * energy (start - 30, start));
        EXPECT_LT (energy (start - 60, start - 30), 1.0e-3 * energy (start, start + 30));
    }
}

TEST (DrumSynthVoice, HostileInputsNeverReachTheOutput)
{
    struct Case
    {
        const char* name;
        int param;
        float value;
        float velocity, semitones, decayScale;
    };

    // clang-format off
    const Case cases[] = {
        { "NaN pitch",           P::TonPitch, nan,      1.0f, 0.0f,    1.0f  },
        { "infinite gain",       P::OutGain,  inf,      1.0f, 0.0f,    1.0f  },
        { "NaN level",           P::NzLevel,  nan,      1.0f, 0.0f,    1.0f  },
        { "negative noise q",    P::NzQ,      -5.0f,    1.0f, 0.0f,    1.0f  },
        { "huge resonator q",    P::RsQ1,     1.0e30f,  1.0f, 0.0f,    1.0f  },
        { "NaN burst count",     P::BsCount,  nan,      1.0f, 0.0f,    1.0f  },
        { "NaN velocity",        P::TonWave,  0.5f,     nan,  0.0f,    1.0f  },
        { "infinite semitones",  P::TonWave,  0.5f,     1.0f, inf,     1.0f  },
        { "huge semitones",      P::TonWave,  0.5f,     1.0f, 1000.0f, 1.0f  },
        { "NaN semitones",       P::TonWave,  0.5f,     1.0f, nan,     1.0f  },
        { "NaN decay scale",     P::TonWave,  0.5f,     1.0f, 0.0f,    nan   },
        { "infinite decay",      P::TonWave,  0.5f,     1.0f, 0.0f,    inf   },
        { "negative decay",      P::TonWave,  0.5f,     1.0f, 0.0f,    -3.0f },
    };
    // clang-format on

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthPatch p = everySectionPatch();
        p[c.param] = c.value;
        // Each case breaks one parameter or argument of the all-sections patch.
        const auto y = renderPatch (p, 44100.0, 8000, c.velocity, c.semitones, c.decayScale, 11);
        EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float s) { return std::isfinite (s); }));
        // 16 covers 4 × the 12 dB output gain (4 × 3.98 ≈ 15.9) at full velocity, even when the
        // gain itself is made infinite.
        EXPECT_LE (peakOf (y), 16.0f);
    }
}

// Random in-range patches: output finite, peak within the output stage's bound, length within
// eight seconds.
TEST (DrumSynthVoice, RandomPatchesStayFiniteAndBounded)
{
    // Flushes denormals during the render.
    juce::ScopedNoDenormals noDenormals; // as every render runs
    // A fixed seed keeps the 40 random patches the same on every run.
    XorshiftRng rng { 0x5EED5EEDULL };
    DrumSynthVoice v;
    v.setSampleRate (22050.0); // half the work; the limits scale with the rate

    for (int n = 0; n < 40; ++n)
    {
        SCOPED_TRACE (n);
        SynthPatch p;
        for (int i = 0; i < numSynthParams; ++i)
        {
            const SynthParamSpec& s = getSynthParamSpec (i);
            const float u = rng.nextFloat();
            // Log-skewed parameters are drawn geometrically. For example, a range of 20 to 20000
            // with u = 0.5 gives 20·√1000 ≈ 632.
            p[i] = s.logSkew ? s.minValue * std::pow (s.maxValue / s.minValue, u)
                             : s.minValue + u * (s.maxValue - s.minValue);
        }
        const float velocity = rng.nextFloat();
        v.start (p, velocity, rng.uniform (-24.0f, 24.0f), rng.uniform (0.0f, 1.5f), (std::uint32_t) n);

        // The bound is 4 × the velocity curve × the output gain, with 0.0001 of slack for
        // rounding. At full velocity and 0 dB it is 4.0004.
        const float bound = 4.0f * std::pow (std::max (0.02f, velocity), 0.85f) * dbToGain (p[P::OutGain]) * 1.0001f;
        int length = 0;
        bool finite = true;
        float peak = 0.0f;
        while (v.isActive())
        {
            const float y = v.renderNextSample();
            finite = finite && std::isfinite (y);
            peak = std::max (peak, std::abs (y));
            ++length;
        }
        EXPECT_TRUE (finite);
        EXPECT_LE (peak, bound);
        // The 8-second cap at 22050 Hz is 176400 samples.
        EXPECT_LE (length, 8 * 22050);
    }
}
} // namespace
