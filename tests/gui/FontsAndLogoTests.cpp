// The embedded typefaces, the logo and the two process-wide singletons that serve them.

#include "editor/EditorFonts.h"
#include "editor/LogoImage.h"
#include "resources/EmbeddedResources.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
int inkOf (const juce::Font& font, const juce::String& text)
{
    const auto image = guitest::paintToImage (400, 60, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, 0, 0, 400, 60, juce::Justification::centredLeft, false);
    });
    return guitest::countInk (image, {}, 127);
}
} // namespace

TEST (EmbeddedResources, EveryFileIsThere)
{
    for (const char* id : { EmbeddedResourceIds::robotoCondensedRegular, EmbeddedResourceIds::robotoCondensedBold,
                            EmbeddedResourceIds::permanentMarker, EmbeddedResourceIds::blackOpsOne,
                            EmbeddedResourceIds::rubikMonoOne, EmbeddedResourceIds::logo })
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (getEmbeddedResource (id).isValid());
    }
    EXPECT_FALSE (getEmbeddedResource ("no_such_file_ttf").isValid());
    EXPECT_FALSE (getEmbeddedResource (nullptr).isValid());
}

TEST (EditorFonts, FamiliesStylesAndHeights)
{
    struct Case
    {
        juce::Font font;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        { getBodyFont (13.0f), "Roboto Condensed", "Regular" },
        { getBoldFont (13.0f), "Roboto Condensed", "Bold" },
        { getDisplayFont (13.0f), "Black Ops One", "Regular" },
        { getMarkerFont (13.0f), "Permanent Marker", "Regular" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family + juce::String (" ") + c.style);
        EXPECT_EQ (c.font.getTypefaceName(), c.family);
        EXPECT_EQ (c.font.getTypefaceStyle(), c.style);
        EXPECT_FLOAT_EQ (c.font.getHeight(), 13.0f);
        // The font draws with the embedded face itself, not a lookup by name that JUCE cannot
        // make for an in-memory face.
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        // A face without glyphs would give every letter the same empty outline.
        auto outlineOf = [&] (const char* letter) {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (c.font, letter, 0.0f, 0.0f);
            juce::Path path;
            glyphs.createPath (path);
            return path;
        };
        const auto a = outlineOf ("A"), b = outlineOf ("B");
        EXPECT_FALSE (a.isEmpty());
        EXPECT_NE (a.getBounds(), b.getBounds());
    }
    EXPECT_FLOAT_EQ (getMarkerFont (54.0f).getHeight(), 54.0f);
}

TEST (EditorFonts, BoldIsItsOwnFaceAndLeavesMoreInk)
{
    const auto body = getBodyFont (24.0f), bold = getBoldFont (24.0f);
    EXPECT_NE (body.getTypefacePtr().get(), bold.getTypefacePtr().get());
    const int bodyInk = inkOf (body, "HANDLE WITH SWING");
    const int boldInk = inkOf (bold, "HANDLE WITH SWING");
    EXPECT_GT (bodyInk, 500);
    EXPECT_GT (boldInk, bodyInk * 11 / 10);
    // The display and marker faces really are other designs.
    EXPECT_NE (inkOf (getDisplayFont (24.0f), "HANDLE WITH SWING"), bodyInk);
}

TEST (EditorFonts, TypefacesAreCreatedOnceAndRebuiltAfterShutdown)
{
    getBodyFont (10.0f);
    auto* first = EmbeddedTypefaces::getInstanceWithoutCreating();
    ASSERT_NE (first, nullptr);
    const auto regular = first->robotoCondensed;
    for (int i = 0; i < 20; ++i)
    {
        getBoldFont ((float) i + 5.0f);
        getMarkerFont (12.0f);
    }
    EXPECT_EQ (EmbeddedTypefaces::getInstanceWithoutCreating(), first);
    EXPECT_EQ (getBodyFont (14.0f).getTypefacePtr(), regular);
    ASSERT_NE (first->rubikMonoOne, nullptr);
    EXPECT_EQ (first->rubikMonoOne->getName(), "Rubik Mono One");

    // What the library's shutdown does: the destructor clears the instance pointer, and a
    // font kept by a component keeps its face alive.
    const auto kept = getDisplayFont (12.0f);
    EmbeddedTypefaces::deleteInstance();
    EXPECT_EQ (EmbeddedTypefaces::getInstanceWithoutCreating(), nullptr);
    EXPECT_GT (inkOf (kept, "DK-03"), 20);

    const auto again = getBodyFont (14.0f);
    EXPECT_NE (EmbeddedTypefaces::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (again.getTypefaceName(), "Roboto Condensed");
    EXPECT_GT (inkOf (again, "SOUND SOURCES"), 100);
}

TEST (LogoImage, DecodedOnceAsA600By400RgbaImage)
{
    const auto logo = getLogoImage();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 600);
    EXPECT_EQ (logo.getHeight(), 400);
    EXPECT_TRUE (logo.hasAlphaChannel());
    // Copies share the pixels of the one decoded image.
    EXPECT_EQ (getLogoImage().getPixelData(), logo.getPixelData());
    // Transparent corners around an opaque plate.
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (logo.getPixelAt (300, 200).getAlpha(), 255);

    LogoImages::deleteInstance();
    EXPECT_EQ (LogoImages::getInstanceWithoutCreating(), nullptr);
    const auto again = getLogoImage();
    EXPECT_TRUE (again.isValid());
    EXPECT_EQ (guitest::hashPixels (again), guitest::hashPixels (logo));
}
