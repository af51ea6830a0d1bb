// Editor foundations: generating the two textures of the main window (once per process), and
// painting the whole empty window at 100 % with the textures cached, with JUCE's software
// renderer into an image. Run under a display (xvfb-run -a) like the editor tests.
//   background texture 1280 x 860 at scale 2: target <= 150 ms
//   nameplate 280 x 88 at scale 2:            target <= 30 ms
//   whole window painted at 100 %:            target <= 4 ms median

#include "core/DuvaKAudioProcessor.h"
#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "editor/ProceduralTextures.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
void BackgroundTexture (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (makeBackgroundTexture (1280, 860, 2.0f, 5151));
}
BENCHMARK (BackgroundTexture)->Unit (benchmark::kMillisecond)->Iterations (10);

void NameplateTexture (benchmark::State& state)
{
    const auto font = getMarkerFont (54.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize (makeNameplateTexture ("DUVA-K", font, Palette::accent, 280, 88, 2.0f, 91));
}
BENCHMARK (NameplateTexture)->Unit (benchmark::kMillisecond)->Iterations (20);

// The two largest parts of the window's paint, alone.
void PaintMainPanel (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 1280, 860, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        drawPanel (g, { 10.0f, 10.0f, 1260.0f, 840.0f }, 8.0f, Palette::panel, 0.5f, 1.6f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (PaintMainPanel)->Unit (benchmark::kMillisecond);

void DrawBackgroundAtHalfItsResolution (benchmark::State& state)
{
    const auto texture = getSharedBackgroundTexture (1280, 860, 2.0f, 5151);
    juce::Image image (juce::Image::ARGB, 1280, 860, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.drawImage (texture, { 0.0f, 0.0f, 1280.0f, 860.0f });
        benchmark::ClobberMemory();
    }
}
BENCHMARK (DrawBackgroundAtHalfItsResolution)->Unit (benchmark::kMillisecond);

// The editor as the host opens it (wrapper and content), at 100 %, painted with its children.
void PaintWholeWindow (benchmark::State& state)
{
    DuvaKAudioProcessor processor;
    processor.uiScalePercent.store (100);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (1280, 860);
    juce::Image image (juce::Image::ARGB, 1280, 860, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (PaintWholeWindow)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true)->MinTime (0.5);

// The same window when everything must be drawn again (the first paint, or a change of every
// view): the wrapper's buffer of the content is invalidated before each paint.
void PaintWholeWindowFromScratch (benchmark::State& state)
{
    DuvaKAudioProcessor processor;
    processor.uiScalePercent.store (100);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (1280, 860);
    auto* content = editor->getChildComponent (0);
    juce::Image image (juce::Image::ARGB, 1280, 860, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        if (auto* cache = content->getCachedComponentImage())
            cache->invalidateAll();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (PaintWholeWindowFromScratch)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true)->MinTime (0.5);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
