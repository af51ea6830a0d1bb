// Wall time per stage and peak memory of whole analysis runs on synthesized 4, 8 and 30 s loops,
// after the shared classifier is trained. Each loop length runs in a fresh process of this
// program, so the peak resident size (getrusage) belongs to that length alone; the heap peak of
// the run itself is counted by the allocation hooks below.
//
//   pipeline_bench                 all lengths, one child process each
//   pipeline_bench --seconds S     one length in this process
//   pipeline_bench --threads N     worker threads (0 = a few)

#include "analysis/AnalysisPipeline.h"
#include "training/SharedClassifier.h"
#include "engine/DrumSynthVoice.h"
#include "engine/PatchVariation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <sys/resource.h>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Live heap bytes, counted in a size header in front of every block.

namespace
{
std::atomic<long long> liveBytes { 0 };
std::atomic<long long> peakBytes { 0 };
constexpr std::size_t header = alignof (std::max_align_t);

void* countedAlloc (std::size_t size)
{
    auto* p = static_cast<unsigned char*> (std::malloc (size + header));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memcpy (p, &size, sizeof size);
    const long long now = liveBytes.fetch_add ((long long) size) + (long long) size;
    long long peak = peakBytes.load();
    while (now > peak && ! peakBytes.compare_exchange_weak (peak, now))
    {
    }
    return p + header;
}

void countedFree (void* block) noexcept
{
    if (block == nullptr)
        return;
    auto* p = static_cast<unsigned char*> (block) - header;
    std::size_t size;
    std::memcpy (&size, p, sizeof size);
    liveBytes.fetch_sub ((long long) size);
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }

namespace
{
using Clock = std::chrono::steady_clock;

// A kit of eight varied factory patches playing a 16-step groove at 120 BPM for the given time.
juce::AudioBuffer<float> renderBenchLoop (double seconds)
{
    constexpr double rate = 44100.0;
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> loop (2, n);
    loop.clear();

    XorshiftRng rng { 0xB0B5EED5ULL };
    const int insts[] = { Inst::Kick, Inst::Snare, Inst::HatC, Inst::HatO, Inst::Clap, Inst::TomL, Inst::TomH, Inst::Ride };
    SynthPatch kit[8];
    for (int i = 0; i < 8; ++i)
        varyPatch (kit[i], insts[i], rng, 0.5f);

    // clang-format off
    const char* pattern[8] = {
        "x.....x...x.....", // kick
        "....x.......x...", // snare
        "x.x.x.x.x.x.x...", // closed hat
        "..............x.", // open hat
        "...........x....", // clap
        ".............x..", // low tom
        "...............x", // high tom
        "x...............", // ride
    };
    // clang-format on
    const double step = 0.125; // sixteenths at 120 BPM
    for (int s = 0; s * step < seconds; ++s)
        for (int i = 0; i < 8; ++i)
            if (pattern[i][s % 16] == 'x')
            {
                const int start = (int) (s * step * rate);
                const auto hit = renderPatch (kit[i], rate, 22050, 0.6f + 0.4f * rng.nextFloat(), 0.0f, 1.0f,
                                              (std::uint32_t) rng.step());
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < (int) hit.size() && start + j < n; ++j)
                        loop.addSample (ch, start + j, 0.4f * hit[(size_t) j]);
            }
    return loop;
}

long maxRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int runOneLength (double seconds, int threads)
{
    const auto classifier = getSharedClassifier();
    AnalysisInput input;
    input.mix = renderBenchLoop (seconds);
    input.sampleRate = 44100.0;
    const AnalysisOptions options;

    constexpr int runs = 5;
    std::map<std::string, std::vector<double>> stageMs;
    std::vector<double> totals;
    long long heapPeakOfRun = 0;
    std::size_t hits = 0;
    std::vector<std::string> order;
    for (int r = 0; r < runs; ++r)
    {
        std::string stage;
        Clock::time_point stageStart = Clock::now();
        const Clock::time_point start = stageStart;
        const long long before = liveBytes.load();
        peakBytes.store (before);
        auto result = runAnalysisPipeline (
            input, options, *classifier, {},
            [&] (float, const juce::String& next) {
                const auto now = Clock::now();
                if (! stage.empty())
                    stageMs[stage].push_back (std::chrono::duration<double, std::milli> (now - stageStart).count());
                stage = next.toStdString();
                if (r == 0)
                    order.push_back (stage);
                stageStart = now;
                return true;
            },
            threads);
        totals.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        heapPeakOfRun = std::max (heapPeakOfRun, peakBytes.load() - before);
        hits = result.hits.size();
        benchmark::DoNotOptimize (result.hits.data());
    }

    auto median = [] (std::vector<double> v) {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf ("%4.0f s loop: %zu hits, median of %d runs %.1f ms; heap peak of a run %.1f MB; process peak RSS %.1f MB\n",
                 seconds, hits, runs, median (totals), (double) heapPeakOfRun / 1048576.0, maxRssKb() / 1024.0);
    for (const auto& name : order)
        if (stageMs.count (name) != 0)
            std::printf ("         %-30s %8.1f ms\n", name.c_str(), median (stageMs[name]));
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    double seconds = 0.0;
    int threads = 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--threads") == 0)
            threads = std::atoi (argv[i + 1]);
    }
    if (seconds > 0.0)
        return runOneLength (seconds, threads);

    // One child per length: a fresh process keeps each peak RSS apart from the others.
    for (const char* length : { "4", "8", "30" })
    {
        const std::string command = std::string ("\"") + argv[0] + "\" --seconds " + length + " --threads "
                                    + std::to_string (threads);
        std::fflush (stdout);
        if (std::system (command.c_str()) != 0)
            return 1;
    }
    return 0;
}
