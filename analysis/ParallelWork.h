#pragma once

// Spreads independent items over a few threads with a fixed partition: item i always runs on
// worker i % numThreads and writes only its own pre-sized slot, so the outcome never depends
// on the thread count or on timing.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <thread>
#include <vector>

// Threads a run uses when the caller asks for 0: a few, since the host's audio thread and the
// user interface share the machine with the analysis.
inline int defaultAnalysisThreads() noexcept
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return (int) std::clamp (hardware == 0 ? 1u : hardware, 1u, 4u);
}

// Calls work (i) for every i in [0, count). work must touch only state owned by item i and
// read-only shared data. Runs inline when no thread can be started.
template <typename Work>
void parallelFor (int count, int numThreads, const Work& work)
{
    if (count <= 0)
        return;
    numThreads = std::clamp (numThreads <= 0 ? defaultAnalysisThreads() : numThreads, 1, count);

    auto runShare = [&] (int share) {
        // Denormal handling is per thread; every worker flushes so that all items see the same
        // arithmetic, whichever thread they land on.
        const juce::ScopedNoDenormals noDenormals;
        for (int i = share; i < count; i += numThreads)
            work (i);
    };

    std::vector<std::thread> helpers;
    std::vector<bool> started ((size_t) numThreads, false);
    helpers.reserve ((size_t) numThreads);
    for (int share = 1; share < numThreads; ++share)
    {
        try
        {
            helpers.emplace_back (runShare, share);
            started[(size_t) share] = true;
        }
        catch (...) // no thread to be had: that share runs on this thread below
        {
        }
    }

    runShare (0);
    for (int share = 1; share < numThreads; ++share)
        if (! started[(size_t) share])
            runShare (share);
    for (auto& t : helpers)
        t.join();
}
