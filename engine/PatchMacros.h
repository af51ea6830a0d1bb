#pragma once

// Three macros that move a whole synth patch at once: tune shifts every frequency, decay
// stretches every envelope time, tone trades the tonal and metallic parts against the noise.

#include "engine/SynthPatch.h"

struct PatchMacros
{
    float tune = 0.0f;    // semitones
    float decay = 1.0f;   // time factor
    float tone = 0.0f;    // -1 more tonal/metallic .. +1 more noise
    bool pitched = false; // set by fitting when the reference is clearly pitched
};

// The patch with the macros applied, then clamped. Loudness is not renormalised, so the macros
// change it too. Non-finite macros count as neutral and tone is held to -1..1.
SynthPatch applyPatchMacros (const SynthPatch& patch, const PatchMacros& macros) noexcept;
