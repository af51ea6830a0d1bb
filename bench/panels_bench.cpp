// Speed of the mixer and synth-editor panels on the message thread: opening the synth editor
// overlay, repainting a rack showing all 20 rows, and what a 30 s file dropped on a row would
// cost if it were decoded on the message thread (it is decoded in the background; the last
// figure is the message thread's own share of such a drop).
//
// Run under a display (xvfb-run) like the editor itself.

#include "editor/SkeuomorphicLookAndFeel.h"
#include "editor/SlotRack.h"
#include "editor/SynthEditor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// A 30 s stereo loop-like file in the given format, written once per run.
juce::File thirtySecondFile (juce::AudioFormat& format, const char* name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    if (file.existsAsFile())
        return file;
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> b (2, (int) (rate * 30.0));
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.4f * std::sin ((float) i * 0.01f * (float) (c + 1)) * std::exp (-(float) (i % 11025) / 3000.0f)
                                   + 0.05f * (random.nextFloat() - 0.5f));
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    return file;
}

void OpenSynthEditor (benchmark::State& state)
{
    AtomicSynthPatch patch;
    SkeuomorphicLookAndFeel look;
    juce::Component window;
    window.setLookAndFeel (&look);
    window.setBounds (0, 0, 1280, 860);
    for (auto _ : state)
    {
        auto editor = std::make_unique<SynthEditor> (patch);
        window.addAndMakeVisible (*editor);
        editor->setBounds (20, 354, 1240, 476);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    window.setLookAndFeel (nullptr);
}
BENCHMARK (OpenSynthEditor)->Unit (benchmark::kMillisecond);

// The overlay's first paint after opening, all 38 knobs included.
void PaintSynthEditor (benchmark::State& state)
{
    AtomicSynthPatch patch;
    SkeuomorphicLookAndFeel look;
    SynthEditor editor (patch);
    editor.setLookAndFeel (&look);
    editor.setBounds (0, 0, 1240, 476);
    juce::Image image (juce::Image::ARGB, 1240, 476, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    editor.setLookAndFeel (nullptr);
}
BENCHMARK (PaintSynthEditor)->Unit (benchmark::kMillisecond);

// All 20 rows on show at once (a rack tall enough for every row), and the rack at its size in
// the window, where the viewport shows a few rows of the 20. With rowsChanged every row has
// changed since the last paint (a kit load); otherwise the window repaints around unchanged
// rows (it repaints everything after each document change).
void RepaintRack (benchmark::State& state, bool rowsChanged)
{
    DuvaKAudioProcessor processor;
    SkeuomorphicLookAndFeel look;
    SlotRack rack (processor);
    rack.setLookAndFeel (&look);
    rack.showAll.setToggleState (true, juce::sendNotificationSync);
    rack.setBounds (0, 0, 744, (int) state.range (0));
    juce::Image image (juce::Image::ARGB, rack.getWidth(), rack.getHeight(), true);
    for (auto _ : state)
    {
        if (rowsChanged)
            for (auto& row : rack.rows)
                row->repaint();
        juce::Graphics g (image);
        rack.paintEntireComponent (g, true);
    }
    state.counters["rows_laid_out"] = rack.getVisibleRowCount();
    rack.setLookAndFeel (nullptr);
}
constexpr int fullRackHeight = 22 + 18 + 2 + 20 * SlotRack::rowPitch;
BENCHMARK_CAPTURE (RepaintRack, unchanged, false)->Arg (fullRackHeight)->Arg (170)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (RepaintRack, every_row_changed, true)->Arg (fullRackHeight)->Arg (170)->Unit (benchmark::kMillisecond);

void DecodeThirtySeconds (benchmark::State& state, juce::AudioFormat* format, const char* name)
{
    const auto file = thirtySecondFile (*format, name);
    for (auto _ : state)
    {
        auto layers = Engine::loadVelocityLayers ({ file });
        benchmark::DoNotOptimize (layers.data());
    }
}
juce::WavAudioFormat wav;
juce::FlacAudioFormat flac;
BENCHMARK_CAPTURE (DecodeThirtySeconds, wav, &wav, "duvak-bench-30s.wav")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (DecodeThirtySeconds, flac, &flac, "duvak-bench-30s.flac")->Unit (benchmark::kMillisecond);

// The message thread's share of a drop: handing the files over, then installing the decoded
// bank and updating the row when the decode reports. The wait in between is not counted.
void DropThirtySecondsOnARow (benchmark::State& state)
{
    const auto file = thirtySecondFile (wav, "duvak-bench-30s.wav");
    DuvaKAudioProcessor processor;
    SlotRow row (processor, Inst::Snare);
    row.setBounds (0, 0, 700, 28);
    // Whatever earlier benchmarks left queued is handled first, so that it is not counted.
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    double longestDispatchMs = 0.0;
    for (auto _ : state)
    {
        row.filesDropped ({ file.getFullPathName() }, 0, 0);
        state.PauseTiming();
        while (row.isDecoding())
        {
            // Each message-loop turn is timed; the one that installs the bank is the longest.
            const double start = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longestDispatchMs = std::max (longestDispatchMs, juce::Time::getMillisecondCounterHiRes() - start - 1.0);
        }
        processor.releaseRetiredObjects();
        state.ResumeTiming();
    }
    state.counters["longest_message_turn_ms"] = longestDispatchMs;
}
BENCHMARK (DropThirtySecondsOnARow)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
