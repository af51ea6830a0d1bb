#include "training/SharedClassifier.h"

#include "training/ClassifierEvaluation.h"
#include "analysis/KnnClassifier.h"

#include <gtest/gtest.h>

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
