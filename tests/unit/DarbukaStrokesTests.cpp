#include "analysis/DarbukaStrokes.h"

#include "GrooveThroughKit.h"
#include "analysis/KnnClassifier.h"
#include "LoopOfVotes.h"
#include "OneSlotFeatureSpace.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Names the onsets as a loop's (a stem left to the classifier goes the same way): onset i must be
// named expected (i). Every vote here has a share of another instrument, so no classifier is
// asked.
template <typename Expected>
void expectNamed (std::vector<OnsetFeatures> onsets, Expected expected)
{
    nameDarbukaStrokesOnlyInNumbers (onsets, KnnClassifier());
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_EQ (onsets[i].knn.best, expected (i)) << i;
}
} // namespace

// Without the darbuka's share the best other instrument leads: a Tek over a closed hat and a
// Doum becomes the hat, as sure as its lead over the next other instrument (the rim), and the Tek
// is its runner-up. A vote with no other share stays as it was.
TEST (DarbukaStrokes, WithoutTheDarbukaTheBestOtherInstrumentLeads)
{
    auto f = votedFor ({ { Inst::Tek, 0.5f }, { Inst::Doum, 0.25f }, { Inst::HatC, 0.15f }, { Inst::Rim, 0.1f } }, 0.4f);
    nameWithoutDarbuka (f.knn);
    EXPECT_EQ (f.knn.best, Inst::HatC);
    EXPECT_FLOAT_EQ (f.knn.bestScore, 0.15f);
    EXPECT_EQ (f.knn.second, Inst::Tek);
    EXPECT_FLOAT_EQ (f.knn.secondScore, 0.5f);
    EXPECT_FLOAT_EQ (f.knn.confidence, knnConfidence (0.15f, 0.1f, 0.2f));

    auto alone = votedFor ({ { Inst::Doum, 1.0f } }, 0.9f);
    nameWithoutDarbuka (alone.knn);
    EXPECT_EQ (alone.knn.best, Inst::Doum);
    EXPECT_FLOAT_EQ (alone.knn.confidence, 0.9f);
}

// Two sure Teks and an unsure one are no darbuka: all three take the other name. Three sure Doums
// are one, and every Doum keeps its name, the unsure one too; in a loop or a stem alike.
TEST (DarbukaStrokes, ALoopHoldsADarbukaStrokeOnlyAtThreeSureOnsets)
{
    std::vector<OnsetFeatures> onsets;
    for (int i = 0; i < 2; ++i)
        onsets.push_back (votedFor ({ { Inst::Tek, 0.7f }, { Inst::HatC, 0.3f } }, 0.6f));
    onsets.push_back (votedFor ({ { Inst::Tek, 0.5f }, { Inst::Clap, 0.5f } }, 0.3f));
    for (int i = 0; i < 3; ++i)
        onsets.push_back (votedFor ({ { Inst::Doum, 0.8f }, { Inst::TomL, 0.2f } }, 0.7f));
    onsets.push_back (votedFor ({ { Inst::Doum, 0.4f }, { Inst::Kick, 0.35f }, { Inst::TomL, 0.25f } }, 0.2f));
    onsets.push_back (votedFor ({ { Inst::Kick, 0.9f }, { Inst::Doum, 0.1f } }, 0.8f));

    nameDarbukaStrokesOnlyInNumbers (onsets, KnnClassifier());
    const std::vector<int> named { Inst::HatC, Inst::HatC, Inst::Clap, Inst::Doum, Inst::Doum, Inst::Doum, Inst::Doum, Inst::Kick };
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_EQ (onsets[i].knn.best, named[i]) << i;
    EXPECT_EQ (onsets[0].knn.second, Inst::Tek);
}

// A darbuka plays both strokes: three sure Teks alone are a hat read as a Tek, while one sure
// Doum beside them keeps them (that lone Doum is still too few to be held itself).
TEST (DarbukaStrokes, ALoopHoldsADarbukaStrokeOnlyBesideTheOtherOne)
{
    struct Case
    {
        const char* what;
        int sureTeks, sureDoums, unsureTeks;
        int teksAs, doumsAs; // what the strokes are named afterwards
    };
    const Case cases[] = {
        { "teks alone", 3, 0, 0, Inst::HatC, Inst::TomL },
        { "teks with unsure teks only", 4, 0, 2, Inst::HatC, Inst::TomL },
        { "teks with one doum", 3, 1, 0, Inst::Tek, Inst::TomL },
        { "both in numbers", 3, 3, 0, Inst::Tek, Inst::Doum },
        { "doums alone", 0, 3, 0, Inst::HatC, Inst::TomL },
        { "doums with an unsure tek", 0, 3, 1, Inst::HatC, Inst::TomL },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<OnsetFeatures> onsets;
        for (int i = 0; i < c.sureTeks; ++i)
            onsets.push_back (votedFor ({ { Inst::Tek, 0.7f }, { Inst::HatC, 0.3f } }, 0.6f));
        for (int i = 0; i < c.unsureTeks; ++i)
            onsets.push_back (votedFor ({ { Inst::Tek, 0.5f }, { Inst::HatC, 0.5f } }, 0.3f));
        for (int i = 0; i < c.sureDoums; ++i)
            onsets.push_back (votedFor ({ { Inst::Doum, 0.8f }, { Inst::TomL, 0.2f } }, 0.7f));
        // An unsure Tek goes where the sure ones go.
        expectNamed (onsets, [&c] (size_t i) {
            return (int) i < c.sureTeks + c.unsureTeks ? c.teksAs : c.doumsAs;
        });
    }
}

// A doum with the kick as runner-up is the kick struck softer where the loop's kicks are named
// surely twice or more: it takes the kick's name, and the teks lose the doums beside them. One
// sure kick, or doums that lean to a tom, leave the darbuka as it is.
TEST (DarbukaStrokes, ADoumLeaningToTheKickInALoopOfSureKicksIsTheKick)
{
    struct Case
    {
        const char* what;
        int sureKicks, doumRunnerUp;
        int teksAs, doumsAs;
    };
    const Case cases[] = {
        { "two sure kicks", 2, Inst::Kick, Inst::HatC, Inst::Kick },
        { "one sure kick", 1, Inst::Kick, Inst::Tek, Inst::Doum },
        { "doums leaning to a tom", 2, Inst::TomL, Inst::Tek, Inst::Doum },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<OnsetFeatures> onsets;
        for (int i = 0; i < 3; ++i)
            onsets.push_back (votedFor ({ { Inst::Tek, 0.7f }, { Inst::HatC, 0.3f } }, 0.6f));
        for (int i = 0; i < 3; ++i)
            onsets.push_back (votedFor ({ { Inst::Doum, 0.6f }, { c.doumRunnerUp, 0.4f } }, 0.5f));
        for (int i = 0; i < c.sureKicks; ++i)
            onsets.push_back (votedFor ({ { Inst::Kick, 0.9f }, { Inst::TomL, 0.1f } }, 0.8f));
        expectNamed (onsets, [&c] (size_t i) { return i < 3 ? c.teksAs : i < 6 ? c.doumsAs : (int) Inst::Kick; });
    }
}

// The UK Garage groove through the Boom Bap kit has no darbuka, yet each of its softer kicks came
// back as a kick and a Doum, or a Doum alone: the kit's kick struck at 0.7 reads as a doum with
// the kick as runner-up. Now every kick is a kick and no Doum is left.
TEST (DarbukaStrokes, TheSofterKicksOfAKitAreNoDoums)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("UK Garage Variation", "Boom Bap Dusty", beatSec, beats);
    ASSERT_EQ (beats, 16);
    const auto count = [&r] (int inst) {
        return std::count_if (r.hits.begin(), r.hits.end(), [inst] (const Hit& h) { return h.suggestion == inst; });
    };
    EXPECT_EQ (count (Inst::Doum), 0);
    EXPECT_EQ (count (Inst::Kick), 12);
}

// Teks that only darbuka examples voted for, three of them sure with no doum beside them, are
// named by the nearest examples of the other instruments: here the hats they lie among. A lone
// pair of such teks keeps its name, and doums heard as low toms (the doum their runner-up) three
// times count as the doum beside the teks.
TEST (DarbukaStrokes, TeksOnlyDarbukaExamplesVotedForTakeTheOtherInstrumentsVote)
{
    const KnnClassifier classifier = one_slot::kickSnareHat();
    struct Case
    {
        const char* what;
        int teks, doumsAsToms;
        int teksAs;
    };
    const Case cases[] = {
        { "three teks alone", 3, 0, Inst::HatC },
        { "two teks alone", 2, 0, Inst::Tek },
        { "three teks beside doums heard as toms", 3, 3, Inst::Tek },
        { "three teks beside two doums heard as toms", 3, 2, Inst::HatC },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<OnsetFeatures> onsets;
        for (int i = 0; i < c.teks; ++i)
        {
            onsets.push_back (votedFor ({ { Inst::Tek, 1.0f } }, 0.95f));
            onsets.back().features = one_slot::at (20.5f);
        }
        for (int i = 0; i < c.doumsAsToms; ++i)
            onsets.push_back (votedFor ({ { Inst::TomL, 0.6f }, { Inst::Doum, 0.4f } }, 0.5f));
        nameDarbukaStrokesOnlyInNumbers (onsets, classifier);
        for (int i = 0; i < c.teks; ++i)
        {
            EXPECT_EQ (onsets[(size_t) i].knn.best, c.teksAs) << i;
            if (c.teksAs == Inst::HatC)
            {
                EXPECT_EQ (onsets[(size_t) i].knn.second, Inst::Tek);
                EXPECT_GT (onsets[(size_t) i].knn.confidence, 0.5f);
            }
        }
        for (int i = c.teks; i < (int) onsets.size(); ++i)
            EXPECT_EQ (onsets[(size_t) i].knn.best, Inst::TomL) << i;
    }
}

// Grooves without a darbuka through the factory kits. The Trap groove through the 808 kit: the
// hats in its claps' long tails came back as four sure Teks, only tek examples stood near them.
// The UK Garage groove through the Maqsum kit: a clap heard as a tek was renamed a snare, the tek
// its runner-up, and as the snare showed no body the hit went back to the Tek. A snare without a
// body now falls back to the next name in the vote where its runner-up is a darbuka stroke the
// loop does not hold. Measured on the factory round trip: Tek and Doum in grooves without a
// darbuka 17 and 3 -> 10 and 0 (each kit left out of the training: 26 and 10 -> 19 and 7), micro-F
// .859 -> .858 (the hits that went back to a stroke take another wrong name there); on the
// recorded kits (no darbuka) Teks and Doums named 29 -> 19 times, held-out micro-F .701 and the
// tuning kits' .712 unchanged.
TEST (DarbukaStrokes, GroovesWithoutADarbukaHaveNoTeksOrDoums)
{
    const std::pair<const char*, const char*> loops[] = {
        { "Trap Basic", "808 Sub Trap" },
        { "UK Garage Variation", "Maqsum Darbuka" },
        { "Dembow Variation", "808 Sub Trap" },
    };
    for (const auto& [groove, kit] : loops)
    {
        SCOPED_TRACE (std::string (groove) + " through " + kit);
        double beatSec = 0.0;
        int beats = 0;
        const auto r = analyseGrooveThroughKit (groove, kit, beatSec, beats);
        ASSERT_GT (beats, 0);
        EXPECT_EQ (std::count_if (r.hits.begin(), r.hits.end(), [] (const Hit& h) { return isDarbukaStroke (h.suggestion); }), 0);
    }
}
