// What the editor costs to draw, with a 30-second loop analysed into 600 hits: the waveform
// (as playback repaints it, and while the view scrolls), the piano roll and the whole window
// at 100 % and 150 %, each painted by the software renderer into an image (median of the
// repetitions). The cost of an idle open editor is
// measured on the Standalone by scripts/measure-idle.sh: a test loop that polls the message
// queue would measure its own polling. Runs under a display (xvfb-run) because the toolkit's
// GUI is initialised.

#include "core/DuvaKAudioProcessor.h"
#include "editor/DuvaKAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double loopSeconds = 30.0;
constexpr int hitCount = 600;

// A 30 s loop at 120 BPM as the analysis would leave it: audio with a decaying burst on every
// hit and 600 hits cycling through the instruments, some flagged.
void fillDocument (DuvaKAudioProcessor& p)
{
    AnalysisResult r;
    r.analysisAudio.assign ((size_t) (loopSeconds * 44100.0), 0.0f);
    for (int i = 0; i < hitCount; ++i)
    {
        Hit h;
        h.id = i + 1;
        h.time = loopSeconds * i / hitCount;
        h.inst = i % numInstruments;
        h.suggestion = h.inst;
        h.velocity = 0.3f + 0.7f * (float) (i % 7) / 6.0f;
        h.confidence = (float) (i % 10) / 10.0f;
        h.flagged = i % 9 == 0;
        r.hits.push_back (h);
        const auto start = (size_t) (h.time * 44100.0);
        for (size_t k = 0; k < 2000 && start + k < r.analysisAudio.size(); ++k)
            r.analysisAudio[start + k] += 0.8f * (float) (std::sin ((double) k * 0.09) * std::exp (-(double) k / 500.0));
    }
    r.durationSec = loopSeconds;
    r.bpm = 120.0;
    r.loopBeats = 60.0;
    p.result = std::move (r);
    for (auto& lane : p.lanes)
        lane = true;
    p.quantize.division = 16;
    p.rebuildPreviewSet();
}

struct Fixture
{
    Fixture()
    {
        fillDocument (processor);
        editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);
    }

    DuvaKAudioProcessor processor;
    std::unique_ptr<DuvaKAudioProcessorEditor> editor;
};

// Built on first use, destroyed by main while the toolkit is still up.
std::unique_ptr<Fixture> theFixture;

Fixture& fixture()
{
    if (theFixture == nullptr)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void paintInto (benchmark::State& state, juce::Component& c, float scale, bool withChildren)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (withChildren)
            c.paintEntireComponent (g, false);
        else
            c.paint (g);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

void waveformPaint (benchmark::State& state)
{
    auto& f = fixture();
    paintInto (state, f.editor->loopPanel.waveform, 1.0f, false);
}

// The same while the time window moves (a scroll or a zoom): nothing cached can be reused.
void waveformPaintWhileScrolling (benchmark::State& state)
{
    auto& f = fixture();
    auto& view = f.editor->loopPanel.waveform;
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    f.processor.viewZoom = 1.0;
    double offset = 0.0;
    for (auto _ : state)
    {
        offset = offset > 0.5 ? 0.0 : offset + 0.001;
        f.processor.viewOffset = offset;
        juce::Graphics g (image);
        view.paint (g);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    f.processor.viewOffset = 0.0;
}

void pianoRollPaint (benchmark::State& state)
{
    auto& f = fixture();
    paintInto (state, f.editor->pianoRoll, 1.0f, false);
}

void wholeWindow100 (benchmark::State& state)
{
    paintInto (state, *fixture().editor, 1.0f, true);
}

void wholeWindow150 (benchmark::State& state)
{
    paintInto (state, *fixture().editor, 1.5f, true);
}

} // namespace

BENCHMARK (waveformPaint)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (waveformPaintWhileScrolling)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (pianoRollPaint)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (wholeWindow100)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (wholeWindow150)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theFixture.reset();
    benchmark::Shutdown();
    return 0;
}
