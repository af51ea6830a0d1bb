// The exports run synchronously on the message thread while the editor waits (a drag starts
// only once the file exists), so their whole duration is what the user feels: an 8-second
// loop of 16th-note hits through the factory kit at 48 kHz, bounced and written as a 24-bit
// WAV, and the same hits as a humanised, swung MIDI file.

#include "core/AudioExport.h"
#include "core/MidiExport.h"
#include "engine/FactoryPatches.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr double loopSeconds = 8.0;

std::vector<Hit> sixteenths()
{
    std::vector<Hit> hits;
    for (int i = 0; i < 64; ++i)
    {
        Hit h;
        h.id = i + 1;
        h.time = i * 0.125;
        h.velocity = 0.5f + 0.5f * (float) (i % 4) / 3.0f;
        h.inst = i % 4 == 0 ? Inst::Kick : (i % 4 == 2 ? Inst::Snare : Inst::HatC);
        hits.push_back (h);
    }
    return hits;
}

void bounceAndWriteWav (benchmark::State& state)
{
    auto engine = std::make_unique<Engine>();
    for (int i = 0; i < numInstruments; ++i)
        engine->slots[i].patch.store (getFactoryPatch (i));
    const auto hits = sixteenths();
    const juce::File target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("duvak-export-bench-" + juce::Uuid().toString() + ".wav");

    for (auto _ : state)
    {
        const auto bounce = renderResynthBounce (*engine, hits, loopSeconds, rate);
        benchmark::DoNotOptimize (writeWavFile (bounce, rate, target));
    }
    target.deleteFile();
    state.counters["xRealTime"] = benchmark::Counter (loopSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// What fitting a loud bounce below full scale adds to every bounce: one pass for the peak and,
// when it clips, one for the gain, over an 8-second stereo buffer.
void fitLoudBouncePeak (benchmark::State& state)
{
    juce::AudioBuffer<float> bounce (2, (int) (rate * loopSeconds));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bounce.getNumSamples(); ++i)
            bounce.setSample (c, i, 1.7f * std::sin (0.01f * (float) i));
    for (auto _ : state)
    {
        state.PauseTiming();
        bounce.applyGain (1.7f / bounce.getMagnitude (0, bounce.getNumSamples()));
        state.ResumeTiming();
        fitBouncePeak (bounce);
        benchmark::DoNotOptimize (bounce.getReadPointer (0));
    }
}

void buildAndWriteMidi (benchmark::State& state)
{
    NoteMap notes;
    resetNoteMap (notes);
    const auto hits = sixteenths();
    QuantizeSettings q;
    q.division = 16;
    q.swing = true;
    q.humaniseMs = 10.0;
    const juce::File target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("duvak-export-bench-" + juce::Uuid().toString() + ".mid");

    for (auto _ : state)
        benchmark::DoNotOptimize (writeMidiFile (buildMidiFile (hits, notes, 120.0, q), target));
    target.deleteFile();
}
} // namespace

BENCHMARK (bounceAndWriteWav)->Unit (benchmark::kMillisecond);
BENCHMARK (fitLoudBouncePeak)->Unit (benchmark::kMillisecond);
BENCHMARK (buildAndWriteMidi)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
