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
