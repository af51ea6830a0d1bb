#pragma once

// The drum synthesizer's patch: 38 floats in the order of the parameter table, which is the
// single source of every parameter's key, knob caption, range, default, skew, unit, section
// and integer flag.

#include <juce_core/juce_core.h>

#include <array>

constexpr int numSynthParams = 38;

enum class SynthSection : int
{
    Tonal,
    Noise,
    Metal,
    Burst,
    Resonator,
    Output
};

// Row indices of the parameter table, named after their keys.
namespace SynthParam
{
enum : int
{
    TonLevel, TonWave, TonPitch, TonEnvAmt, TonEnvTime, TonDecay,
    NzLevel, NzAttack, NzDecay, NzColour, NzQ, NzMode,
    MtLevel, MtFreq, MtSpread, MtOscs, MtDecay, MtHp, MtLp, MtDetune,
    BsLevel, BsCount, BsSpacing, BsJitter, BsBurstDecay, BsTail, BsSwell, BsColour,
    RsMix, RsF1, RsQ1, RsG1, RsF2, RsQ2, RsG2,
    OutDrive, OutGain, OutVelTimbre,
};
} // namespace SynthParam

struct SynthParamSpec
{
    const char* id;    // key, also the attribute name in saved state
    const char* label; // knob caption
    float minValue, maxValue, defaultValue;
    bool logSkew; // the knob puts the range's geometric mean at mid travel
    const char* unit;
    SynthSection section;
    bool isInteger;
};

struct SynthPatch
{
    std::array<float, numSynthParams> values;

    SynthPatch() noexcept; // the table's defaults

    float& operator[] (int index) noexcept { return values[(size_t) index]; }
    float operator[] (int index) const noexcept { return values[(size_t) index]; }

    bool operator== (const SynthPatch& other) const noexcept { return values == other.values; }
    bool operator!= (const SynthPatch& other) const noexcept { return values != other.values; }
};

// Index clamped to 0..37.
const SynthParamSpec& getSynthParamSpec (int index) noexcept;

// "TONAL".."OUTPUT"; out-of-range sections give the nearest end.
const char* getSynthSectionName (int section) noexcept;

// Display text of a value (knobs and tooltips): "3.00k", "8.0ms", "+3.0", "6" ...
juce::String formatSynthParamValue (int index, float value);

void makeDefaultPatch (SynthPatch& patch) noexcept;

// Every value into its row's range, integer rows rounded; a non-finite value becomes the default.
void clampPatch (SynthPatch& patch) noexcept;
