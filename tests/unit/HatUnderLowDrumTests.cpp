/*
 * Tests findCoincidentHats, which gives each onset of a loop a confidence that a closed hat sounds
 * under it. Loops are built by sketchLoop from sketches that hold a k-NN best name, a confidence
 * and a high-band rise. The loop's closed hats with confidence of 0.3 or more, at least two of
 * them and with finite nonzero rises, form the reference. The cases show an onset taking the
 * reference hats' typical confidence, lowered when its rise is below theirs. The result is 0 for
 * snares, claps, rides, shakers, unclassified onsets, non-finite rises, or when there is no
 * reference.
 */
#include "analysis/HatUnderLowDrum.h"

#include "SketchedLoop.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Builds the loop and checks that there is one result per onset, with 0 on every closed-hat onset
// before the last. It returns the last onset's value, or -1 for an empty loop.
float hatUnderLast (const std::vector<OnsetSketch>& sketches)
{
    const auto [onsets, features] = sketchLoop (sketches);
    const auto under = findCoincidentHats (onsets, features);
    EXPECT_EQ (under.size(), features.size());
    for (size_t i = 0; i + 1 < under.size(); ++i)
    {
        if (sketches[i].best == Inst::HatC)
        {
            EXPECT_EQ (under[i], 0.0f) << "a hat onset carries no second hat";
        }
    }
    return under.empty() ? -1.0f : under.back();
}
} // namespace

// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: micro-F .615 -> .601, closed hat
// F .647 -> .590.
TEST (HatUnderLowDrum, AHatUnderAnotherDrumIsFoundByItsHighBandRise)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        OnsetSketch last;
        float expected; // k-NN-scale confidence of the hat under the last onset
    };
    // The loop's own hats: high-band rises median 1.0, k-NN confidences median 0.7.
    const Case cases[] = {
        { "kick with a hat as strong as the loop's", { Inst::Kick, 0.9f, 1.0f }, 0.7f },
        { "kick with a stronger hat: no surer than the hats", { Inst::Kick, 0.9f, 3.0f }, 0.7f },
        { "conga with a softer hat: less sure", { Inst::Conga, 0.8f, 0.6f }, 0.42f },
        { "doum at exactly half the hats' rise", { Inst::Doum, 0.8f, 0.5f }, 0.35f },
        { "kick whose beater barely reaches the high band", { Inst::Kick, 0.9f, 0.3f }, 0.0f },
        { "kick with no high-band onset", { Inst::Kick, 0.9f, 0.0f }, 0.0f },
        { "unsure onset still carries its hat", { Inst::TomL, 0.1f, 1.0f }, 0.7f },
        { "snare's own noise fills the high band", { Inst::Snare, 0.9f, 2.0f }, 0.0f },
        { "clap's own noise fills the high band", { Inst::Clap, 0.9f, 2.0f }, 0.0f },
        { "ride leads with the high band itself", { Inst::Ride, 0.9f, 2.0f }, 0.0f },
        { "shaker leads with the high band itself", { Inst::Shaker, 0.9f, 2.0f }, 0.0f },
        { "unclassified onset", { Inst::Other, 0.0f, 2.0f }, 0.0f },
        { "non-finite rise", { Inst::Kick, 0.9f, nan }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case follows the same three hats, whose typical confidence is 0.7 and rise is 1.0.
        // A conga with rise 0.6 gets 0.7 × 0.6 = 0.42 and a doum with 0.5 gets 0.35. A kick at 0.3
        // drops to 0, and a rise of 3 is capped at 0.7.
        EXPECT_NEAR (hatUnderLast ({ { Inst::HatC, 0.6f, 1.2f }, { Inst::HatC, 0.8f, 0.8f }, { Inst::HatC, 0.7f, 1.0f }, c.last }),
                     c.expected, 1e-5f);
    }
    // Hats just sure enough to be the reference.
    EXPECT_NEAR (hatUnderLast ({ { Inst::HatC, 0.3f, 1.0f }, { Inst::HatC, 0.3f, 1.0f }, { Inst::Kick, 0.9f, 1.0f } }),
                 0.3f, 1e-6f);
}

TEST (HatUnderLowDrum, NoHatIsAddedWithoutConfidentHatsToCompareWith)
{
    struct Case
    {
        const char* what;
        std::vector<OnsetSketch> loop;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases cover one hat alone, hats at 0.29 or less, open hats only, and hats whose rises
    // are 0 or NaN. Each of these leaves no reference.
    const Case cases[] = {
        { "one confident hat", { { Inst::HatC, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 5.0f } } },
        { "hats all unsure", { { Inst::HatC, 0.29f, 1.0f }, { Inst::HatC, 0.2f, 1.0f }, { Inst::Kick, 0.9f, 5.0f } } },
        { "open hats are no reference", { { Inst::HatO, 0.9f, 1.0f }, { Inst::HatO, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 5.0f } } },
        { "hats without a high-band rise", { { Inst::HatC, 0.9f, 0.0f }, { Inst::HatC, 0.9f, 0.0f }, { Inst::Kick, 0.9f, 5.0f } } },
        { "hats with non-finite rises", { { Inst::HatC, 0.9f, nan }, { Inst::HatC, 0.9f, nan }, { Inst::Kick, 0.9f, 5.0f } } },
        { "no onsets but the kick", { { Inst::Kick, 0.9f, 5.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without a reference the kick gets 0, even with a rise of 5.
        EXPECT_EQ (hatUnderLast (c.loop), 0.0f);
    }
    // Empty onsets and features give an empty result.
    EXPECT_TRUE (findCoincidentHats ({}, {}).empty());
}
