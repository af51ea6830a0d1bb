// Cost of the drum-synth voice: nanoseconds per sample for every factory patch and for a patch
// with every section on, and the time of an offline renderPatch of one second per factory patch.

#include "model/InstrumentTable.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
namespace P = SynthParam;

constexpr double rate = 48000.0;

SynthPatch everySectionPatch()
{
    SynthPatch p;
    p[P::TonLevel] = 1.0f;
    p[P::TonEnvAmt] = 2.0f;
    p[P::TonDecay] = 3000.0f;
    p[P::NzLevel] = 1.0f;
    p[P::NzDecay] = 3000.0f;
    p[P::MtLevel] = 1.0f;
    p[P::MtDecay] = 4000.0f;
    p[P::MtLp] = 9000.0f;
    p[P::MtDetune] = 30.0f;
    p[P::BsLevel] = 1.0f;
    p[P::BsCount] = 24.0f;
    p[P::BsSpacing] = 40.0f;
    p[P::BsTail] = 1000.0f;
    p[P::RsMix] = 1.0f;
    p[P::OutDrive] = 0.5f;
    return p;
}

// Voice cost while it sounds, rendered in blocks as the engine renders it; the voice is
// restarted whenever it ends, so the figure is per sounding sample.
void runVoice (benchmark::State& state, const SynthPatch& patch)
{
    juce::ScopedNoDenormals noDenormals;
    DrumSynthVoice voice;
    voice.setSampleRate (rate);
    std::uint32_t seed = 1;
    constexpr int block = 512;
    float out[block];

    for (auto _ : state)
    {
        for (int done = 0; done < block;)
        {
            if (! voice.isActive())
                voice.start (patch, 1.0f, 0.0f, 1.0f, seed++);
            done += voice.renderBlock (out + done, block - done);
        }
        benchmark::DoNotOptimize (out);
    }

    // Inverted rate of block x 1e-9 items per iteration: nanoseconds per sample.
    state.counters["ns/sample"] = benchmark::Counter (block * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
}

void runRenderPatch (benchmark::State& state, int inst)
{
    const SynthPatch patch = getFactoryPatch (inst);
    for (auto _ : state)
    {
        auto y = renderPatch (patch, 44100.0, 44100, 1.0f, 0.0f, 1.0f, 1);
        benchmark::DoNotOptimize (y.data());
    }
}

void registerAll()
{
    for (int inst = 0; inst < numInstruments; ++inst)
    {
        const juce::String key = getInstInfo (inst).key;
        benchmark::RegisterBenchmark (("voice/" + key).toRawUTF8(),
                                      [inst] (benchmark::State& s) { runVoice (s, getFactoryPatch (inst)); });
    }
    benchmark::RegisterBenchmark ("voice/everySection",
                                  [] (benchmark::State& s) { runVoice (s, everySectionPatch()); });

    for (int inst = 0; inst < numInstruments; ++inst)
    {
        const juce::String key = getInstInfo (inst).key;
        benchmark::RegisterBenchmark (("renderPatch1s/" + key).toRawUTF8(),
                                      [inst] (benchmark::State& s) { runRenderPatch (s, inst); })
            ->Unit (benchmark::kMicrosecond);
    }
}
} // namespace

int main (int argc, char** argv)
{
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
