/*
 * Holds the table that describes the 38 synth parameters and answers questions about them from it:
 * lookup by index, section captions, display text, and default or clamped patches. The rows follow
 * the order of the SynthParam enum, so a row's index is also its index in a patch. Lookups clamp
 * their index instead of failing. Formatting picks a style from the row's unit string. clampPatch
 * is where a patch is forced into the table's ranges.
 */
#include "engine/SynthPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Short aliases that keep each table row on one line.
constexpr auto Tonal = SynthSection::Tonal;
constexpr auto Noise = SynthSection::Noise;
constexpr auto Metal = SynthSection::Metal;
constexpr auto Burst = SynthSection::Burst;
constexpr auto Reson = SynthSection::Resonator;
constexpr auto Output = SynthSection::Output;

// clang-format off
const SynthParamSpec synthParamTable[numSynthParams] = {
    // id                label        min      max       default  skew   unit  section int
    { "ton.level",     "LEVEL",     0.0f,    1.0f,     0.0f,    false, "",   Tonal,  false },
    { "ton.wave",      "WAVE",      0.0f,    1.0f,     0.0f,    false, "",   Tonal,  false },
    { "ton.pitch",     "PITCH",     20.0f,   8000.0f,  100.0f,  true,  "Hz", Tonal,  false },
    { "ton.envAmt",    "P.ENV",     0.0f,    5.0f,     0.0f,    false, "oct",Tonal,  false },
    { "ton.envTime",   "P.TIME",    1.0f,    500.0f,   30.0f,   true,  "ms", Tonal,  false },
    { "ton.decay",     "DECAY",     5.0f,    3000.0f,  200.0f,  true,  "ms", Tonal,  false },
    { "nz.level",      "LEVEL",     0.0f,    1.0f,     0.0f,    false, "",   Noise,  false },
    { "nz.attack",     "ATTACK",    0.0f,    40.0f,    0.0f,    false, "ms", Noise,  false },
    { "nz.decay",      "DECAY",     2.0f,    3000.0f,  80.0f,   true,  "ms", Noise,  false },
    { "nz.colour",     "COLOUR",    100.0f,  16000.0f, 3000.0f, true,  "Hz", Noise,  false },
    { "nz.q",          "RES",       0.3f,    12.0f,    0.8f,    true,  "",   Noise,  false },
    { "nz.mode",       "LP-BP-HP",  0.0f,    1.0f,     0.5f,    false, "",   Noise,  false },
    { "mt.level",      "LEVEL",     0.0f,    1.0f,     0.0f,    false, "",   Metal,  false },
    { "mt.freq",       "FREQ",      60.0f,   1500.0f,  205.0f,  true,  "Hz", Metal,  false },
    { "mt.spread",     "INHARM",    0.0f,    1.0f,     1.0f,    false, "",   Metal,  false },
    { "mt.oscs",       "OSCS",      2.0f,    6.0f,     6.0f,    false, "",   Metal,  true  },
    { "mt.decay",      "DECAY",     5.0f,    4000.0f,  40.0f,   true,  "ms", Metal,  false },
    { "mt.hp",         "HIGHPASS",  200.0f,  14000.0f, 6000.0f, true,  "Hz", Metal,  false },
    { "mt.lp",         "LOWPASS",   2000.0f, 20000.0f, 20000.0f,true,  "Hz", Metal,  false },
    { "mt.detune",     "DETUNE",    0.0f,    100.0f,   0.0f,    false, "ct", Metal,  false },
    { "bs.level",      "LEVEL",     0.0f,    1.0f,     0.0f,    false, "",   Burst,  false },
    { "bs.count",      "COUNT",     1.0f,    24.0f,    8.0f,    false, "",   Burst,  true  },
    { "bs.spacing",    "SPACING",   1.0f,    40.0f,    8.0f,    true,  "ms", Burst,  false },
    { "bs.jitter",     "JITTER",    0.0f,    1.0f,     0.3f,    false, "",   Burst,  false },
    { "bs.burstDecay", "BURST",     1.0f,    60.0f,    8.0f,    true,  "ms", Burst,  false },
    { "bs.tail",       "TAIL",      0.0f,    1000.0f,  0.0f,    false, "ms", Burst,  false },
    { "bs.swell",      "SWELL",     -1.0f,   1.0f,     0.0f,    false, "",   Burst,  false },
    { "bs.colour",     "COLOUR",    500.0f,  14000.0f, 6000.0f, true,  "Hz", Burst,  false },
    { "rs.mix",        "MIX",       0.0f,    1.0f,     0.0f,    false, "",   Reson,  false },
    { "rs.f1",         "FREQ 1",    40.0f,   8000.0f,  300.0f,  true,  "Hz", Reson,  false },
    { "rs.q1",         "RES 1",     2.0f,    80.0f,    12.0f,   true,  "",   Reson,  false },
    { "rs.g1",         "GAIN 1",    0.0f,    1.0f,     1.0f,    false, "",   Reson,  false },
    { "rs.f2",         "FREQ 2",    40.0f,   8000.0f,  600.0f,  true,  "Hz", Reson,  false },
    { "rs.q2",         "RES 2",     2.0f,    80.0f,    12.0f,   true,  "",   Reson,  false },
    { "rs.g2",         "GAIN 2",    0.0f,    1.0f,     0.5f,    false, "",   Reson,  false },
    { "out.drive",     "DRIVE",     0.0f,    1.0f,     0.0f,    false, "",   Output, false },
    { "out.gain",      "GAIN",      -24.0f,  12.0f,    0.0f,    false, "dB", Output, false },
    { "out.velTimbre", "VEL>TONE",  0.0f,    1.0f,     0.5f,    false, "",   Output, false },
};

// Indexed by the SynthSection value, in the enum's order.
const char* const sectionNames[] = { "TONAL", "NOISE", "METAL", "BURST", "RESONATOR", "OUTPUT" };
// clang-format on

bool unitIs (const SynthParamSpec& row, const char* unit) noexcept
{
    // Units are C strings, so they are compared by content. Unitless rows carry an empty string
    // and match none of the unit branches.
    return std::strcmp (row.unit, unit) == 0;
}

// std::round sends halves away from zero, so 2.5 gives "3" and -2.5 gives "-3".
juce::String roundedInteger (float value)
{
    return juce::String ((long long) std::round (value));
}

// Shortest general form with up to six significant digits, as printf's %g gives it.
juce::String generalForm (float value)
{
    // 200 prints as "200", 25.5 as "25.5" and 12.345678 as "12.3457". The buffer is far larger
    // than any %g output of a float.
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}
} // namespace

SynthPatch::SynthPatch() noexcept
{
    // Every fresh patch starts from the table's defaults, so a default-constructed SynthPatch is
    // never uninitialised.
    makeDefaultPatch (*this);
}

const SynthParamSpec& getSynthParamSpec (int index) noexcept
{
    // Out-of-range indices fall back to the nearest end: -1 reads row 0 and 40 reads row 37.
    return synthParamTable[std::clamp (index, 0, numSynthParams - 1)];
}

const char* getSynthSectionName (int section) noexcept
{
    // Six names, so 0..5 covers every SynthSection.
    return sectionNames[std::clamp (section, 0, 5)];
}

juce::String formatSynthParamValue (int index, float value)
{
    // The checks run in a fixed order, and the first match wins: non-finite, integer or cents, Hz,
    // ms, octaves, dB, then two decimals. An integer row with a unit is therefore still shown as a
    // bare whole number.
    const SynthParamSpec& row = getSynthParamSpec (index);

    if (! std::isfinite (value))
        return "-";

    if (row.isInteger || unitIs (row, "ct"))
        return roundedInteger (value);

    if (unitIs (row, "Hz"))
        return value >= 1000.0f ? juce::String (value / 1000.0f, 2) + "k" : roundedInteger (value);

    if (unitIs (row, "ms"))
    {
        // 1500 ms shows as "1.50s", 8 ms as "8.0ms" and 80 ms as "80ms". The 10..999 range uses
        // the %g form, so 25.5 keeps its decimal and whole values lose theirs.
        if (value >= 1000.0f)
            return juce::String (value / 1000.0f, 2) + "s";
        if (value < 10.0f)
            return juce::String (value, 1) + "ms";
        return generalForm (value) + "ms";
    }

    if (unitIs (row, "oct"))
        return juce::String (value, 2);

    if (unitIs (row, "dB"))
    {
        if (std::abs (value) < 0.05f)
            return "0.0"; // no "-0.0" for a value that rounds to zero
        // Positive gains get an explicit "+" (3 gives "+3.0"), and negative ones keep their own
        // sign (-3 gives "-3.0").
        return (value > 0.05f ? "+" : "") + juce::String (value, 1);
    }

    // Unitless and other rows get two decimals: 0.5 shows as "0.50".
    return juce::String (value, 2);
}

void makeDefaultPatch (SynthPatch& patch) noexcept
{
    for (int i = 0; i < numSynthParams; ++i)
        patch[i] = synthParamTable[i].defaultValue;
}

void clampPatch (SynthPatch& patch) noexcept
{
    for (int i = 0; i < numSynthParams; ++i)
    {
        const SynthParamSpec& row = synthParamTable[i];
        // Clamping happens in place, one row at a time, against that row's own range.
        float v = patch[i];

        // Comparisons let NaN through, so a hostile value is replaced before clamping.
        if (std::isnan (v))
            v = row.defaultValue;

        // After the NaN swap, v is an ordinary number or an infinity, and std::min and std::max
        // pull either into minValue..maxValue.
        v = std::max (row.minValue, std::min (row.maxValue, v));

        if (row.isInteger)
            v = std::round (v);

        patch[i] = v;
    }
}
