/*
 * Checks the synth parameter table and the patch helpers built on it, using GoogleTest cases. A
 * hand-written list of sixteen rows pins the exact spec of sampled parameters. A sweep over every
 * index checks the rules all rows share: unique ids, an id prefix that matches the section,
 * sections in non-decreasing order, a default inside the range, and a positive minimum for
 * log-skewed knobs. Further cases pin how lookups clamp their index, the default patch, the knob
 * text, and clampPatch's clamping, rounding and NaN handling.
 */
#include "engine/SynthPatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace
{
namespace P = SynthParam;

// One expected table row, with its fields in the order the loop below compares them against
// getSynthParamSpec.
struct RowFacts
{
    int index;
    const char* id;
    const char* label;
    float minValue, maxValue, defaultValue;
    bool logSkew;
    const char* unit;
    SynthSection section;
    bool isInteger;
};

// clang-format off
const RowFacts sampledRows[] = {
    { P::TonLevel,     "ton.level",     "LEVEL",    0.0f,    1.0f,     0.0f,     false, "",    SynthSection::Tonal,     false },
    { P::TonPitch,     "ton.pitch",     "PITCH",    20.0f,   8000.0f,  100.0f,   true,  "Hz",  SynthSection::Tonal,     false },
    { P::TonEnvAmt,    "ton.envAmt",    "P.ENV",    0.0f,    5.0f,     0.0f,     false, "oct", SynthSection::Tonal,     false },
    { P::NzQ,          "nz.q",          "RES",      0.3f,    12.0f,    0.8f,     true,  "",    SynthSection::Noise,     false },
    { P::NzMode,       "nz.mode",       "LP-BP-HP", 0.0f,    1.0f,     0.5f,     false, "",    SynthSection::Noise,     false },
    { P::MtSpread,     "mt.spread",     "INHARM",   0.0f,    1.0f,     1.0f,     false, "",    SynthSection::Metal,     false },
    { P::MtOscs,       "mt.oscs",       "OSCS",     2.0f,    6.0f,     6.0f,     false, "",    SynthSection::Metal,     true  },
    { P::MtLp,         "mt.lp",         "LOWPASS",  2000.0f, 20000.0f, 20000.0f, true,  "Hz",  SynthSection::Metal,     false },
    { P::MtDetune,     "mt.detune",     "DETUNE",   0.0f,    100.0f,   0.0f,     false, "ct",  SynthSection::Metal,     false },
    { P::BsCount,      "bs.count",      "COUNT",    1.0f,    24.0f,    8.0f,     false, "",    SynthSection::Burst,     true  },
    { P::BsBurstDecay, "bs.burstDecay", "BURST",    1.0f,    60.0f,    8.0f,     true,  "ms",  SynthSection::Burst,     false },
    { P::BsSwell,      "bs.swell",      "SWELL",    -1.0f,   1.0f,     0.0f,     false, "",    SynthSection::Burst,     false },
    { P::RsF2,         "rs.f2",         "FREQ 2",   40.0f,   8000.0f,  600.0f,   true,  "Hz",  SynthSection::Resonator, false },
    { P::RsG2,         "rs.g2",         "GAIN 2",   0.0f,    1.0f,     0.5f,     false, "",    SynthSection::Resonator, false },
    { P::OutGain,      "out.gain",      "GAIN",     -24.0f,  12.0f,    0.0f,     false, "dB",  SynthSection::Output,    false },
    { P::OutVelTimbre, "out.velTimbre", "VEL>TONE", 0.0f,    1.0f,     0.5f,     false, "",    SynthSection::Output,    false },
};
// clang-format on

TEST (SynthPatchTable, SampledRowsMatchTheirFacts)
{
    for (const RowFacts& r : sampledRows)
    {
        // Tags any failure with the row's id, so the failing row can be told apart inside the
        // loop.
        SCOPED_TRACE (r.id);
        const SynthParamSpec& s = getSynthParamSpec (r.index);
        EXPECT_STREQ (s.id, r.id);
        EXPECT_STREQ (s.label, r.label);
        // EXPECT_EQ compares floats exactly, so a bound or default that differs by any rounding
        // fails.
        EXPECT_EQ (s.minValue, r.minValue);
        EXPECT_EQ (s.maxValue, r.maxValue);
        EXPECT_EQ (s.defaultValue, r.defaultValue);
        EXPECT_EQ (s.logSkew, r.logSkew);
        EXPECT_STREQ (s.unit, r.unit);
        EXPECT_EQ (s.section, r.section);
        EXPECT_EQ (s.isInteger, r.isInteger);
    }
}

TEST (SynthPatchTable, EveryRowIsConsistent)
{
    // Indexed by the section's integer value, so this order must follow SynthSection's order, and
    // every section value must lie in 0..5.
    const char* prefixes[] = { "ton.", "nz.", "mt.", "bs.", "rs.", "out." };
    std::set<std::string> ids;
    // Starts at 0, so the first row may belong to any section.
    int previousSection = 0;

    for (int i = 0; i < numSynthParams; ++i)
    {
        const SynthParamSpec& s = getSynthParamSpec (i);
        SCOPED_TRACE (s.id);
        const int section = (int) s.section;
        // insert reports false in second when the id is already in the set, which marks a
        // duplicate.
        EXPECT_TRUE (ids.insert (s.id).second) << "duplicate key";
        // rfind with position 0 returns 0 only when the id starts with the prefix; for example
        // "nz.q" in section 1 gives 0 for "nz.".
        EXPECT_EQ (std::string (s.id).rfind (prefixes[section], 0), 0u) << "key prefix and section disagree";
        // Requiring a non-decreasing section across rows makes each section's rows one contiguous
        // block.
        EXPECT_GE (section, previousSection) << "sections are contiguous in table order";
        EXPECT_LE (s.minValue, s.defaultValue);
        EXPECT_LE (s.defaultValue, s.maxValue);
        if (s.logSkew)
        {
            EXPECT_GT (s.minValue, 0.0f) << "a log knob needs a positive range";
        }
        previousSection = section;
    }
    // Once no id repeats, the set's size equals the row count, so this pins the table at 38 rows.
    EXPECT_EQ (ids.size(), 38u);
}

TEST (SynthPatchTable, LookupsClampTheirIndex)
{
    // Comparing addresses shows that an out-of-range index returns the nearest end entry itself:
    // -3 gives row 0 and 99 gives row 37, the last of 38.
    EXPECT_EQ (&getSynthParamSpec (-3), &getSynthParamSpec (0));
    EXPECT_EQ (&getSynthParamSpec (99), &getSynthParamSpec (37));
    // Section names clamp the same way: -1 gives the first name and 6 gives the last.
    EXPECT_STREQ (getSynthSectionName (-1), "TONAL");
    EXPECT_STREQ (getSynthSectionName (3), "BURST");
    EXPECT_STREQ (getSynthSectionName (4), "RESONATOR");
    EXPECT_STREQ (getSynthSectionName (6), "OUTPUT");
}

TEST (SynthPatchTable, DefaultPatchHoldsTheDefaultColumnAndIsSilent)
{
    SynthPatch p;
    for (int i = 0; i < numSynthParams; ++i)
        EXPECT_EQ (p[i], getSynthParamSpec (i).defaultValue) << getSynthParamSpec (i).id;

    // Every listed level or mix defaults to zero, which is what leaves a default patch silent.
    for (int level : { P::TonLevel, P::NzLevel, P::MtLevel, P::BsLevel, P::RsMix })
        EXPECT_EQ (p[level], 0.0f);

    // Changes one value first, so the next line has something to restore.
    p[P::TonPitch] = 440.0f;
    makeDefaultPatch (p);
    EXPECT_EQ (p, SynthPatch());
}

TEST (SynthPatchTable, KnobTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };

    // clang-format off
    const Case cases[] = {
        { P::TonPitch,   100.0f,    "100"       },
        { P::NzColour,   3000.0f,   "3.00k"     },
        { P::MtHp,       999.6f,    "1000"      },
        { P::BsSpacing,  8.0f,      "8.0ms"     },
        { P::TonDecay,   200.0f,    "200ms"     },
        { P::TonDecay,   123.456f,  "123.456ms" },
        { P::TonDecay,   1500.0f,   "1.50s"     },
        { P::TonEnvAmt,  2.4f,      "2.40"      },
        { P::OutGain,    3.0f,      "+3.0"      },
        { P::OutGain,    0.04f,     "0.0"       },
        { P::OutGain,    -0.04f,    "0.0"       },
        { P::OutGain,    -6.0f,     "-6.0"      },
        { P::MtDetune,   12.4f,     "12"        },
        { P::MtOscs,     5.6f,      "6"         },
        { P::BsCount,    2.5f,      "3"         },
        { P::NzMode,     0.5f,      "0.50"      },
        { P::BsSwell,    -0.25f,    "-0.25"     },
        { -5,            0.333f,    "0.33"      },
    };
    // clang-format on

    for (const Case& c : cases)
    {
        // The cases pin the formatting rules: values of 1000 Hz or more show in k with two
        // decimals, while 999.6 rounds to "1000"; ms of 1000 or more become seconds; gain is
        // signed with one decimal, and a near-zero value of either sign shows "0.0"; integer knobs
        // round 2.5 up to "3"; an out-of-range index still gives text.
        SCOPED_TRACE (c.text);
        // The expected C string is wrapped in juce::String, so the two sides compare as strings
        // and not as pointers.
        EXPECT_EQ (formatSynthParamValue (c.index, c.value), juce::String (c.text));
    }
}

TEST (SynthPatchTable, ClampPatchClampsRoundsAndReplacesNaN)
{
    struct Case
    {
        int index;
        float in, out;
    };

    // Non-finite inputs: the cases expect NaN to become the default, +inf the maximum and -inf the
    // minimum.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // clang-format off
    const Case cases[] = {
        { P::MtOscs,   6.5f,   6.0f    }, // clamped to 6 before rounding
        { P::BsCount,  2.5f,   3.0f    }, // half away from zero
        { P::BsCount,  0.2f,   1.0f    },
        { P::OutGain,  20.0f,  12.0f   },
        { P::OutGain,  -30.0f, -24.0f  },
        { P::NzQ,      0.1f,   0.3f    },
        { P::BsSwell,  -0.5f,  -0.5f   },
        { P::TonPitch, nan,    100.0f  }, // a NaN becomes the default
        { P::MtOscs,   nan,    6.0f    },
        { P::MtLp,     inf,    20000.0f },
        { P::MtLp,     -inf,   2000.0f },
    };
    // clang-format on

    for (const Case& c : cases)
    {
        SCOPED_TRACE (getSynthParamSpec (c.index).id);
        // Each case starts from a default patch, so only the one value under test is out of range.
        SynthPatch p;
        p[c.index] = c.in;
        clampPatch (p);
        EXPECT_EQ (p[c.index], c.out);
    }

    // clampPatch must leave an already valid default patch unchanged.
    SynthPatch untouched;
    clampPatch (untouched);
    EXPECT_EQ (untouched, SynthPatch());
}
} // namespace
