/*
 * Varies a patch by multiplying positive parameters by log-normal factors and adding Gaussian
 * offsets to others, all scaled by amount. Pitch, colour and time groups share one draw each, and
 * each positive member adds its own smaller draw; resonances and levels get independent factors.
 * The draws come in a fixed sequence, and clampPatch ends it.
 */
#include "engine/PatchVariation.h"

#include "model/InstrumentTable.h"
#include "engine/FactoryPatches.h"

#include <cmath>

namespace
{
namespace P = SynthParam;

// clang-format off
const int pitchParams[]     = { P::TonPitch, P::MtFreq, P::RsF1, P::RsF2 };
const int colourParams[]    = { P::NzColour, P::BsColour, P::MtHp };
const int timeParams[]      = { P::TonDecay, P::NzDecay, P::MtDecay, P::BsBurstDecay, P::TonEnvTime, P::BsSpacing };
const int resonanceParams[] = { P::NzQ, P::RsQ1, P::RsQ2 };
const int levelParams[]     = { P::TonLevel, P::NzLevel, P::MtLevel, P::BsLevel, P::RsMix };

struct Offset
{
    int param;
    float spread;
};

// These offsets are added, and they draw even when the parameter is zero.
const Offset additiveOffsets[] = {
    { P::TonWave,  0.06f }, { P::NzMode,  0.08f }, { P::MtSpread, 0.1f  }, { P::BsJitter, 0.12f },
    { P::BsSwell,  0.25f }, { P::RsG1,    0.15f }, { P::RsG2,     0.15f }, { P::OutDrive, 0.08f },
};
// clang-format on
} // namespace

float getVariationPitchSpread (int inst) noexcept
{
    switch (inst)
    {
        case Inst::Kick: return 0.18f;
        case Inst::TomL: case Inst::TomM: case Inst::TomH: return 0.06f;
        case Inst::Cowbell: case Inst::Conga: case Inst::Bongo: case Inst::Doum: return 0.09f;
        case Inst::Clave: case Inst::Tek: return 0.11f;
        default: return 0.15f;
    }
}

void varyPatch (SynthPatch& out, int inst, XorshiftRng& rng, float amount) noexcept
{
    varyPatchFrom (out, getFactoryPatch (inst), inst, rng, amount);
}

void varyPatchFrom (SynthPatch& out, const SynthPatch& base, int inst, XorshiftRng& rng, float amount) noexcept
{
    out = base;
    // A non-finite amount counts as 0, which zeroes every Gaussian term; the detune factor below
    // does not depend on amount.
    if (! std::isfinite (amount))
        amount = 0.0f;

    const float s = getVariationPitchSpread (inst);
    // exp of a Gaussian is a factor with median 1; e.g. s = 0.18 at amount 1 gives about ×1.2 at
    // one standard deviation.
    const float pitchFactor = std::exp (rng.nextGaussian() * s * amount);
    const float colourFactor = std::exp (rng.nextGaussian() * 0.2f * amount);
    const float timeFactor = std::exp (rng.nextGaussian() * 0.3f * amount);

    // A parameter skipped by its "> 0" test draws nothing: the draw order is part of the result.
    const auto scaleEach = [&] (const auto& params, float spread, float shared)
    {
        for (int param : params)
            if (out[param] > 0.0f)
                out[param] = std::exp (rng.nextGaussian() * spread * amount) * shared * out[param];
    };

    // Each member's factor is its own draw with the given spread times the group's shared factor.
    scaleEach (pitchParams, 0.03f, pitchFactor);
    scaleEach (colourParams, 0.05f, colourFactor);
    scaleEach (timeParams, 0.12f, timeFactor);

    if (out[P::BsTail] > 0.0f)
        out[P::BsTail] = std::exp (rng.nextGaussian() * 0.15f * amount) * timeFactor * out[P::BsTail];

    for (int param : resonanceParams)
        if (out[param] > 0.0f)
            out[param] = out[param] * std::exp (rng.nextGaussian() * 0.25f * amount);

    for (int param : levelParams)
        if (out[param] > 0.0f)
            out[param] = out[param] * std::exp (rng.nextGaussian() * 0.22f * amount);

    for (const Offset& o : additiveOffsets)
        out[o.param] += rng.nextGaussian() * o.spread * amount;

    if (out[P::TonEnvAmt] > 0.0f)
        out[P::TonEnvAmt] += rng.nextGaussian() * 0.25f * amount;

    if (out[P::MtDetune] > 0.0f)
        out[P::MtDetune] = out[P::MtDetune] * (0.5f + 1.1f * rng.nextFloat());

    if (out[P::BsLevel] > 0.0f)
        out[P::BsCount] = std::round (out[P::BsCount] + rng.nextGaussian() * 1.6f * amount);

    // A drive pushed negative by its offset is held at zero.
    if (out[P::OutDrive] <= 0.0f)
        out[P::OutDrive] = 0.0f;

    clampPatch (out);
}
