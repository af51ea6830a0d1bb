#include "analysis/HatOverRide.h"

#include "analysis/DrumsOverKick.h"
#include "analysis/ParallelWork.h"
#include "model/InstrumentTable.h"


std::vector<float> findHatsOverRides (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                      const KnnClassifier& classifier, int numThreads)
{
    std::vector<float> hat (features.size(), 0.0f);
    std::vector<size_t> rides;
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i].knn.best == Inst::Ride)
            rides.push_back (i);
    parallelFor ((int) rides.size(), numThreads, [&] (int k) {
        const size_t i = rides[(size_t) k];
        hat[i] = sureConfidence (classifyOnsetAbove (mono, features[i], hatOverKickHighPassHz, classifier), Inst::HatC,
                                 minHatOverRideConfidence);
    });
    return hat;
}
