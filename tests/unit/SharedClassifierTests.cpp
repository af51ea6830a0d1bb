#include "training/SharedClassifier.h"

#include "training/ClassifierEvaluation.h"
#include "analysis/KnnClassifier.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

// One test, because the training runs once per process: concurrent first callers share it,
// and the result names held-out hits well.
TEST (SharedClassifier, TrainedOnceForAllCallersAndNamesHeldOutHits)
{
    std::vector<std::shared_ptr<KnnClassifier>> got (4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back ([&got, t] { got[t] = getSharedClassifier(); });
    for (auto& t : threads)
        t.join();

    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    for (const auto& c : got)
        EXPECT_EQ (c, classifier);
    EXPECT_TRUE (classifier->isFinalised());
    // factory-like and recorded-like examples, and 24 of each of the 40 patches but snares that
    // the factory kits set
    EXPECT_EQ (classifier->getNumExamples(), 19 * (90 + 90) + 40 * 24);

    // The quality benchmark measures about 84 % on such sets; this floor only catches a
    // training or feature fault, not an honest change of a few points.
    const auto heldOut = synthesizeHeldOutSet ({ 10, 4711 });
    const auto score = scoreClassifier (*classifier, heldOut);
    ASSERT_EQ (score.total, 190);
    EXPECT_GE (score.accuracy(), 0.65f);
}

TEST (SharedClassifier, AFileBelowTheAnalysisRateGetsTheClassifierOfItsBand)
{
    struct Case { double rate, band; };
    // clang-format off
    const Case cases[] = { { 44100, 0 }, { 48000, 0 }, { 96000, 0 }, { 44099.6, 0 }, { 0, 0 }, { -22050, 0 },
                           { std::numeric_limits<double>::quiet_NaN(), 0 }, { 44000, 32000 }, { 32000, 32000 },
                           { 24000, 24000 }, { 22050, 22050 }, { 22049.6, 22050 }, { 22000, 16000 }, { 11025, 11025 },
                           { 8000, 8000 }, { 4000, 8000 } };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (classifierBandRate (c.rate), c.band) << c.rate;

    EXPECT_EQ (getSharedClassifierForRate (48000.0), getSharedClassifier());
    std::vector<std::shared_ptr<KnnClassifier>> got (3);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back ([&got, t] { got[t] = getSharedClassifierForRate (t == 0 ? 22050.0 : 23000.0); });
    for (auto& t : threads)
        t.join();
    ASSERT_NE (got[0], nullptr);
    EXPECT_NE (got[0], getSharedClassifier());
    for (const auto& c : got)
        EXPECT_EQ (c, got[0]);
    EXPECT_EQ (got[0]->getNumExamples(), getSharedClassifier()->getNumExamples());
}
