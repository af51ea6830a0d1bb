/*
 * Pins the factory synth patches and the random patch variation built on them. Golden renders fix
 * the output of `renderPatch` at a set velocity and seed, and a second test checks that each
 * stored patch is its normalised form with a peak near its loudness target. Lookups with
 * out-of-range instruments fall back to fixed patches. The `PatchVariation` tests count generator
 * steps by replaying an `XorshiftRng` from the same start state. They then check that variation is
 * deterministic, already within clamp ranges, exact at amount zero, and centred on a kit's own
 * patch.
 */
#include "model/InstrumentTable.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"
#include "engine/Kit.h"
#include "engine/PatchVariation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
namespace P = SynthParam;

// Largest absolute sample; 0 for an empty or silent render.
float peakOf (const std::vector<float>& y)
{
    float peak = 0.0f;
    for (float s : y)
        peak = std::max (peak, std::abs (s));
    return peak;
}

// Reference renders of every factory patch (velocity 0.8, seed 12345, one second at 44.1 kHz),
// taken once from the straightforward implementation: any optimisation of the voice must keep
// them.
struct Golden
{
    // Instrument index, also the row's position in the table.
    int inst;
    // Expected value of the patch's OutGain parameter.
    float outGain;
    double energy; // sum of squares
    int length;    // index after the last non-zero sample
    // Expected samples at the indices in `goldenPoints`, in the same order.
    float samples[5];
};

// Sample indices read from each render; 12000 is about 0.27 s at 44.1 kHz.
const int goldenPoints[5] = { 1, 50, 500, 3000, 12000 };

// clang-format off
const Golden goldenRenders[numInstruments] = {
    {  0, -0.96729511f, 1854.4647,  44100, { 0.100526102f, 0.737575531f, 0.410158783f, -0.257455796f, -0.093424134f } },
    {  1, -2.49165106f, 489.919817,  34526, { 0.0824372992f, 0.428670615f, -0.519795299f, -0.0499844253f, -0.0143877296f } },
    {  2, -1.60444319f, 135.215695,  44100, { -0.0307508707f, -0.00757205673f, 0.096737951f, -0.0901432633f, -0.0217176769f } },
    {  3, -3.83088732f, 87.137592,  15639, { 0.10578797f, -0.483422726f, 0.381810486f, 0.00307124108f, 3.3252241e-09f } },
    {  4, -1.98771262f, 832.268361,  44100, { 0.0203679223f, 0.632022142f, -0.530673146f, 0.232053041f, 0.0717656836f } },
    {  5, -1.73810542f, 780.484262,  44100, { 0.0240219738f, 0.667910516f, -0.630824864f, 0.366328359f, -0.0668389276f } },
    {  6, -1.81419492f, 660.692704,  44100, { 0.0271004457f, 0.419723451f, -0.618756056f, 0.0681142658f, -0.0335545652f } },
    {  7, 0.240633786f, 11.7077583,   8936, { 0.171450272f, -0.189172328f, 0.0620317198f, -0.0059535387f, 0.0f } },
    {  8, -4.44417477f, 139.056262,  44100, { 0.267813772f, -0.21119979f, 0.082811825f, -0.131214827f, -0.0258218031f } },
    {  9, -5.51485252f, 91.9062102,  44100, { 0.194775805f, -0.256239384f, 0.0220763367f, -0.0799147114f, -0.00257861428f } },
    { 10, -10.23561f, 231.603321,  44100, { 0.29996106f, -0.169942439f, -0.0343676358f, -0.118305609f, -0.0444875471f } },
    { 11, -12.4511251f, 29.7771623,  15553, { -0.0406759605f, 0.0392692909f, 0.055909127f, -0.122605443f, -0.000204934709f } },
    { 12, -7.35568285f, 27.8855451,  38588, { 0.0566642843f, -0.019955378f, -0.096141763f, 0.0168311205f, -0.00118591462f } },
    { 13, -6.02286816f, 82.7297387,  38588, { -0.00700365053f, 0.12121249f, 0.0969744325f, -0.0447251871f, -0.00729863625f } },
    { 14, -5.50013065f, 58.7415979,  20922, { 0.0258066747f, 0.0908549801f, 0.256449997f, -0.00502026454f, 5.45487865e-07f } },
    { 15, -3.72379899f, 400.259718,  44100, { 0.029611811f, 0.225698471f, -0.106189631f, -0.210352197f, -0.0035104393f } },
    { 16, -5.25161171f, 157.276412,  28432, { 0.035531655f, -0.362433493f, -0.208904326f, -0.170398563f, -0.00118430413f } },
    { 17, -2.09937096f, 628.392064,  44100, { 0.0233862661f, 0.672816336f, 0.442844123f, -0.213742822f, 0.0177705269f } },
    { 18, -4.48645163f, 13.8392442,  17138, { 0.146851599f, -0.0935673937f, 0.119045384f, -0.000312771735f, -6.06510087e-09f } },
    { 19, -3.98774505f, 35.6027724,  12186, { 0.0610259473f, 0.259055674f, 0.128549203f, -0.00180925755f, 3.14644676e-05f } },
};
// clang-format on

TEST (FactoryPatches, RenderTheirGoldenValues)
{
    for (const Golden& g : goldenRenders)
    {
        SCOPED_TRACE (getInstInfo (g.inst).key);
        const SynthPatch& p = getFactoryPatch (g.inst);
        EXPECT_NEAR (p[P::OutGain], g.outGain, 1e-5f);

        // 44100 samples is one second at 44.1 kHz; velocity 0.8 and seed 12345 match the golden
        // recordings.
        const auto y = renderPatch (p, 44100.0, 44100, 0.8f, 0.0f, 1.0f, 12345u);
        double energy = 0.0;
        int length = 0;
        for (size_t i = 0; i < y.size(); ++i)
        {
            energy += (double) y[i] * y[i];
            // Trailing zeros are not counted, so a voice that falls silent early gets a short
            // length.
            if (y[i] != 0.0f)
                length = (int) i + 1;
        }
        // The tolerance is relative, 1e-5 of each patch's own energy.
        EXPECT_NEAR (energy, g.energy, 1e-5 * g.energy);
        // A one-sample slack is allowed where the signal decays to zero.
        EXPECT_NEAR (length, g.length, 1);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (y[(size_t) goldenPoints[k]], g.samples[k], 1e-5f) << "sample " << goldenPoints[k];
    }
}

TEST (FactoryPatches, AreNormalisedToTheirLoudnessTargets)
{
    for (int inst = 0; inst < numInstruments; ++inst)
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        const SynthPatch& p = getFactoryPatch (inst);
        // The stored factory patch must equal one normalised again from scratch.
        EXPECT_EQ (p, makeNormalisedFactoryPatch (inst));

        const auto y = renderPatch (p, 44100.0, 44100, 1.0f, 0.0f, 1.0f, 1);
        const float gain = p[P::OutGain];
        // The peak is held within 3% of the target only when OutGain lies strictly between -24 and
        // 12; outside that range the render only has to be audible above 1e-3.
        if (gain > -24.0f && gain < 12.0f)
            EXPECT_NEAR (peakOf (y), getPatchLoudnessTarget (inst), 0.03f * getPatchLoudnessTarget (inst));
        else
            EXPECT_GT (peakOf (y), 1e-3f);
    }

    // A default-constructed patch renders exact silence.
    EXPECT_EQ (peakOf (renderPatch (SynthPatch(), 44100.0, 44100, 1.0f, 0.0f, 1.0f, 1)), 0.0f);
}

TEST (FactoryPatches, BasePatchesAndLookupsAtTheEdges)
{
    SynthPatch kick, other, outside;
    makeFactoryBasePatch (kick, Inst::Kick);
    EXPECT_EQ (kick[P::TonPitch], 50.0f);
    EXPECT_EQ (kick[P::OutDrive], 0.25f);
    EXPECT_EQ (kick[P::MtLevel], 0.0f);
    EXPECT_EQ (kick[P::OutGain], 0.0f);

    makeFactoryBasePatch (other, Inst::Other);
    // Indices out of range, above or below, yield the same base patch as Other.
    makeFactoryBasePatch (outside, 42);
    EXPECT_EQ (outside, other);
    makeFactoryBasePatch (outside, -1);
    EXPECT_EQ (outside, other);

    EXPECT_EQ (getPatchLoudnessTarget (Inst::Kick), 0.9f);
    EXPECT_EQ (getPatchLoudnessTarget (Inst::Shaker), 0.4f);
    // An instrument outside the table gets a loudness target of 0.5.
    EXPECT_EQ (getPatchLoudnessTarget (99), 0.5f);
    // Lookups clamp rather than fail: negative indices give the Kick patch and indices that are
    // too large give Other, as the same object.
    EXPECT_EQ (&getFactoryPatch (-4), &getFactoryPatch (Inst::Kick));
    EXPECT_EQ (&getFactoryPatch (77), &getFactoryPatch (Inst::Other));
}

// How many generator steps a variation takes, counted by replaying the sequence.
int stepsTaken (std::uint64_t startState, std::uint64_t endState)
{
    // Replays the generator from the start state, checking before each step; it returns the count
    // when the end state is reached, or -1 if it is not reached within 200 steps.
    XorshiftRng replay { startState };
    for (int n = 0; n <= 200; ++n)
    {
        if (replay.state == endState)
            return n;
        replay.step();
    }
    return -1;
}

TEST (PatchVariation, DrawsAFixedNumberOfStepsPerInstrument)
{
    // Two steps per normal deviate; one per uniform draw (the metal detune). Parameters whose
    // factory value is 0 draw nothing, so each count follows from the instrument's patch.
    // clang-format off
    const int expectedSteps[numInstruments] = {
        60, 62, 62, 62, 62, 62, 62, // kick snare clap rim tomL tomM tomH
        59, 59, 61, 59,             // hatC hatO ride crash
        60, 63, 58, 62,             // shaker tamb cowbell clave
        62, 62, 62, 66, 60,         // conga bongo doum tek other
    };
    // clang-format on

    for (int inst = 0; inst < numInstruments; ++inst)
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        // Each instrument is seeded differently, so the counts do not rest on one sequence.
        XorshiftRng rng { 0x1234ABCDULL + (std::uint64_t) inst };
        const std::uint64_t start = rng.state;
        SynthPatch p;
        varyPatch (p, inst, rng, 1.0f);
        EXPECT_EQ (stepsTaken (start, rng.state), expectedSteps[inst]);
    }
}

TEST (PatchVariation, IsDeterministicClampedAndKeepsUnusedComponentsOff)
{
    const int levels[] = { P::TonLevel, P::NzLevel, P::MtLevel, P::BsLevel, P::RsMix };

    for (int inst = 0; inst < numInstruments; ++inst)
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        const SynthPatch& factory = getFactoryPatch (inst);
        // b is a copy of a, so both generators produce the same sequence.
        XorshiftRng a { 977ULL * (std::uint64_t) (inst + 1) }, b = a;

        for (int round = 0; round < 20; ++round)
        {
            SynthPatch pa, pb;
            varyPatch (pa, inst, a, 2.0f);
            varyPatch (pb, inst, b, 2.0f);
            ASSERT_EQ (pa, pb);

            SynthPatch clamped = pa;
            clampPatch (clamped);
            // Clamping leaves the varied patch unchanged, so variation already keeps every
            // parameter in range.
            EXPECT_EQ (clamped, pa);

            for (int level : levels)
                EXPECT_EQ (pa[level] > 0.0f, factory[level] > 0.0f) << getSynthParamSpec (level).id;
        }
    }
}

TEST (PatchVariation, AmountZeroOnlyRescalesDetuneAndRoundsTheBurstCount)
{
    for (int inst : { (int) Inst::Kick, (int) Inst::HatO, (int) Inst::Tamb, (int) Inst::Shaker })
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        XorshiftRng rng { 31337ULL };
        SynthPatch varied;
        varyPatch (varied, inst, rng, 0.0f);

        const SynthPatch& factory = getFactoryPatch (inst);
        for (int i = 0; i < numSynthParams; ++i)
        {
            // Only a positive metal detune may move at amount zero, scaled by a factor in [0.5,
            // 1.6).
            if (i == P::MtDetune && factory[i] > 0.0f)
            {
                const float factor = varied[i] / factory[i];
                EXPECT_GE (factor, 0.5f);
                EXPECT_LT (factor, 1.6f);
            }
            else
            {
                EXPECT_EQ (varied[i], factory[i]) << getSynthParamSpec (i).id;
            }
        }
    }
}
} // namespace

// A kit's shaped patch varies around itself with the draws the factory patch takes: the sub
// kick of "Sub Bass Kit" stays a sub kick (its pitch and decay centred on the kit's, far from
// the factory kick's), and varying the factory patch this way is varyPatch itself.
TEST (PatchVariation, VariesAKitsPatchAroundItselfWithTheFactoryDraws)
{
    const auto kits = createFactoryKits();
    const auto kit = std::find_if (kits.begin(), kits.end(), [] (const Kit& k) { return k.name == "Sub Bass Kit"; });
    ASSERT_NE (kit, kits.end());
    const SynthPatch& sub = kit->patch[(size_t) Inst::Kick];
    const SynthPatch& factory = getFactoryPatch (Inst::Kick);
    ASSERT_LT (sub[P::TonPitch], 0.7f * factory[P::TonPitch]);
    ASSERT_GT (sub[P::TonDecay], 2.0f * factory[P::TonDecay]);

    std::vector<float> pitchRatio, decayRatio;
    for (int round = 0; round < 41; ++round)
    {
        // b and c copy a's seed, so all three variations draw the same numbers.
        XorshiftRng a { 4242ULL + (std::uint64_t) round }, b = a, c = a;
        SynthPatch varied, fromFactory, viaVaryPatch;
        varyPatchFrom (varied, sub, Inst::Kick, a, 1.0f);
        varyPatchFrom (fromFactory, factory, Inst::Kick, b, 1.0f);
        varyPatch (viaVaryPatch, Inst::Kick, c, 1.0f);
        EXPECT_EQ (fromFactory, viaVaryPatch);
        // Equal end states mean that varying the kit's patch took as many draws as `varyPatch`.
        EXPECT_EQ (a.state, c.state); // the same number of draws
        pitchRatio.push_back (varied[P::TonPitch] / sub[P::TonPitch]);
        decayRatio.push_back (varied[P::TonDecay] / sub[P::TonDecay]);
    }
    // With 41 rounds, `nth_element` at index 20 puts the median ratio there.
    std::nth_element (pitchRatio.begin(), pitchRatio.begin() + 20, pitchRatio.end());
    std::nth_element (decayRatio.begin(), decayRatio.begin() + 20, decayRatio.end());
    EXPECT_NEAR (pitchRatio[20], 1.0f, 0.15f);
    EXPECT_NEAR (decayRatio[20], 1.0f, 0.35f);
}
