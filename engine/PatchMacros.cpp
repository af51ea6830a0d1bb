#include "engine/PatchMacros.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace P = SynthParam;

// clang-format off
const int frequencyParams[] = { P::TonPitch, P::MtFreq, P::RsF1, P::RsF2 };
const int timeParams[]      = { P::TonDecay, P::TonEnvTime, P::NzDecay, P::MtDecay, P::BsBurstDecay };
// clang-format on

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

SynthPatch applyPatchMacros (const SynthPatch& patch, const PatchMacros& macros) noexcept
{
    // A macro read from a file or computed from hostile audio must not turn the whole patch
    // into defaults through clampPatch's non-finite rule.
    const float tune = finiteOr (macros.tune, 0.0f);
    const float decay = finiteOr (macros.decay, 1.0f);
    const float tone = std::clamp (finiteOr (macros.tone, 0.0f), -1.0f, 1.0f);

    SynthPatch p = patch;

    const float f = std::pow (2.0f, tune / 12.0f);
    for (int index : frequencyParams)
        p[index] *= f;

    for (int index : timeParams)
        p[index] *= decay;
    if (p[P::BsTail] > 0.0f)
        p[P::BsTail] *= decay;

    if (p[P::NzLevel] > 0.0f)
        p[P::NzLevel] *= 1.0f + 0.8f * tone;
    for (int index : { (int) P::TonLevel, (int) P::MtLevel })
        if (p[index] > 0.0f)
            p[index] *= 1.0f - 0.5f * tone;

    clampPatch (p);
    return p;
}
