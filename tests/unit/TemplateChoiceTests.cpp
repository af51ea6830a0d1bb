#include "analysis/TemplateSeparation.h"

#include "dsp/XorshiftRng.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Templates in ascending class order with the given spectra (normalised here).
TemplateSeparation templatesOf (const std::vector<std::pair<int, std::vector<float>>>& templates)
{
    TemplateSeparation s;
    s.numBands = (int) templates.front().second.size();
    for (const auto& [c, spectrum] : templates)
    {
        auto unit = spectrum;
        normaliseL2 (unit);
        s.componentIndex[c] = s.numTemplates();
        s.templateClasses.push_back (c);
        s.templateSpectra.push_back (std::move (unit));
    }
    return s;
}

CandidateLists candidatesOf (const std::vector<std::pair<int, int>>& counts)
{
    CandidateLists lists;
    for (const auto& [c, n] : counts)
        for (int i = 0; i < n; ++i)
            lists[(size_t) c].push_back (i);
    return lists;
}
} // namespace

// Kicks the k-NN split between kick (six candidates) and Tom Mid (two) give two templates alike:
// the Tom Mid's goes, the hat's (another sound) stays, and the indices follow.
TEST (TwinTemplates, TheNameWithFewerCandidatesLosesItsTemplate)
{
    const std::vector<float> kick { 1.0f, 0.8f, 0.3f, 0.1f, 0.02f, 0.01f };
    const std::vector<float> kickAgain { 1.0f, 0.85f, 0.28f, 0.12f, 0.02f, 0.01f };
    const std::vector<float> hat { 0.0f, 0.01f, 0.05f, 0.3f, 0.9f, 1.0f };
    auto s = templatesOf ({ { Inst::Kick, kick }, { Inst::TomM, kickAgain }, { Inst::HatC, hat } });
    AnalysisResult result;
    result.templateSource[Inst::Kick] = 6;
    result.templateSource[Inst::TomM] = 2;
    result.templateSource[Inst::HatC] = 4;
    dropTwinTemplates (s, candidatesOf ({ { Inst::Kick, 6 }, { Inst::TomM, 2 }, { Inst::HatC, 4 } }), result);
    ASSERT_EQ (s.numTemplates(), 2);
    EXPECT_EQ (s.templateClasses, (std::vector<int> { Inst::Kick, Inst::HatC }));
    EXPECT_EQ (s.componentIndex[Inst::Kick], 0);
    EXPECT_EQ (s.componentIndex[Inst::HatC], 1);
    EXPECT_EQ (s.componentIndex[Inst::TomM], -1);
    EXPECT_EQ (result.templateSource[Inst::TomM], 0);
    EXPECT_EQ (result.templateSource[Inst::Kick], 6);
    EXPECT_FLOAT_EQ (s.templateSpectra[1][5], templatesOf ({ { Inst::HatC, hat } }).templateSpectra[0][5]);
}

// Twins stay when neither name leads (as many candidates each) or when one comes from a
// reference one-shot the user gave.
TEST (TwinTemplates, EvenPairsAndReferenceTemplatesStay)
{
    const std::vector<float> shake { 0.0f, 0.02f, 0.1f, 0.5f, 1.0f, 0.9f };
    const std::vector<float> shakeAgain { 0.0f, 0.02f, 0.12f, 0.5f, 1.0f, 0.85f };
    {
        auto s = templatesOf ({ { Inst::Shaker, shake }, { Inst::Tamb, shakeAgain } });
        AnalysisResult result;
        dropTwinTemplates (s, candidatesOf ({ { Inst::Shaker, 3 }, { Inst::Tamb, 3 } }), result);
        EXPECT_EQ (s.numTemplates(), 2);
    }
    {
        auto s = templatesOf ({ { Inst::Shaker, shake }, { Inst::Tamb, shakeAgain } });
        AnalysisResult result;
        result.hasReference[Inst::Tamb] = true;
        dropTwinTemplates (s, candidatesOf ({ { Inst::Shaker, 6 } }), result);
        EXPECT_EQ (s.numTemplates(), 2);
    }
}

// A Tek named at two onsets is a hat taken for a darbuka stroke: no template. A Doum named at
// three, a closed hat at one, and a Tek the user gave a reference one-shot for get theirs.
TEST (DarbukaTemplates, ADarbukaNamedAtFewerThanThreeOnsetsGetsNoTemplate)
{
    XorshiftRng rng { 3 };
    std::vector<float> mono (44100 * 2, 0.0f);
    OnsetAnalysis onsets;
    for (int k = 0; k < 8; ++k)
    {
        const int start = 4410 + k * 10000;
        for (int i = 0; i < 4000; ++i)
            mono[(size_t) (start + i)] = (2.0f * rng.nextFloat() - 1.0f) * std::exp (-i / 800.0f);
        Onset o;
        o.time = start / 44100.0;
        onsets.onsets.push_back (o);
    }
    CandidateLists candidates;
    candidates[Inst::Tek] = { 0, 1 };
    candidates[Inst::Doum] = { 2, 3, 4 };
    candidates[Inst::HatC] = { 5 };
    {
        TemplateSeparation s;
        AnalysisResult result;
        buildTemplates (mono, {}, onsets, candidates, result, s);
        EXPECT_EQ (s.componentIndex[Inst::Tek], -1);
        EXPECT_GE (s.componentIndex[Inst::Doum], 0);
        EXPECT_GE (s.componentIndex[Inst::HatC], 0);
    }
    {
        TemplateSeparation s;
        AnalysisResult result;
        result.hasReference[Inst::Tek] = true;
        std::vector<float> oneShot (8192, 0.0f);
        for (int i = 0; i < 4000; ++i)
            oneShot[(size_t) (200 + i)] = 0.9f * (2.0f * rng.nextFloat() - 1.0f) * std::exp (-i / 600.0f);
        buildTemplates (mono, { TemplateAudio { Inst::Tek, oneShot } }, onsets, candidates, result, s);
        EXPECT_GE (s.componentIndex[Inst::Tek], 0);
    }
}
