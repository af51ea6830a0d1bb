/*
 * Votes again above 6 kHz, only at onsets the k-NN names a ride. It keeps the confidence where
 * that vote names a closed hat surely enough; every other onset, including those with no vote,
 * gets 0.
 */
#include "analysis/HatOverRide.h"

#include "analysis/DrumsOverKick.h"
#include "model/InstrumentTable.h"

std::vector<float> findHatsOverRides (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                      const KnnClassifier& classifier, int numThreads)
{
    const auto aboveSixKHz = classifyOnsetsAbove (
        mono, features, [] (int inst) { return inst == Inst::Ride; }, hatOverKickHighPassHz, classifier, numThreads);
    std::vector<float> hat (features.size(), 0.0f);
    for (size_t i = 0; i < features.size(); ++i)
        hat[i] = sureConfidence (aboveSixKHz[i], Inst::HatC, minHatOverRideConfidence);
    return hat;
}
