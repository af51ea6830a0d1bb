#pragma once

// The twenty factory patches of the drum synthesizer, one per instrument, each normalised to
// its instrument's peak loudness by rendering it once. Built on first use for the whole
// process and read-only afterwards.

#include "engine/SynthPatch.h"

// Defaults, then the instrument's overrides; indices outside 0..18 get the "other" patch.
void makeFactoryBasePatch (SynthPatch& patch, int inst) noexcept;

// Peak amplitude that normalisation aims the instrument's first second at.
float getPatchLoudnessTarget (int inst) noexcept;

// The base patch with out.gain set so that its first second peaks at the target.
SynthPatch makeNormalisedFactoryPatch (int inst) noexcept;

// The stored factory patch (index clamped to 0..19); the first call anywhere builds all 20.
const SynthPatch& getFactoryPatch (int inst) noexcept;
