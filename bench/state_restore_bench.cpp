// A host restoring a project calls setStateInformation on its message thread and waits for
// it. The slots' sample files are decoded in the background afterwards, so the call itself
// must not grow with them: twenty slots of two 2-second 48 kHz stereo files each, restored
// (the call alone) and restored until every bank is installed.

#include "core/DuvaKAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>

namespace
{
struct SampledState
{
    SampledState()
    {
        folder = juce::File::createTempFile ("duvak-state-bench");
        folder.createDirectory();
        DuvaKAudioProcessor p;
        for (int slot = 0; slot < numInstruments; ++slot)
        {
            juce::Array<juce::File> files;
            for (int k = 0; k < 2; ++k)
                files.add (writeTone (folder.getChildFile ("s" + juce::String (slot) + "_" + juce::String (k) + ".wav"),
                                      0.01f * (float) (slot + k + 1)));
            p.setSlotSamples (slot, files);
        }
        p.getStateInformation (state);
    }
    ~SampledState() { folder.deleteRecursively(); }

    static juce::File writeTone (const juce::File& file, float step)
    {
        juce::AudioBuffer<float> audio (2, 96000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * std::sin (step * (float) i) * std::exp (-(float) i / 20000.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    juce::File folder;
    juce::MemoryBlock state;
};

SampledState& sampledState()
{
    static SampledState s;
    return s;
}

void waitForSamples (DuvaKAudioProcessor& p)
{
    while (p.isRestoringSamples())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// Times restoring the state into a fresh processor: the call alone, or until the restored
// samples are decoded and installed as well.
void restoreState (benchmark::State& state, bool untilSamplesPlay)
{
    const auto& blob = sampledState().state;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = std::make_unique<DuvaKAudioProcessor>();
        state.ResumeTiming();
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        if (untilSamplesPlay)
            waitForSamples (*p);
        state.PauseTiming();
        waitForSamples (*p);
        p.reset();
        state.ResumeTiming();
    }
}

void restoreCallOnly (benchmark::State& state) { restoreState (state, false); }
void restoreUntilSamplesPlay (benchmark::State& state) { restoreState (state, true); }
} // namespace

BENCHMARK (restoreCallOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (restoreUntilSamplesPlay)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
