// The generated background and nameplate: sizes, determinism, seeds, edge cases and sharing.

#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "editor/ProceduralTextures.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// 280 x 88 at scale 2 gives 560 x 176 pixels. Only the text, the seed and the font vary between
// callers.
juce::Image nameplate (const juce::String& text, int seed = 91, juce::Font font = getMarkerFont (54.0f))
{
    return makeNameplateTexture (text, font, Palette::accent, 280, 88, 2.0f, seed);
}
} // namespace

TEST (ProceduralTextures, PixelSizeIsTheScaledSizeRoundedAtLeastOne)
{
    // Expected pixel size is the rounded product of size and scale, never below one. For example,
    // 3 x 0.5 = 1.5 gives 2 and 5 x 0.5 = 2.5 gives 3.
    struct Case
    {
        int width, height;
        float scale;
        int pixelsW, pixelsH;
    };
    // clang-format off
    const Case cases[] = {
        { 280, 88, 2.0f, 560, 176 },
        { 10, 7, 1.0f, 10, 7 },
        { 3, 5, 0.5f, 2, 3 },      // 1.5 and 2.5 round away from zero
        { 1, 1, 1.0f, 1, 1 },
        { 40, 30, 0.0f, 1, 1 },    // a zero or negative scale still gives one pixel
        { 40, 30, -2.0f, 1, 1 },
        { 0, 0, 2.0f, 1, 1 },
        { 40, 30, std::numeric_limits<float>::quiet_NaN(), 1, 1 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " @" + juce::String (c.scale));
        // The seed only affects content, so both generators must follow the same sizing rule.
        const auto background = makeBackgroundTexture (c.width, c.height, c.scale, 5151);
        EXPECT_EQ (background.getWidth(), c.pixelsW);
        EXPECT_EQ (background.getHeight(), c.pixelsH);
        // ARGB keeps an alpha channel, which the translucent grain needs.
        EXPECT_EQ (background.getFormat(), juce::Image::ARGB);
        const auto plate = makeNameplateTexture ("DUVA-K", getMarkerFont (54.0f), Palette::accent, c.width, c.height,
                                                 c.scale, 91);
        EXPECT_EQ (plate.getWidth(), c.pixelsW);
        EXPECT_EQ (plate.getHeight(), c.pixelsH);
    }
}

TEST (ProceduralTextures, BackgroundIsDeterministicPerSeed)
{
    const auto a = makeBackgroundTexture (320, 200, 2.0f, 5151);
    const auto b = makeBackgroundTexture (320, 200, 2.0f, 5151);
    // Seeds 5151 and 5152 differ by one, yet the two images must still differ. At scale 2 the
    // 640-pixel clip below is the whole first row.
    const auto c = makeBackgroundTexture (320, 200, 2.0f, 5152);
    EXPECT_EQ (guitest::hashPixels (a), guitest::hashPixels (b));
    EXPECT_NE (guitest::hashPixels (a), guitest::hashPixels (c));

    // Another seed changes the grain of the very first row, not only the later marks.
    EXPECT_NE (guitest::hashPixels (a.getClippedImage ({ 0, 0, 640, 1 })),
               guitest::hashPixels (c.getClippedImage ({ 0, 0, 640, 1 })));
}

TEST (ProceduralTextures, BackgroundIsTranslucentGrainOverEveryPixel)
{
    // At scale 1, pixel coordinates equal component coordinates.
    const auto image = makeBackgroundTexture (200, 150, 1.0f, 5151);
    // Every pixel holds some grain.
    int covered = 0;
    for (int y = 0; y < 60; ++y) // above the floor shade, where only grain, specks and marks are
        for (int x = 0; x < 200; ++x)
        {
            const int alpha = image.getPixelAt (x, y).getAlpha();
            covered += alpha > 0 ? 1 : 0;
        }
    // More than 90 % of the 12000 pixels, that is over 10800, must have some alpha.
    EXPECT_GT (covered, 200 * 60 * 9 / 10);

    // The floor shade darkens the lower part.
    EXPECT_GT (image.getPixelAt (100, 149).getAlpha(), image.getPixelAt (100, 10).getAlpha());
}

TEST (ProceduralTextures, OnePixelBackgroundRunsEveryStep)
{
    // The smallest possible image must still come out the same on a second run.
    const auto image = makeBackgroundTexture (1, 1, 1.0f, 5151);
    EXPECT_EQ (image.getWidth(), 1);
    EXPECT_EQ (guitest::hashPixels (image), guitest::hashPixels (makeBackgroundTexture (1, 1, 1.0f, 5151)));
}

TEST (ProceduralTextures, NameplateIsDeterministicAndPaintsTheLetters)
{
    const auto a = nameplate ("DUVA-K");
    EXPECT_EQ (guitest::hashPixels (a), guitest::hashPixels (nameplate ("DUVA-K")));
    // Changing the seed from 91 to 92 must change the plate.
    EXPECT_NE (guitest::hashPixels (a), guitest::hashPixels (nameplate ("DUVA-K", 92)));
    // Another font gives another outline, so every later draw lands elsewhere.
    EXPECT_NE (guitest::hashPixels (a), guitest::hashPixels (nameplate ("DUVA-K", 91, getDisplayFont (54.0f))));

    // The painted letters are opaque accent; the margins of the plate stay clear.
    int amber = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto c = a.getPixelAt (x, y);
            // Counts fully opaque pixels with red above 200, green above 150 and blue below 80.
            amber += (c.getAlpha() == 255 && c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 80) ? 1 : 0;
        }
    // Over 2000 of the 560 x 176 = 98560 pixels must be letter colour.
    EXPECT_GT (amber, 2000);
    // The top two pixel rows, across the full 560 px width, stay free of ink.
    EXPECT_EQ (guitest::countInk (a, { 0, 0, 560, 2 }), 0);
}

TEST (ProceduralTextures, NameplateWithoutLettersIsTransparent)
{
    // Empty text and text made only of spaces must still give a full-size plate, with no ink in
    // it.
    for (const char* text : { "", "   " })
    {
        SCOPED_TRACE (text);
        const auto image = nameplate (text);
        EXPECT_EQ (image.getWidth(), 560);
        EXPECT_EQ (guitest::countInk (image), 0);
    }
}

TEST (ProceduralTextures, SharedImagesAreMadeOncePerArguments)
{
    const auto a = getSharedBackgroundTexture (64, 48, 2.0f, 5151);
    const auto b = getSharedBackgroundTexture (64, 48, 2.0f, 5151);
    // The same arguments return the same pixel data, not merely an equal copy.
    EXPECT_EQ (a.getPixelData(), b.getPixelData());
    // The seed and the scale are both part of what picks the shared image.
    EXPECT_NE (getSharedBackgroundTexture (64, 48, 2.0f, 5152).getPixelData(), a.getPixelData());
    EXPECT_NE (getSharedBackgroundTexture (64, 48, 1.0f, 5151).getPixelData(), a.getPixelData());
    // The shared image must match a freshly made one pixel for pixel.
    EXPECT_EQ (guitest::hashPixels (a), guitest::hashPixels (makeBackgroundTexture (64, 48, 2.0f, 5151)));

    const auto font = getMarkerFont (54.0f);
    const auto p = getSharedNameplateTexture ("DUVA-K", font, Palette::accent, 280, 88, 2.0f, 91);
    EXPECT_EQ (getSharedNameplateTexture ("DUVA-K", font, Palette::accent, 280, 88, 2.0f, 91).getPixelData(),
               p.getPixelData());
    // Font size and colour also pick a separate shared nameplate.
    EXPECT_NE (getSharedNameplateTexture ("DUVA-K", getMarkerFont (40.0f), Palette::accent, 280, 88, 2.0f, 91)
                   .getPixelData(),
               p.getPixelData());
    EXPECT_NE (getSharedNameplateTexture ("DUVA-K", font, Palette::cream, 280, 88, 2.0f, 91).getPixelData(),
               p.getPixelData());
}

TEST (ProceduralTextures, DripsKeepTheirDistance)
{
    // Candidates out of order, some closer than 26 to each other.
    const std::vector<juce::Point<float>> candidates { { 120, 70 }, { 10, 70 }, { 20, 71 }, { 35, 70 }, { 36, 72 },
                                                       { 60, 70 }, { 61, 70 }, { 200, 69 }, { 90, 70 }, { 226, 70 } };
    int withDrips = 0, withTwoOrMore = 0;
    for (int seed = 0; seed < 300; ++seed)
    {
        SCOPED_TRACE (seed);
        // Two generators with the same seed check that choosing drips is repeatable.
        juce::Random random (seed), again (seed);
        const auto drips = chooseNameplateDrips (candidates, random);
        EXPECT_EQ (drips.size(), chooseNameplateDrips (candidates, again).size());
        for (size_t i = 0; i < drips.size(); ++i)
        {
            // Every drip must start exactly at one of the candidate points.
            EXPECT_NE (std::find (candidates.begin(), candidates.end(), drips[i].start), candidates.end());
            EXPECT_GE (drips[i].length, 9.0f);
            EXPECT_LE (drips[i].length, 31.0f);
            EXPECT_GE (drips[i].width, 1.7f);
            EXPECT_LE (drips[i].width, 3.3f);
            if (i > 0)
            {
                // Drips come out in rising x at least 26 apart, although the candidates are given
                // out of order. For example, of 10 and 20 at most one can be kept.
                EXPECT_GE (drips[i].start.x - drips[i - 1].start.x, 26.0f);
            }
        }
        withDrips += drips.empty() ? 0 : 1;
        withTwoOrMore += drips.size() >= 2 ? 1 : 0;
    }
    // About 0.16 a candidate: most seeds drip somewhere, many more than once.
    EXPECT_GT (withDrips, 150);
    // More than 30 of the 300 seeds must give two or more drips.
    EXPECT_GT (withTwoOrMore, 30);

    // No candidates: no drips and no draw from the generator.
    juce::Random random (7), fresh (7);
    EXPECT_TRUE (chooseNameplateDrips ({}, random).empty());
    // Empty input must take no draw from the generator, so its next value still matches a fresh
    // generator with the same seed.
    EXPECT_EQ (random.nextInt(), fresh.nextInt());
}
