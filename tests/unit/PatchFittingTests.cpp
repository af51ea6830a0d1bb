/*
 * Tests the patch-fitting code by rendering factory patches with renderPatch at a fixed seed, then
 * feeding them to fitPatchMacros, fitPatchToSample, measureSound, measureFlatness,
 * estimatePitchByAutocorrelation and findNextHitStart. A hit may first be placed in a window after
 * a pre-roll, transposed, rendered at another rate or mixed with a second hit. A patch fitted to
 * its own render must come back neutral (tune 0, decay 1, tone 0). Transposed or mislabelled-rate
 * audio must fit its tuning offset. Short, empty, non-finite or oddly rated input must give
 * neutral or finite, bounded macros.
 */
#include "model/InstrumentTable.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"
#include "engine/PatchFitting.h"
#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
// 0.8 s × 44100 = 35280 samples.
constexpr int window = 35280; // the 0.8 s a hit is fitted in
// 0.002 × 44100 = 88.2, kept as a whole 88 samples.
constexpr int preRoll = 88;   // the window starts 2 ms before the hit

std::vector<float> renderHit (int inst, int numSamples, float semitones = 0.0f, double sampleRate = rate)
{
    // The fixed seed makes every render of a patch identical, so a self-fit compares a patch with
    // exactly its own output.
    return renderPatch (getFactoryPatch (inst), sampleRate, numSamples, 1.0f, semitones, 1.0f, 12345u);
}

// The hit placed at offset in a buffer of the given length.
std::vector<float> placed (const std::vector<float>& hit, int offset, int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    // Samples that would land past length are dropped and the rest of the buffer stays zero, so a
    // hit longer than the window is cut at its end.
    for (size_t i = 0; i < hit.size() && offset + (int) i < length; ++i)
        x[(size_t) offset + i] = hit[i];
    return x;
}

std::vector<float> sine (double hz, int n, float amp = 0.5f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amp * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

void expectNeutral (const PatchMacros& m)
{
    EXPECT_EQ (m.tune, 0.0f);
    EXPECT_EQ (m.decay, 1.0f);
    EXPECT_EQ (m.tone, 0.0f);
    EXPECT_FALSE (m.pitched);
}

TEST (PatchFitting, SelfFitOfEveryFactoryPatchIsNeutral)
{
    for (int inst = 0; inst < numInstruments; ++inst)
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        // 88200 samples are two seconds, long enough for the slowest patch to decay.
        const auto ref = renderHit (inst, 88200);
        const PatchMacros m = fitPatchMacros (getFactoryPatch (inst), ref.data(), (int) ref.size(), rate);
        EXPECT_EQ (m.tune, 0.0f);
        EXPECT_EQ (m.decay, 1.0f);
        EXPECT_EQ (m.tone, 0.0f);
        // Fitting the full patch to its own render must hand back the factory patch unchanged,
        // member for member.
        EXPECT_EQ (fitPatchToSample (getFactoryPatch (inst), ref.data(), (int) ref.size(), rate),
                   getFactoryPatch (inst));
    }
}

TEST (PatchFitting, SelfFitInAHitWindowIsNeutral)
{
    for (int inst : { Inst::Kick, Inst::Snare, Inst::HatC, Inst::Clap, Inst::Conga })
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        const auto ref = placed (renderHit (inst, window), preRoll, window);
        const PatchMacros m = fitPatchMacros (getFactoryPatch (inst), ref.data(), (int) ref.size(), rate);
        EXPECT_NEAR (m.tune, 0.0f, 0.05f);
        EXPECT_NEAR (m.decay, 1.0f, 0.1f); // the 2 ms shift may cost a short hat one of its ~19 frames
        EXPECT_NEAR (m.tone, 0.0f, 0.05f);
    }
}

TEST (PatchFitting, ATransposedPitchedHitFitsItsTuning)
{
    for (int inst : { Inst::Conga, Inst::Bongo, Inst::Cowbell })
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        const auto ref = renderHit (inst, window, 5.0f);
        const PatchMacros m = fitPatchMacros (getFactoryPatch (inst), ref.data(), (int) ref.size(), rate);
        EXPECT_TRUE (m.pitched);
        EXPECT_NEAR (m.tune, 5.0f, 0.2f);
    }
}

TEST (PatchFitting, AReferenceAtAnotherRateIsResampledFirst)
{
    const SynthPatch& conga = getFactoryPatch (Inst::Conga);
    const auto at48k = renderHit (Inst::Conga, 38400, 0.0f, 48000.0);
    const PatchMacros m = fitPatchMacros (conga, at48k.data(), (int) at48k.size(), 48000.0);
    EXPECT_TRUE (m.pitched);
    EXPECT_NEAR (m.tune, 0.0f, 0.2f);
    EXPECT_NEAR (m.decay, 1.0f, 0.1f);

    // The same audio claimed to be at 48 kHz plays faster: 12 log2 (48000 / 44100) semitones.
    const auto at44k = renderHit (Inst::Conga, window);
    const PatchMacros fast = fitPatchMacros (conga, at44k.data(), (int) at44k.size(), 48000.0);
    // 48000 / 44100 ≈ 1.088, and 12 × log2 (1.088) ≈ 1.47 semitones.
    EXPECT_NEAR (fast.tune, 12.0f * std::log2 (48000.0f / 44100.0f), 0.2f);
}

TEST (PatchFitting, TooLittleAudioGivesNeutralMacros)
{
    const SynthPatch& kick = getFactoryPatch (Inst::Kick);
    const auto hat = renderHit (Inst::HatC, 4000);
    expectNeutral (fitPatchMacros (kick, nullptr, 1000, rate));
    expectNeutral (fitPatchMacros (kick, hat.data(), 0, rate));
    expectNeutral (fitPatchMacros (kick, hat.data(), -5, rate));
    // 255 samples stay neutral while 270 do not (see below), so the minimum length lies somewhere
    // from 256 to 270 samples at 44.1 kHz.
    expectNeutral (fitPatchMacros (kick, hat.data(), 255, rate));
    // 270 samples at 48 kHz are 248 at 44.1 kHz.
    expectNeutral (fitPatchMacros (kick, hat.data(), 270, 48000.0));
    EXPECT_NE (fitPatchMacros (kick, hat.data(), 270, rate).decay, 1.0f);
}

TEST (PatchFitting, HostileReferencesGiveFiniteMacros)
{
    const SynthPatch& snare = getFactoryPatch (Inst::Snare);
    auto x = renderHit (Inst::Snare, 8000);
    // One NaN and one infinity inside an otherwise normal snare, run against zero, negative, NaN
    // and unusual sample rates.
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[200] = std::numeric_limits<float>::infinity();
    const std::vector<float> silence (5000, 0.0f);
    const std::vector<float>* refs[] = { &x, &silence };
    for (double sr : { rate, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 96000.0 })
    {
        for (const std::vector<float>* ref : refs)
        {
            const PatchMacros m = fitPatchMacros (snare, ref->data(), (int) ref->size(), sr);
            EXPECT_TRUE (std::isfinite (m.tune) && std::isfinite (m.decay) && std::isfinite (m.tone));
            // Whatever the input, decay must stay within 0.15 to 6.
            EXPECT_GE (m.decay, 0.15f);
            EXPECT_LE (m.decay, 6.0f);
        }
    }
}

TEST (PatchFitting, SilenceMeasuresNoPitchAndAFlatSpectrum)
{
    const std::vector<float> silence (1000, 0.0f);
    const SoundMeasure m = measureSound (silence.data(), (int) silence.size());
    EXPECT_EQ (m.decayFrames, 22.0f); // 1000 / 44 + 1 frames, peak at 0
    EXPECT_EQ (m.pitchHz, 0.0f);
    EXPECT_EQ (m.pitchConfidence, 0.0f);
    EXPECT_NEAR (m.flatness, 1.0f, 1e-5f);

    const SoundMeasure none = measureSound (nullptr, 0);
    EXPECT_EQ (none.decayFrames, 1.0f);
    EXPECT_EQ (none.flatness, 0.5f);
}

TEST (PatchFitting, MeasuresDecayPitchAndFlatness)
{
    // A 330 Hz tone that loses 20 dB in 100 ms (about 100 frames).
    std::vector<float> tone = sine (330.0, 22050);
    // The amplitude falls tenfold (20 dB) every 4410 samples, or 100 ms; at the 44-sample frames
    // implied by the silence case that is about 100 frames.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] *= (float) std::pow (10.0, -(double) i / 4410.0);
    const SoundMeasure t = measureSound (tone.data(), (int) tone.size());
    EXPECT_NEAR (t.decayFrames, 100.0f, 3.0f);
    EXPECT_NEAR (t.pitchHz, 330.0f, 1.0f);
    EXPECT_GT (t.pitchConfidence, 0.8f);
    EXPECT_LT (t.flatness, 0.05f);

    XorshiftRng rng;
    rng.state = 7u;
    std::vector<float> noise (4000);
    for (float& v : noise)
        v = rng.nextFloat() - 0.5f;
    EXPECT_GT (measureFlatness (noise.data(), (int) noise.size()), 0.4f);
    // 511 samples give the same 0.5 that measureSound reports for no audio, so this many is too
    // few to measure flatness.
    EXPECT_EQ (measureFlatness (noise.data(), 511), 0.5f);

    float hz = -1.0f, conf = -1.0f;
    estimatePitchByAutocorrelation (tone.data(), 2000, 200, 1800, hz, conf); // does not end before n
    EXPECT_EQ (hz, 0.0f);
    EXPECT_EQ (conf, 0.0f);
    // With one more sample the lag range fits inside the input, and the 330 Hz tone is found.
    estimatePitchByAutocorrelation (tone.data(), 2001, 200, 1800, hz, conf);
    EXPECT_NEAR (hz, 330.0f, 1.0f);
}

// A closed hat, then a louder kick a quarter second later, in one 0.8 s window: the hat
// must be fitted, not the kick that follows it.
TEST (PatchFitting, AHatFollowedByALouderKickFitsLikeTheHatAlone)
{
    const SynthPatch& hatPatch = getFactoryPatch (Inst::HatC);
    // The kick starts 11025 samples (0.25 s) after the hat.
    const int kickAt = preRoll + 11025;
    const auto hatAlone = placed (renderHit (Inst::HatC, window), preRoll, window);
    auto hatThenKick = hatAlone;
    // The kick is rendered just long enough to end exactly at the window's end.
    const auto kick = renderHit (Inst::Kick, window - kickAt);
    for (size_t i = 0; i < kick.size(); ++i)
        hatThenKick[(size_t) kickAt + i] += kick[i];

    const PatchMacros alone = fitPatchMacros (hatPatch, hatAlone.data(), window, rate);
    const PatchMacros both = fitPatchMacros (hatPatch, hatThenKick.data(), window, rate);
    EXPECT_NEAR (both.decay, alone.decay, 0.1f * alone.decay);
    EXPECT_NEAR (both.tune, alone.tune, 0.1f);
    EXPECT_NEAR (both.tone, alone.tone, 0.1f);
    EXPECT_EQ (both.pitched, alone.pitched);

    // The helper finds the kick, and a window cut there fits as the hat alone too.
    EXPECT_EQ (findNextHitStart (hatAlone.data(), window), window);
    const int cut = findNextHitStart (hatThenKick.data(), window);
    EXPECT_LE (cut, kickAt);
    // The cut may land up to 8 × 44 = 352 samples (about 8 ms) ahead of the kick, never after it.
    EXPECT_GE (cut, kickAt - 44 * 8);
    // Only the samples before the cut are fitted, so the kick is left out.
    const PatchMacros cutFit = fitPatchMacros (hatPatch, hatThenKick.data(), cut, rate);
    EXPECT_NEAR (cutFit.decay, alone.decay, 0.1f * alone.decay);
}

TEST (PatchFitting, ASingleHitHasNoNextHit)
{
    for (int inst = 0; inst < numInstruments; ++inst)
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        const auto x = placed (renderHit (inst, window), preRoll, window);
        EXPECT_EQ (findNextHitStart (x.data(), window), window);
    }
    const std::vector<float> silence (3000, 0.0f);
    EXPECT_EQ (findNextHitStart (silence.data(), 3000), 3000);
    // Empty input gives 0, its own length, matching the no-next-hit rule.
    EXPECT_EQ (findNextHitStart (nullptr, 0), 0);
}
} // namespace
