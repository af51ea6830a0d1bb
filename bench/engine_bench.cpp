// Real-time factor of the engine with all 96 voices sounding, at 48 kHz in 512-sample blocks:
// factory synth voices (the long ring-out of ride and crash included), and sample voices.
// Voices that end are replaced by new hits at the start of the next block, so the pool stays
// full; the trigger cost is part of the figure.

#include "model/InstrumentTable.h"
#include "engine/Engine.h"
#include "engine/FactoryPatches.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void refill (Engine& engine, int& hit, int firstSlot, int slotCount)
{
    for (int missing = Engine::numVoices - engine.getNumActiveVoices(); missing > 0; --missing, ++hit)
        engine.triggerSlot (firstSlot + hit % slotCount, 0.6f + 0.4f * (float) (hit % 5) / 4.0f, hit);
}

void runFull (benchmark::State& state, Engine& engine, int firstSlot, int slotCount)
{
    juce::AudioBuffer<float> out (2, blockSize);
    int hit = 0;
    long long voiceBlocks = 0;

    for (auto _ : state)
    {
        refill (engine, hit, firstSlot, slotCount);
        voiceBlocks += engine.getNumActiveVoices();
        out.clear();
        engine.renderVoices (out, 0, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    // Audio seconds per second of computing on one core.
    state.counters["xRealTime"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["voices"] = (double) voiceBlocks / (double) state.iterations();
}

void factorySynthVoices (benchmark::State& state)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);
    for (int i = 0; i < numInstruments; ++i)
        engine->slots[i].patch.store (getFactoryPatch (i));

    // Fill the pool once and let the short hits end, so long ring-outs (ride, crash, open hat)
    // make up their natural share of the voices before timing starts.
    juce::AudioBuffer<float> out (2, blockSize);
    int hit = 0;
    for (int b = 0; b < 400; ++b)
    {
        refill (*engine, hit, 0, numInstruments);
        engine->renderVoices (out, 0, blockSize);
    }
    runFull (state, *engine, 0, numInstruments);
}

void sampleVoices (benchmark::State& state)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);

    // Two-second one-shots at 44.1 kHz, mono and stereo: every voice resamples.
    const auto makeSample = [] (int channels)
    {
        auto s = std::make_shared<SampleData>();
        s->buffer.setSize (channels, 88200);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 88200; ++i)
                s->buffer.setSample (c, i, std::sin (0.01f * (float) i) * std::exp (-(float) i / 30000.0f));
        return std::shared_ptr<const SampleData> (s);
    };
    for (int i = 0; i < numInstruments; ++i)
    {
        VelocityLayer layer;
        layer.samples.push_back (makeSample (1 + i % 2));
        engine->slots[i].mode = SlotMode::Sample;
        engine->slots[i].pan = -0.5f + 0.05f * (float) i;
        engine->slots[i].bank.store (std::make_shared<const SampleBank> (std::vector<VelocityLayer> { layer }));
    }
    runFull (state, *engine, 0, numInstruments);
}
} // namespace

BENCHMARK (factorySynthVoices)->Unit (benchmark::kMicrosecond);
BENCHMARK (sampleVoices)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
