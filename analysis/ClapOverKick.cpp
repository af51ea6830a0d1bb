/*
 * Looks again at each onset the k-NN named a kick. The mix around it is high-passed and its
 * features are taken anew from that filtered stretch. The classifier is asked again, and a clap
 * named with enough finite confidence records that confidence at the onset's index. The kicks are
 * gathered first so parallelFor runs over them alone, and each task writes only its own onset's
 * slot of found.
 */
#include "analysis/ClapOverKick.h"

#include "analysis/BandFilter.h"
#include "analysis/HitFeatures.h"
#include "analysis/ParallelWork.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Samples filtered on either side of the window the features read (which starts 1112 samples
// before the onset): the filters settle there, and no onset's cost grows with the loop.
constexpr int filterMargin = 4096;
} // namespace

std::vector<float> findClapsOverKicks (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                       const KnnClassifier& classifier, int numThreads)
{
    std::vector<float> found (features.size(), 0.0f);
    std::vector<size_t> kicks;
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i].knn.best == Inst::Kick)
            kicks.push_back (i);
    const int n = (int) mono.size();

    parallelFor ((int) kicks.size(), numThreads, [&] (int k) {
        const auto& of = features[kicks[(size_t) k]];
        const int from = std::clamp (of.startSample - filterMargin, 0, n);
        // to is clamped to at least from, so an onset past the end gives an empty stretch that the
        // check below skips. An onset at sample 100 gives from 0, and its features are read at
        // offset 100 in the copy.
        const int to = std::clamp (of.startSample + std::max (0, of.length) + filterMargin, from, n);
        if (to - from < 2)
            return;
        // The low-pass at 20 kHz leaves the top open, so the stretch is in effect only high-passed
        // at overKickHighPassHz.
        const auto above = zeroPhaseBandFilter (std::vector<float> (mono.begin() + from, mono.begin() + to), 44100.0,
                                                overKickHighPassHz, 20000.0);
        const auto split = std::make_unique<ThreeBandSplit> (above.data(), (int) above.size());
        const KnnResult r = classifier.classify (extractFeatures (*split, of.startSample - from, of.length));
        if (r.best == Inst::Clap && std::isfinite (r.confidence) && r.confidence >= minClapOverKickConfidence)
            found[kicks[(size_t) k]] = r.confidence;
    });
    return found;
}
