#pragma once

// Random variation of a factory patch, drawn from a seeded generator in a fixed order, so a
// generator state always gives the same variant. Used to synthesise training hits.

#include "engine/SynthPatch.h"
#include "dsp/XorshiftRng.h"

// Spread of the shared pitch factor for an instrument (log-frequency standard deviation).
float getVariationPitchSpread (int inst) noexcept;

// out = the factory patch of inst, varied by amount (1 is the training set's strength);
// components that the instrument does not use stay off; the result is clamped.
void varyPatch (SynthPatch& out, int inst, XorshiftRng& rng, float amount) noexcept;

// The same variation, with the same draws, of another patch of inst (a kit's shaped patch).
void varyPatchFrom (SynthPatch& out, const SynthPatch& base, int inst, XorshiftRng& rng, float amount) noexcept;
