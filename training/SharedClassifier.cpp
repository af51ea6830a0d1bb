#include "training/SharedClassifier.h"

#include "analysis/KnnClassifier.h"
#include "training/SyntheticTrainingSet.h"

#include <cmath>
#include <map>
#include <mutex>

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

double classifierBandRate (double sourceRate) noexcept
{
    if (! (sourceRate > 0.0 && sourceRate < 44099.5)) // 44.1 kHz and above, unusable or not a number
        return 0.0;
    double band = classifierBandRates().front();
    for (double standard : classifierBandRates())
        if (sourceRate >= standard - 0.5)
            band = standard;
    return band;
}

const std::array<double, 6>& classifierBandRates() noexcept
{
    static constexpr std::array<double, 6> rates { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0 };
    return rates;
}

std::shared_ptr<KnnClassifier> getSharedClassifierForRate (double sourceRate)
{
    const double band = classifierBandRate (sourceRate);
    if (band <= 0.0)
        return getSharedClassifier();

    // A few seconds of training for a rate seldom met: callers for it wait for the one run
    // (under the lock); a training that throws leaves nothing behind and is tried again.
    static std::mutex lock;
    static std::map<long, std::shared_ptr<KnnClassifier>> trained;
    const std::lock_guard<std::mutex> guard (lock);
    auto& slot = trained[std::lround (band)];
    if (slot == nullptr)
    {
        auto classifier = std::make_shared<KnnClassifier>();
        TrainingConfig config;
        config.sourceRate = band;
        trainClassifierOnSyntheticHits (*classifier, config);
        slot = std::move (classifier);
    }
    return slot;
}
