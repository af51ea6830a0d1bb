// Cost of finalising a classifier of training size and of one classification against it.

#include "analysis/KnnClassifier.h"
#include "dsp/XorshiftRng.h"

#include <benchmark/benchmark.h>

namespace
{
// 19 instruments x 90 examples, clustered per instrument like a trained set.
KnnClassifier makeTrainingSized (bool finalise)
{
    // A fixed seed makes every run build the same training set.
    XorshiftRng rng;
    rng.state = 0x9E3779B97F4A7C15ull;
    KnnClassifier c;
    for (int label = 0; label < 19; ++label)
        for (int n = 0; n < 90; ++n)
        {
            FeatureVector f;
            for (int i = 0; i < FeatureVector::size; ++i)
                f[i] = (float) ((label * 7 + i) % 11) + rng.nextGaussian();
            c.addPendingExample (f, label, 1.0f);
        }
    if (finalise)
        c.finalise();
    return c;
}
} // namespace

static void KnnFinalise (benchmark::State& state)
{
    const auto pending = makeTrainingSized (false);
    for (auto _ : state)
    {
        // Each iteration finalises a fresh copy of the unfinalised classifier, so every timed
        // finalise starts from pending examples; the copy is timed with it.
        auto c = pending;
        c.finalise();
        benchmark::DoNotOptimize (c.getDistanceScale());
    }
}
BENCHMARK (KnnFinalise)->Unit (benchmark::kMillisecond);

static void KnnClassify (benchmark::State& state)
{
    const auto c = makeTrainingSized (true);
    XorshiftRng rng;
    rng.state = 12345;
    FeatureVector q;
    for (auto _ : state)
    {
        // A new query each iteration, spread around 5 with scale 3, covering the 0 to 10 range of
        // the cluster centres.
        for (int i = 0; i < FeatureVector::size; ++i)
            q[i] = 5.0f + 3.0f * rng.nextGaussian();
        benchmark::DoNotOptimize (c.classify (q).best);
    }
}
BENCHMARK (KnnClassify)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
