// Quality of the shared classifier on hits it was not trained on: a held-out set synthesized
// with another seed, room and level mix. Prints the overall and per-class accuracy and the
// confusion matrix. Usage: classifier_quality [examples per class] [seed]

#include "training/ClassifierEvaluation.h"
#include "analysis/KnnClassifier.h"
#include "training/SharedClassifier.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    HeldOutConfig config;
    if (argc > 1)
        config.examplesPerClass = std::max (1, std::atoi (argv[1]));
    if (argc > 2)
        config.seed = std::atoll (argv[2]);

    const auto start = std::chrono::steady_clock::now();
    const auto classifier = getSharedClassifier();
    const auto trained = std::chrono::steady_clock::now();
    const auto heldOut = synthesizeHeldOutSet (config);
    const auto score = scoreClassifier (*classifier, heldOut);

    const double trainSeconds = std::chrono::duration<double> (trained - start).count();
    std::printf ("training: %d examples in %.3f s wall\n", classifier->getNumExamples(), trainSeconds);
    std::printf ("held-out: %d hits (%d per class, seed %lld)\n", score.total, config.examplesPerClass,
                 (long long) config.seed);
    std::printf ("overall accuracy: %.1f %%\n\n", 100.0 * score.accuracy());

    std::printf ("%-8s %6s  confusion (row: true instrument, column: classified as)\n", "", "acc %");
    std::printf ("%-8s %6s ", "", "");
    for (int j = 0; j < numInstruments; ++j)
        std::printf ("%6.5s", getInstInfo (j).key);
    std::printf ("\n");
    for (int i = 0; i < numInstruments - 1; ++i)
    {
        std::printf ("%-8s %6.1f ", getInstInfo (i).key, 100.0 * score.classAccuracy (i));
        for (int j = 0; j < numInstruments; ++j)
            std::printf ("%6d", score.confusion[i][j]);
        std::printf ("\n");
    }
    return 0;
}
