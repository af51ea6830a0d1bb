#include "analysis/UserCorrections.h"

#include "OneSlotFeatureSpace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using one_slot::at;

KnnClassifier trained() { return one_slot::kickSnareHat(); }

AnalysisHit hitAt (float centroid, int name)
{
    AnalysisHit h;
    h.features = at (centroid);
    h.suggestion = name;
    return h;
}

std::vector<int> namesAfter (std::vector<AnalysisHit> hits, const std::vector<TrainingExample>& corrections)
{
    applyUserCorrections (hits, trained(), corrections);
    std::vector<int> names;
    for (const auto& h : hits)
        names.push_back (h.suggestion);
    return names;
}
} // namespace

// A kick struck with a hat gives two hits measured on the same onset: a correction names the
// one the user relabelled (by the analysis's own name for it), never its partner.
TEST (UserCorrections, ACorrectionRenamesTheHitItWasMadeOn)
{
    const std::vector<AnalysisHit> onset { hitAt (1.0f, Inst::Kick), hitAt (1.0f, Inst::HatC) };
    struct Case
    {
        TrainingExample correction;
        std::vector<int> names;
    };
    const Case cases[] = {
        { { at (1.0f), Inst::HatO, Inst::HatC }, { Inst::Kick, Inst::HatO } },
        { { at (1.0f), Inst::Snare, Inst::Kick }, { Inst::Snare, Inst::HatC } },
        // Made before corrections kept the analysis's name: the classifier's vote stands for it.
        { { at (1.0f), Inst::Snare, Inst::Other }, { Inst::Snare, Inst::HatC } },
        // Confirming a name teaches nothing new.
        { { at (1.0f), Inst::Kick, Inst::Kick }, { Inst::Kick, Inst::HatC } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getInstInfo (c.correction.label).key);
        EXPECT_EQ (namesAfter (onset, { c.correction }), c.names);
    }
}

// The same drum struck again learns the new name; another drum named alike far from it does not,
// and neither does a hit without measurements.
TEST (UserCorrections, TeachesTheHitsThatSoundAlikeAndNoOthers)
{
    AnalysisHit entered = hitAt (0.0f, Inst::Kick);
    entered.features = FeatureVector();
    const std::vector<AnalysisHit> hits { hitAt (1.0f, Inst::Kick), hitAt (1.1f, Inst::Kick), hitAt (0.9f, Inst::Kick),
                                          hitAt (8.5f, Inst::Kick), hitAt (1.0f, Inst::Snare), entered };
    const std::vector<int> expected { Inst::Clap, Inst::Clap, Inst::Clap, Inst::Kick, Inst::Snare, Inst::Kick };
    EXPECT_EQ (namesAfter (hits, { { at (1.0f), Inst::Clap, Inst::Kick } }), expected);

    std::vector<AnalysisHit> taught = hits;
    applyUserCorrections (taught, trained(), { { at (1.0f), Inst::Clap, Inst::Kick } });
    EXPECT_EQ (taught[0].runnerUp, Inst::Kick);
    EXPECT_GT (taught[0].confidence, 0.55f);
    // No examples, or an untrained classifier: nothing moves.
    EXPECT_EQ (namesAfter (hits, {}), std::vector<int> ({ Inst::Kick, Inst::Kick, Inst::Kick, Inst::Kick, Inst::Snare, Inst::Kick }));
    std::vector<AnalysisHit> untouched = hits;
    applyUserCorrections (untouched, KnnClassifier(), { { at (1.0f), Inst::Clap, Inst::Kick } });
    EXPECT_EQ (untouched[0].suggestion, Inst::Kick);
}
