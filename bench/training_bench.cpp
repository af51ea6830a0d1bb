// Wall and CPU time of training the shared classifier (4380 synthetic hits: 1710 factory-like,
// 1710 recorded-like and 960 of the factory kits' own patches; draws, renders, features,
// finalise) on one thread and on several,
// and of its parts on one thread. On a busy machine the wall time of the threaded runs grows
// with the load; the CPU time of the one-thread run divided by the threads is the figure an
// idle machine reaches.

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "training/SyntheticTrainingSet.h"

#include <benchmark/benchmark.h>

static void trainSharedConfig (benchmark::State& state)
{
    const int threads = (int) state.range (0);
    for (auto _ : state)
    {
        KnnClassifier classifier;
        trainClassifierOnSyntheticHits (classifier, TrainingConfig {}, threads);
        benchmark::DoNotOptimize (classifier.getDistanceScale());
    }
    state.SetLabel (threads == 0 ? "threads: automatic" : "threads: " + std::to_string (threads));
}
// CPU: all threads of the process together.
BENCHMARK (trainSharedConfig)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (0)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations (3);

// One augmented example: render then features, the unit the training repeats 1710 times.
static void renderAndMeasureOneExample (benchmark::State& state)
{
    XorshiftRng rng = makeTrainingGenerator (2026);
    int instrument = 0;
    for (auto _ : state)
    {
        const auto e = synthesizeTrainingExample (instrument, rng, true);
        benchmark::DoNotOptimize (computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart, e.windowLength));
        instrument = (instrument + 1) % 19;
    }
}
BENCHMARK (renderAndMeasureOneExample)->Unit (benchmark::kMicrosecond);

// One recorded-like example, repeated 1140 times.
static void renderAndMeasureOneRecordedLikeExample (benchmark::State& state)
{
    XorshiftRng rng = makeTrainingGenerator (2027);
    int instrument = 0;
    for (auto _ : state)
    {
        const auto e = synthesizeRecordedLikeExample (instrument, rng);
        benchmark::DoNotOptimize (computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart, e.windowLength));
        instrument = (instrument + 1) % 19;
    }
}
BENCHMARK (renderAndMeasureOneRecordedLikeExample)->Unit (benchmark::kMicrosecond);

static void featuresOnly (benchmark::State& state)
{
    XorshiftRng rng = makeTrainingGenerator (7);
    const auto e = synthesizeTrainingExample (1, rng, true);
    for (auto _ : state)
        benchmark::DoNotOptimize (computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart, e.windowLength));
}
BENCHMARK (featuresOnly)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
