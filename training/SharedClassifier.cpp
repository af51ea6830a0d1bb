#include "training/SharedClassifier.h"

#include "analysis/KnnClassifier.h"
#include "training/SyntheticTrainingSet.h"

namespace
{
std::shared_ptr<KnnClassifier>& sharedClassifier()
{
    static std::shared_ptr<KnnClassifier> instance;
    return instance;
}
} // namespace

void createSharedClassifierOnce()
{
    // A function-local static rather than std::call_once: both make concurrent callers wait
    // for one run and let a later call retry when the training throws (only allocation can),
    // but libstdc++'s call_once leaves the other waiters blocked for ever after an exception.
    static const bool created = [] {
        auto classifier = std::make_shared<KnnClassifier>();
        trainClassifierOnSyntheticHits (*classifier, TrainingConfig {});
        sharedClassifier() = std::move (classifier);
        return true;
    }();
    (void) created;
}

std::shared_ptr<KnnClassifier> getSharedClassifier()
{
    // Constructed before the training so that it outlives every use at process exit.
    auto& instance = sharedClassifier();
    createSharedClassifierOnce();
    return instance;
}
