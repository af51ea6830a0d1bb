// The plug-in's editor as a host opens it: the scaling wrapper around the main window.

#include "core/DuvaKAudioProcessor.h"
#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/Palette.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

TEST (ProcessorEditor, CreateEditorWrapsTheMainWindowAtItsBaseSize)
{
    DuvaKAudioProcessor processor;
    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* wrapper = dynamic_cast<ZoomableEditor*> (editor.get());
    ASSERT_NE (wrapper, nullptr);
    auto* content = dynamic_cast<DuvaKAudioProcessorEditor*> (&wrapper->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1280, 860));

    // Painted: the dark frame outside the main panel (the metal grain lies over it), and more
    // than one colour inside.
    const auto image = guitest::paintComponent (*editor);
    const auto corner = guitest::pixelAt (image, 2, 2);
    EXPECT_LT (corner.getBrightness(), 0.12f);
    EXPECT_EQ (corner.getAlpha(), 255);
    EXPECT_GT (guitest::countDiffering (image, Palette::nearBlack), image.getWidth() * image.getHeight() / 2);
}

TEST (ProcessorEditor, MainWindowShowsNameplateLogoAndPanels)
{
    DuvaKAudioProcessor processor;
    DuvaKAudioProcessorEditor window (processor);
    const auto image = guitest::paintComponent (window);

    auto amberIn = [&] (juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += (c.getRed() > 180 && c.getGreen() > 140 && c.getBlue() < 90) ? 1 : 0;
            }
        return n;
    };
    // The painted name in the nameplate area, the logo at the right end of the header (its
    // accent frame and fern), the hazard band under the header.
    EXPECT_GT (amberIn ({ 20, 12, 280, 80 }), 1500);
    EXPECT_GT (amberIn ({ 1131, 19, 123, 82 }), 500);
    EXPECT_GT (amberIn ({ 20, 102, 1240, 6 }), 600);
    // Between the browser rows and the logo the header is dark metal.
    EXPECT_EQ (amberIn ({ 960, 30, 160, 60 }), 0);
}
