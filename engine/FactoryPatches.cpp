/*
 * Builds the twenty factory drum-synth patches. Each patch starts from the default patch and takes
 * its instrument's override list. Its output gain is then adjusted by rendering it and comparing
 * the measured peak with the instrument's loudness target. getFactoryPatch builds all twenty into
 * one function-local static on its first call and returns references into it afterwards, so the
 * rendering cost is paid once per process. Rows in both tables follow instrument index order, kick
 * through other.
 */
#include "engine/FactoryPatches.h"

#include "model/InstrumentTable.h"
#include "engine/DrumSynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace
{
namespace P = SynthParam;

// One entry of an instrument's override list: the SynthParam index, and the value
// makeFactoryBasePatch writes there in place of the default.
struct Override
{
    int param;
    float value;
};

using Overrides = std::initializer_list<Override>;

// clang-format off
const Overrides factoryOverrides[numInstruments] = {
    // kick
    { { P::TonLevel, 1.0f }, { P::TonWave, 0.05f }, { P::TonPitch, 50.0f }, { P::TonEnvAmt, 2.4f },
      { P::TonEnvTime, 32.0f }, { P::TonDecay, 120.0f }, { P::NzLevel, 0.22f }, { P::NzDecay, 5.0f },
      { P::NzColour, 3800.0f }, { P::NzQ, 0.9f }, { P::NzMode, 0.5f }, { P::OutDrive, 0.25f } },
    // snare
    { { P::TonLevel, 0.75f }, { P::TonPitch, 185.0f }, { P::TonEnvAmt, 0.5f }, { P::TonEnvTime, 14.0f },
      { P::TonDecay, 70.0f }, { P::NzLevel, 0.95f }, { P::NzDecay, 85.0f }, { P::NzColour, 3600.0f },
      { P::NzQ, 0.6f }, { P::NzMode, 0.6f }, { P::RsMix, 0.25f }, { P::RsF1, 330.0f }, { P::RsQ1, 14.0f },
      { P::RsG1, 1.0f }, { P::RsF2, 190.0f }, { P::RsQ2, 10.0f }, { P::RsG2, 0.5f }, { P::OutDrive, 0.1f } },
    // clap
    { { P::BsLevel, 1.0f }, { P::BsCount, 4.0f }, { P::BsSpacing, 9.0f }, { P::BsJitter, 0.35f },
      { P::BsBurstDecay, 5.0f }, { P::BsTail, 120.0f }, { P::BsSwell, 0.0f }, { P::BsColour, 1500.0f },
      { P::NzLevel, 0.26f }, { P::NzAttack, 5.0f }, { P::NzDecay, 110.0f }, { P::NzColour, 1400.0f },
      { P::NzQ, 1.3f }, { P::NzMode, 0.5f } },
    // rim
    { { P::TonLevel, 0.9f }, { P::TonPitch, 460.0f }, { P::TonEnvAmt, 0.6f }, { P::TonEnvTime, 5.0f },
      { P::TonDecay, 14.0f }, { P::NzLevel, 0.55f }, { P::NzDecay, 7.0f }, { P::NzColour, 2800.0f },
      { P::NzQ, 1.6f }, { P::NzMode, 0.5f }, { P::RsMix, 0.5f }, { P::RsF1, 1700.0f }, { P::RsQ1, 28.0f },
      { P::RsG1, 1.0f }, { P::RsG2, 0.0f }, { P::OutDrive, 0.2f } },
    // tomL
    { { P::TonLevel, 1.0f }, { P::TonPitch, 88.0f }, { P::TonEnvAmt, 1.0f }, { P::TonEnvTime, 50.0f },
      { P::TonDecay, 170.0f }, { P::NzLevel, 0.15f }, { P::NzDecay, 6.0f }, { P::NzColour, 1600.0f },
      { P::NzQ, 0.8f }, { P::RsMix, 0.12f }, { P::RsF1, 150.0f }, { P::RsQ1, 15.0f }, { P::RsG2, 0.0f } },
    // tomM
    { { P::TonLevel, 1.0f }, { P::TonPitch, 130.0f }, { P::TonEnvAmt, 1.0f }, { P::TonEnvTime, 45.0f },
      { P::TonDecay, 150.0f }, { P::NzLevel, 0.15f }, { P::NzDecay, 6.0f }, { P::NzColour, 1900.0f },
      { P::NzQ, 0.8f }, { P::RsMix, 0.12f }, { P::RsF1, 220.0f }, { P::RsQ1, 15.0f }, { P::RsG2, 0.0f } },
    // tomH
    { { P::TonLevel, 1.0f }, { P::TonPitch, 190.0f }, { P::TonEnvAmt, 0.9f }, { P::TonEnvTime, 40.0f },
      { P::TonDecay, 130.0f }, { P::NzLevel, 0.15f }, { P::NzDecay, 6.0f }, { P::NzColour, 2300.0f },
      { P::NzQ, 0.8f }, { P::RsMix, 0.12f }, { P::RsF1, 320.0f }, { P::RsQ1, 15.0f }, { P::RsG2, 0.0f } },
    // hatC
    { { P::MtLevel, 1.0f }, { P::MtFreq, 205.0f }, { P::MtSpread, 1.0f }, { P::MtOscs, 6.0f },
      { P::MtDecay, 22.0f }, { P::MtHp, 7000.0f }, { P::MtDetune, 8.0f }, { P::NzLevel, 0.35f },
      { P::NzDecay, 16.0f }, { P::NzColour, 10000.0f }, { P::NzQ, 0.7f }, { P::NzMode, 1.0f } },
    // hatO
    { { P::MtLevel, 0.75f }, { P::MtFreq, 205.0f }, { P::MtSpread, 1.0f }, { P::MtOscs, 6.0f },
      { P::MtDecay, 240.0f }, { P::MtHp, 6500.0f }, { P::MtDetune, 10.0f }, { P::NzLevel, 0.6f },
      { P::NzDecay, 200.0f }, { P::NzColour, 9500.0f }, { P::NzQ, 0.7f }, { P::NzMode, 1.0f } },
    // ride
    { { P::MtLevel, 0.5f }, { P::MtFreq, 340.0f }, { P::MtSpread, 0.75f }, { P::MtOscs, 6.0f },
      { P::MtDecay, 380.0f }, { P::MtHp, 3800.0f }, { P::MtDetune, 20.0f }, { P::NzLevel, 0.4f },
      { P::NzDecay, 250.0f }, { P::NzColour, 8500.0f }, { P::NzQ, 0.7f }, { P::NzMode, 1.0f },
      { P::TonLevel, 0.3f }, { P::TonPitch, 3300.0f }, { P::TonEnvAmt, 0.0f }, { P::TonDecay, 110.0f } },
    // crash
    { { P::MtLevel, 0.5f }, { P::MtFreq, 300.0f }, { P::MtSpread, 1.0f }, { P::MtOscs, 6.0f },
      { P::MtDecay, 420.0f }, { P::MtHp, 3200.0f }, { P::MtDetune, 30.0f }, { P::NzLevel, 0.95f },
      { P::NzDecay, 420.0f }, { P::NzColour, 6500.0f }, { P::NzQ, 0.7f }, { P::NzMode, 1.0f } },
    // shaker
    { { P::BsLevel, 1.0f }, { P::BsCount, 12.0f }, { P::BsSpacing, 6.0f }, { P::BsJitter, 0.55f },
      { P::BsBurstDecay, 7.0f }, { P::BsTail, 30.0f }, { P::BsSwell, 0.3f }, { P::BsColour, 6800.0f } },
    // tamb
    { { P::BsLevel, 0.6f }, { P::BsCount, 6.0f }, { P::BsSpacing, 5.0f }, { P::BsJitter, 0.45f },
      { P::BsBurstDecay, 9.0f }, { P::BsTail, 40.0f }, { P::BsColour, 8500.0f }, { P::MtLevel, 0.5f },
      { P::MtFreq, 620.0f }, { P::MtSpread, 0.9f }, { P::MtOscs, 4.0f }, { P::MtDecay, 95.0f },
      { P::MtHp, 5500.0f }, { P::MtDetune, 40.0f } },
    // cowbell
    { { P::MtLevel, 1.0f }, { P::MtFreq, 540.0f }, { P::MtSpread, 1.0f }, { P::MtOscs, 2.0f },
      { P::MtDecay, 95.0f }, { P::MtHp, 500.0f }, { P::MtLp, 4200.0f }, { P::NzLevel, 0.1f },
      { P::NzDecay, 8.0f }, { P::NzColour, 3000.0f } },
    // clave
    { { P::TonLevel, 1.0f }, { P::TonPitch, 2550.0f }, { P::TonEnvAmt, 0.05f }, { P::TonEnvTime, 5.0f },
      { P::TonDecay, 20.0f }, { P::NzLevel, 0.08f }, { P::NzDecay, 3.0f }, { P::NzColour, 5000.0f },
      { P::RsMix, 0.3f }, { P::RsF1, 2550.0f }, { P::RsQ1, 40.0f }, { P::RsG2, 0.0f } },
    // conga
    { { P::TonLevel, 1.0f }, { P::TonPitch, 265.0f }, { P::TonEnvAmt, 0.55f }, { P::TonEnvTime, 16.0f },
      { P::TonDecay, 125.0f }, { P::NzLevel, 0.25f }, { P::NzDecay, 8.0f }, { P::NzColour, 2200.0f },
      { P::NzQ, 1.0f }, { P::RsMix, 0.25f }, { P::RsF1, 520.0f }, { P::RsQ1, 20.0f }, { P::RsG1, 0.7f },
      { P::RsG2, 0.0f } },
    // bongo
    { { P::TonLevel, 1.0f }, { P::TonPitch, 430.0f }, { P::TonEnvAmt, 0.45f }, { P::TonEnvTime, 10.0f },
      { P::TonDecay, 70.0f }, { P::NzLevel, 0.3f }, { P::NzDecay, 6.0f }, { P::NzColour, 3200.0f },
      { P::NzQ, 1.0f }, { P::RsMix, 0.2f }, { P::RsF1, 900.0f }, { P::RsQ1, 18.0f }, { P::RsG2, 0.0f } },
    // doum
    { { P::TonLevel, 1.0f }, { P::TonPitch, 108.0f }, { P::TonEnvAmt, 1.2f }, { P::TonEnvTime, 20.0f },
      { P::TonDecay, 130.0f }, { P::NzLevel, 0.18f }, { P::NzDecay, 5.0f }, { P::NzColour, 1900.0f },
      { P::NzQ, 1.0f }, { P::RsMix, 0.4f }, { P::RsF1, 215.0f }, { P::RsQ1, 12.0f }, { P::RsG1, 0.9f },
      { P::RsF2, 345.0f }, { P::RsQ2, 10.0f }, { P::RsG2, 0.5f } },
    // tek
    { { P::NzLevel, 1.0f }, { P::NzDecay, 9.0f }, { P::NzColour, 4300.0f }, { P::NzQ, 1.1f },
      { P::NzMode, 0.65f }, { P::BsLevel, 0.5f }, { P::BsCount, 2.0f }, { P::BsSpacing, 3.0f },
      { P::BsJitter, 0.2f }, { P::BsBurstDecay, 4.0f }, { P::BsTail, 0.0f }, { P::BsColour, 4500.0f },
      { P::TonLevel, 0.3f }, { P::TonPitch, 1900.0f }, { P::TonEnvAmt, 0.3f }, { P::TonEnvTime, 4.0f },
      { P::TonDecay, 16.0f }, { P::RsMix, 0.3f }, { P::RsF1, 3300.0f }, { P::RsQ1, 25.0f }, { P::RsG2, 0.0f } },
    // other
    { { P::TonLevel, 0.6f }, { P::TonPitch, 900.0f }, { P::TonEnvAmt, 0.2f }, { P::TonEnvTime, 10.0f },
      { P::TonDecay, 30.0f }, { P::NzLevel, 0.4f }, { P::NzDecay, 25.0f }, { P::NzColour, 4000.0f } },
};

// The peak amplitude, as a linear fraction of full scale, that normalisation aims each
// instrument's first second at. It uses the same row order as factoryOverrides: kicks, toms and
// doum sit at 0.85 to 0.9, while shakers, hats and cymbals sit at 0.4 to 0.5.
const float loudnessTargets[numInstruments] = {
    0.9f,  // kick
    0.8f,  // snare
    0.75f, // clap
    0.65f, // rim
    0.85f, // tomL
    0.85f, // tomM
    0.85f, // tomH
    0.5f,  // hatC
    0.5f,  // hatO
    0.45f, // ride
    0.5f,  // crash
    0.4f,  // shaker
    0.45f, // tamb
    0.55f, // cowbell
    0.55f, // clave
    0.7f,  // conga
    0.65f, // bongo
    0.85f, // doum
    0.6f,  // tek
    0.5f,  // other
};
// clang-format on

constexpr double normalisationRate = 44100.0;
// The number of frames rendered to measure a peak. 44100 frames at normalisationRate is one
// second, so a stored patch does not depend on the session's sample rate.
constexpr int normalisationLength = 44100;

// Peak of the patch's first second at velocity 1, seed 1, without allocating.
float renderPeak (const SynthPatch& patch) noexcept
{
    // Keeps tiny decaying values in the voice's rendering from turning denormal and slowing the
    // measuring loop; it applies to this scope only.
    juce::ScopedNoDenormals noDenormals;
    DrumSynthVoice voice;
    voice.setSampleRate (normalisationRate);
    // The arguments are fixed: the peak is always measured at full velocity with seed 1, whatever
    // velocity the patch is later played at.
    voice.start (patch, 1.0f, 0.0f, 1.0f, 1);

    float peak = 0.0f;
    // Stops after one second or as soon as the voice finishes, whichever comes first. A short
    // sound is scanned only over the samples it produces.
    for (int i = 0; i < normalisationLength && voice.isActive(); ++i)
        peak = std::max (peak, std::abs (voice.renderNextSample()));
    return peak;
}

using FactoryStore = std::array<SynthPatch, numInstruments>;

// Normalises all twenty patches in index order, with up to two renders each. Only
// getFactoryPatch's static initialiser calls it, so this happens once.
FactoryStore buildFactoryStore() noexcept
{
    FactoryStore store; // default patches first
    for (int i = 0; i < numInstruments; ++i)
        store[(size_t) i] = makeNormalisedFactoryPatch (i);
    return store;
}
} // namespace

void makeFactoryBasePatch (SynthPatch& patch, int inst) noexcept
{
    // Starting from the defaults means each override list names only what differs. Any parameter
    // missing from a list keeps its default value.
    makeDefaultPatch (patch);
    // Indices 0 to Inst::Tek use their own row. Negative or larger indices, including Other
    // itself, use the Other row; for example, inst -1 and inst 25 both get Other's overrides.
    const int row = (inst >= 0 && inst <= Inst::Tek) ? inst : Inst::Other;
    for (const Override& o : factoryOverrides[row])
        patch[o.param] = o.value;
}

float getPatchLoudnessTarget (int inst) noexcept
{
    // Out-of-range instruments fall back to 0.5, the same target as the Other row.
    return (inst >= 0 && inst < numInstruments) ? loudnessTargets[inst] : 0.5f;
}

SynthPatch makeNormalisedFactoryPatch (int inst) noexcept
{
    SynthPatch p;
    makeFactoryBasePatch (p, inst);
    const float target = getPatchLoudnessTarget (inst);

    // A second pass corrects what the output clamp and the drive curve make nonlinear.
    for (int pass = 0; pass < 2; ++pass)
    {
        const float peak = renderPeak (p);
        // A silent patch cannot be measured, so the loop stops and out.gain keeps the value the
        // base patch gave it. This avoids dividing the target by a peak near zero.
        if (peak < 1.0e-6f)
            break;
        // The gap between target and peak in decibels, which is added to out.gain, so that
        // parameter is in dB. Example: kick target 0.9 with a measured peak of 0.45 gives
        // 20·log10(2) ≈ +6.02 dB. The 1e-9 floor keeps log10 finite.
        const float correction = 20.0f * std::log10 (std::max (1.0e-9f, target / peak));
        // Clamped to -24..+12 dB, so a patch that needs more correction ends the pass short of its
        // target. The second pass then measures again from the clamped gain.
        p[P::OutGain] = std::clamp (p[P::OutGain] + correction, -24.0f, 12.0f);
    }
    return p;
}

const SynthPatch& getFactoryPatch (int inst) noexcept
{
    // A function-local static: built once, concurrent first callers wait, later calls take no
    // lock. Nothing in the build can throw, so the initialisation cannot be left half done.
    static const FactoryStore store = buildFactoryStore();
    // clampInst holds the index to 0..19, so any int returns a reference into the static store,
    // valid for the rest of the process.
    return store[(size_t) clampInst (inst)];
}
