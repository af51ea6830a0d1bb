// Symbols the editor's faces lack are drawn as shapes in front of the text.

#include "editor/EditorFonts.h"
#include "editor/ShapeGlyphText.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::Image paintText (const juce::String& text)
{
    return guitest::paintToImage (200, 24, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        drawTextWithShapeGlyph (g, text, { 0.0f, 0.0f, 200.0f, 24.0f }, juce::Justification::centredLeft,
                                getBodyFont (16.0f));
    });
}
} // namespace

TEST (ShapeGlyphText, LeadingSymbolsBecomeShapesOfTheTextHeight)
{
    struct Case
    {
        const char* utf8;
        int leftInkAtLeast;
    };
    // The shape is 0.62 of the font height (about 10 px): a triangle fills about half its
    // square, the stop square all of it.
    const Case cases[] = {
        { "\xe2\x96\xb6 PLAY", 35 },     // ▶
        { "\xe2\x96\xa0 STOP", 80 },     // ■
        { "\xe2\x97\x84 hear it", 35 },  // ◄
    };
    const juce::Rectangle<int> glyphArea (0, 0, 10, 24);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.utf8);
        const auto image = paintText (juce::String (juce::CharPointer_UTF8 (c.utf8)));
        EXPECT_GE (guitest::countInk (image, glyphArea, 128), c.leftInkAtLeast);
        EXPECT_GT (guitest::countInk (image, { 14, 0, 100, 24 }, 128), 20); // the words follow
    }
}

TEST (ShapeGlyphText, OtherTextsDrawAsPlainText)
{
    for (const char* text : { "PLAY", "AUTO", "\xe2\x96\xb6", "" })
    {
        SCOPED_TRACE (text);
        const auto ours = paintText (juce::String (juce::CharPointer_UTF8 (text)));
        const auto plain = guitest::paintToImage (200, 24, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.setFont (getBodyFont (16.0f));
            g.drawText (juce::String (juce::CharPointer_UTF8 (text)), juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 24.0f),
                        juce::Justification::centredLeft, true);
        });
        EXPECT_EQ (guitest::hashPixels (ours), guitest::hashPixels (plain));
    }
}
