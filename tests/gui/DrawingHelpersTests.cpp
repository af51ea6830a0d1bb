// The drawing helpers: where they draw, what they leave alone, empty areas, and the screw angle.

#include "editor/DrawingHelpers.h"
#include "editor/Palette.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using Draw = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;

struct Helper
{
    const char* name;
    Draw draw;
};

const Helper areaHelpers[] = {
    { "panel", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawPanel (g, a, 6.0f, Palette::darkGrey, 0.7f, 1.7f); } },
    { "screen", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawScreen (g, a, 4.0f); } },
    { "row plate", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawRowPlate (g, a, 4.0f); } },
    { "panel header", [] (juce::Graphics& g, juce::Rectangle<float> a) {
          drawPanelHeader (g, a.toNearestInt(), "SOUND SOURCES", "DK-03");
      } },
};

// The accent, possibly blended over a dark fill: red and green well above blue.
bool isAmber (juce::Colour c) { return c.getRed() > 90 && c.getGreen() > 70 && c.getBlue() * 3 < c.getRed(); }
} // namespace

TEST (DrawingHelpers, EmptyAreasDrawNothing)
{
    const juce::Rectangle<float> empties[] = { { 10, 10, 0, 40 }, { 10, 10, 40, 0 }, { 10, 10, -5, 40 }, { 10, 10, 40, -3 } };
    for (const auto& helper : areaHelpers)
    {
        if (juce::String (helper.name) == "panel header")
            continue; // draws text into its area, clipped away by the caller's bounds
        for (const auto& area : empties)
        {
            SCOPED_TRACE (helper.name + (" " + area.toString()));
            const auto image = guitest::paintToImage (80, 80, [&] (juce::Graphics& g) { helper.draw (g, area); });
            EXPECT_EQ (guitest::countInk (image), 0);
        }
    }
}

TEST (DrawingHelpers, LeaveTheGraphicsStateAsTheyFoundIt)
{
    std::vector<Helper> helpers (std::begin (areaHelpers), std::end (areaHelpers));
    helpers.push_back ({ "screw", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawScrew (g, a.getCentre(), 3.2f, 7); } });
    for (const auto& helper : helpers)
    {
        SCOPED_TRACE (helper.name);
        guitest::paintToImage (200, 100, [&] (juce::Graphics& g) {
            g.reduceClipRegion (5, 5, 190, 90);
            const auto clip = g.getClipBounds();
            helper.draw (g, { 10, 10, 180, 80 });
            EXPECT_EQ (g.getClipBounds(), clip);
            // The stack depth is unchanged: one restore brings back the caller's own saved state.
            g.saveState();
            g.reduceClipRegion (0, 0, 1, 1);
            g.restoreState();
            EXPECT_EQ (g.getClipBounds(), clip);
        });
    }
}

TEST (DrawingHelpers, PanelFillsItsRoundedAreaWithAnOutline)
{
    const juce::Rectangle<float> area (20, 20, 160, 100);
    auto paint = [&] (float outlineAlpha) {
        return guitest::paintToImage (200, 140, [&] (juce::Graphics& g) {
            drawPanel (g, area, 8.0f, Palette::panel, outlineAlpha, 1.6f);
        });
    };
    const auto image = paint (0.5f);
    // The centre is the fill (the sheen ends and the vignette begins further out).
    const auto centre = image.getPixelAt (100, 75);
    EXPECT_NEAR (centre.getRed(), Palette::panel.getRed(), 3);
    EXPECT_EQ (centre.getAlpha(), 255);
    // Outside the area and in the rounded-off corner: untouched.
    EXPECT_EQ (image.getPixelAt (10, 70).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_EQ (guitest::countInk (image, { 0, 0, 200, 19 }), 0);
    // The vignette darkens towards the corners.
    EXPECT_LT (image.getPixelAt (30, 30).getBrightness(), centre.getBrightness());

    // The outline runs one pixel in, along the left edge; opacity 0 shows none, 1 shows it fully.
    auto leftEdge = [] (const juce::Image& im) { return im.getPixelAt (21, 70); };
    EXPECT_TRUE (isAmber (leftEdge (image)));
    EXPECT_FALSE (isAmber (leftEdge (paint (0.0f))));
    EXPECT_GT (leftEdge (paint (1.0f)).getGreen(), leftEdge (image).getGreen());
}

TEST (DrawingHelpers, PanelHeaderRuleTitleAndBadge)
{
    auto paint = [] (juce::Rectangle<int> area, const juce::String& title) {
        return guitest::paintToImage (320, 60, [&] (juce::Graphics& g) { drawPanelHeader (g, area, title, "DK-03"); });
    };
    const auto wide = paint ({ 0, 0, 300, 40 }, "SOUND SOURCES");
    // The rule: one pixel high at y + 22 from x + 12 to right - 12.
    EXPECT_TRUE (isAmber (wide.getPixelAt (150, 22).withAlpha ((juce::uint8) 255)));
    EXPECT_GT (wide.getPixelAt (150, 22).getAlpha(), 50);
    EXPECT_EQ (wide.getPixelAt (150, 23).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (11, 22).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (288, 22).getAlpha(), 0);
    // The title at the left in the accent, the badge at the right in faint cream.
    EXPECT_GT (guitest::countInk (wide, { 12, 5, 100, 16 }, 100), 30);
    EXPECT_GT (guitest::countInk (wide, { 254, 6, 34, 14 }), 10);

    // 24 pixels wide or narrower: no rule.
    for (int w : { 24, 20, 0 })
    {
        SCOPED_TRACE (w);
        EXPECT_EQ (guitest::countInk (paint ({ 100, 0, w, 40 }, ""), { 0, 22, 320, 1 }), 0);
    }
    EXPECT_GT (guitest::countInk (paint ({ 100, 0, 25, 40 }, ""), { 0, 22, 320, 1 }), 0);

    // A title wider than w - 60 is cut short with an ellipsis inside its box.
    const auto cut = paint ({ 0, 0, 160, 40 }, "A VERY LONG PANEL TITLE THAT CANNOT FIT");
    EXPECT_GT (guitest::countInk (cut, { 12, 5, 100, 16 }), 30);
    EXPECT_EQ (guitest::countInk (cut, { 112, 5, 6, 16 }, 10), 0);
}

TEST (DrawingHelpers, ScreenIsANearBlackWellWithABrighterCentreGrid)
{
    const juce::Rectangle<float> area (0, 0, 200, 120);
    const auto image = guitest::paintToImage (200, 120, [&] (juce::Graphics& g) { drawScreen (g, area, 4.0f); });
    auto brightness = [&] (int x, int y) { return image.getPixelAt (x, y).getPerceivedBrightness(); };
    // Rows at (int) (h * i / 6): 20, 40, 60, 80, 100; the centre row 60 is the brighter one.
    EXPECT_GT (brightness (150, 60), brightness (150, 40));
    EXPECT_GT (brightness (150, 40), brightness (150, 50));
    EXPECT_GT (brightness (150, 100), brightness (150, 90));
    // Columns at (int) (w * i / 4): 50, 100, 150; the centre column 100 is brighter.
    EXPECT_GT (brightness (100, 90), brightness (150, 90));
    EXPECT_GT (brightness (150, 90), brightness (125, 90));
    EXPECT_EQ (image.getPixelAt (125, 90).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (125, 90).getBrightness(), 0.08f);

    // A 1 x 1 well is still filled; a zero-wide one draws nothing.
    const auto tiny = guitest::paintToImage (4, 4, [] (juce::Graphics& g) { drawScreen (g, { 1, 1, 1, 1 }, 4.0f); });
    EXPECT_GT (guitest::countInk (tiny), 0);
}

TEST (DrawingHelpers, RowPlateIsCopperWithAShadowBelow)
{
    const auto image = guitest::paintToImage (120, 40, [] (juce::Graphics& g) { drawRowPlate (g, { 10, 10, 100, 20 }, 4.0f); });
    const auto body = image.getPixelAt (60, 20);
    EXPECT_GT (body.getRed(), body.getGreen());
    EXPECT_GT (body.getGreen(), body.getBlue());
    // The gradient runs from the brighter top-left to the darker bottom-right.
    EXPECT_GT (image.getPixelAt (14, 13).getPerceivedBrightness(), image.getPixelAt (106, 27).getPerceivedBrightness());
    // The shadow shows under the plate's bottom edge.
    EXPECT_GT (image.getPixelAt (60, 31).getAlpha(), 30);
    EXPECT_EQ (image.getPixelAt (60, 33).getAlpha(), 0);
}

TEST (DrawingHelpers, ScrewAngleDependsOnlyOnTheIndex)
{
    // Index 0 is seed 13; the angle is pi times the generator's first float.
    EXPECT_FLOAT_EQ (getScrewSlotAngle (0), juce::MathConstants<float>::pi * juce::Random (13).nextFloat());
    EXPECT_FLOAT_EQ (getScrewSlotAngle (1), juce::MathConstants<float>::pi * juce::Random (7932).nextFloat());
    EXPECT_FLOAT_EQ (getScrewSlotAngle (-1), juce::MathConstants<float>::pi * juce::Random (-7906).nextFloat());

    // The seed arithmetic wraps instead of overflowing (a signed overflow would be undefined).
    for (int index : { 0, 1, -1, 99, 271234, INT_MAX, INT_MIN })
    {
        SCOPED_TRACE (index);
        const float a = getScrewSlotAngle (index);
        EXPECT_EQ (a, getScrewSlotAngle (index));
        EXPECT_GE (a, 0.0f);
        EXPECT_LT (a, juce::MathConstants<float>::pi);
    }

    auto screw = [] (int index) {
        return guitest::hashPixels (
            guitest::paintToImage (40, 40, [&] (juce::Graphics& g) { drawScrew (g, { 20, 20 }, 10.0f, index); }));
    };
    EXPECT_EQ (screw (5), screw (5));
    EXPECT_NE (screw (5), screw (6));
}

TEST (DrawingHelpers, ScrewHeadWithShadowBelowIt)
{
    const auto image = guitest::paintToImage (40, 40, [] (juce::Graphics& g) { drawScrew (g, { 20, 20 }, 8.0f, 3); });
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 255);
    // The shadow disc is one pixel lower and larger: ink just below the head, none above it.
    EXPECT_GT (image.getPixelAt (20, 28).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0);
    EXPECT_EQ (guitest::countInk (image, { 0, 0, 40, 11 }), 0);
}
