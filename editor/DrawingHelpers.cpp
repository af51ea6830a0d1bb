/*
 * Draws the editor's recurring surfaces: raised panels, their headers, dark gridded screens,
 * copper row plates and slotted screws. The panel, screen and plate drawers return at once for an
 * area without positive width and height. Alphas are mostly given as bytes, so 13 is about 5 % and
 * 140 about 55 %.
 */
#include "editor/DrawingHelpers.h"

#include "editor/EditorFonts.h"
#include "editor/Palette.h"

namespace
{
const juce::Colour white { 0xffffffff };
const juce::Colour black { 0xff000000 };
const juce::Colour copper { 0xff8f4d14 };
const juce::Colour screwLight { 0xff8a8676 };
const juce::Colour screwDark { 0xff26241f };

juce::Path roundedPath (juce::Rectangle<float> area, float cornerSize)
{
    juce::Path p;
    p.addRoundedRectangle (area, cornerSize);
    return p;
}

// The rectangle shrunk by `inset` on every side, never negative in size.
juce::Rectangle<float> insetArea (juce::Rectangle<float> a, float inset)
{
    // An inset of 1 on a 10 x 1 rectangle gives 8 x 0 rather than 8 x -1.
    return { a.getX() + inset, a.getY() + inset, juce::jmax (a.getWidth() - 2.0f * inset, 0.0f),
             juce::jmax (a.getHeight() - 2.0f * inset, 0.0f) };
}

// Written as a negation so that a NaN width or height also counts as empty.
bool isEmpty (juce::Rectangle<float> a) { return ! (a.getWidth() > 0.0f && a.getHeight() > 0.0f); }
} // namespace

// Fills within the rounded outline and adds a white sheen that fades out by half height, plus a
// radial vignette. It then strokes a top highlight, a bottom shadow and the accent outline.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill,
                float outlineAlpha, float outlineThickness)
{
    if (isEmpty (area))
        return;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float right = area.getRight(), bottom = area.getBottom();

    {
        // Scoped to this block so the clip is lifted before the edge lines and the outline are
        // stroked.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (roundedPath (area, cornerSize));

        g.setColour (fill);
        g.fillRect (area);

        g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 13), x, y,
                                                 juce::Colour (0x00ffffff), x, y + 0.5f * h, false));
        g.fillRect (area);

        juce::ColourGradient vignette (black.withAlpha ((juce::uint8) 0), x + 0.5f * w, y + 0.5f * h,
                                       black.withAlpha ((juce::uint8) 140), x, y, true);
        // The vignette stays clear out to 0.6 of the centre-to-corner distance, then darkens to
        // alpha 140 at the corners.
        vignette.addColour (0.6, black.withAlpha ((juce::uint8) 0));
        g.setGradientFill (vignette);
        g.fillRect (area);
    }

    g.setColour (white.withAlpha ((juce::uint8) 41));
    // Both lines stop cornerSize short of each end, so they run only along the straight part of
    // the edge.
    g.drawLine (x + cornerSize, y + 1.0f, right - cornerSize, y + 1.0f, 1.2f);
    g.setColour (black.withAlpha ((juce::uint8) 102));
    g.drawLine (x + cornerSize, bottom - 1.0f, right - cornerSize, bottom - 1.0f, 1.2f);

    g.setColour (Palette::accent.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (insetArea (area, 1.0f), cornerSize, outlineThickness);
}

// The title sits 12 px in with width w - 60, which leaves room for the badge. The badge is
// right-aligned in a 34 px box ending 12 px from the right. The rule is drawn only for areas wider
// than 24 px.
void drawPanelHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::String& badge)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), right = area.getRight();

    g.setColour (Palette::accent);
    g.setFont (getBoldFont (13.0f));
    g.drawText (title, juce::Rectangle<int> (x + 12, y + 5, w - 60, 16), juce::Justification::topLeft, true);

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 76));
    g.setFont (getDisplayFont (10.0f));
    g.drawText (badge, juce::Rectangle<int> (right - 46, y + 6, 34, 14), juce::Justification::centredRight, true);

    if (right - 12 > x + 12)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 64));
        g.fillRect (x + 12, y + 22, right - 12 - (x + 12), 1);
    }
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    if (isEmpty (area))
        return;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float right = area.getRight(), bottom = area.getBottom();

    // Filled before the clip is set; the saved state below then holds until the function returns.
    const auto path = roundedPath (area, cornerSize);
    g.setColour (Palette::nearBlack);
    g.fillPath (path);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);

    // Radial from the top-left corner: alpha 153 there, fading to clear at the distance of the
    // area's centre.
    g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 153), x, y,
                                             black.withAlpha ((juce::uint8) 0), x + 0.5f * w, y + 0.5f * h, true));
    g.fillRect (area);

    g.setColour (black.withAlpha ((juce::uint8) 128));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) },
                            cornerSize, 1.4f);

    // Five rows at sixths of the height and, below, three columns at quarters of the width, with
    // the middle line of each brighter. For y 0 and h 60 the rows land on 10, 20, 30, 40 and 50,
    // and 30 is the brighter one.
    for (int i = 1; i <= 5; ++i)
    {
        g.setColour (Palette::cream.withAlpha (i == 3 ? 0.1f : 0.045f));
        const int row = (int) (y + h * (float) i / 6.0f);
        if (right > x)
            g.fillRect (juce::Rectangle<float> (x, (float) row, right - x, 1.0f));
    }
    for (int i = 1; i <= 3; ++i)
    {
        g.setColour (Palette::cream.withAlpha (i == 2 ? 0.1f : 0.045f));
        const int column = (int) (x + w * (float) i * 0.25f);
        if (bottom > y)
            g.fillRect (juce::Rectangle<float> ((float) column, y, 1.0f, bottom - y));
    }
}

void drawRowPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    if (isEmpty (area))
        return;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // A shadow 1.5 px below the plate, then a copper gradient from top-left to bottom-right.
    g.setColour (black.withAlpha ((juce::uint8) 89));
    g.fillRoundedRectangle ({ x, y + 1.5f, w, h }, cornerSize);

    g.setGradientFill (juce::ColourGradient (copper.brighter (0.1f).withAlpha ((juce::uint8) 199), x, y,
                                             copper.darker (0.55f).withAlpha ((juce::uint8) 199), area.getRight(),
                                             area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (white.withAlpha ((juce::uint8) 36));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) },
                            cornerSize, 1.0f);
}

// Gives the same angle in [0, pi) for the same index on every call, so a screw's slot holds still
// across repaints.
float getScrewSlotAngle (int index)
{
    // Unsigned arithmetic: the product overflows a signed int for large indices. The wrapped
    // value is the one the signed form gives wherever it does not overflow.
    const auto seed = (juce::uint32) index * 7919u + 13u;
    juce::Random random ((juce::int64) (juce::int32) seed);
    return juce::MathConstants<float>::pi * random.nextFloat();
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, int index)
{
    const float cx = centre.x, cy = centre.y, r = radius;

    g.setColour (black.withAlpha ((juce::uint8) 153));
    // The shadow is 1 px larger in radius than the head, and its centre sits 1 px lower.
    g.fillEllipse (cx - r - 1.0f, cy - r, 2.0f * r + 2.0f, 2.0f * r + 2.0f);

    g.setGradientFill (juce::ColourGradient (screwLight, cx - 0.5f * r, cy - 0.5f * r, screwDark, cx + 0.7f * r,
                                             cy + 0.7f * r, true));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (black.withAlpha ((juce::uint8) 140));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.8f);

    // The slot and the highlight share one rotation about the centre, so the highlight stays
    // against the slot's edge.
    const auto rotation = juce::AffineTransform::rotation (getScrewSlotAngle (index), cx, cy);
    juce::Path slot;
    slot.addRectangle (cx - 0.78f * r, cy - 0.16f * r, 1.56f * r, 0.32f * r);
    g.setColour (black.withAlpha ((juce::uint8) 217));
    g.fillPath (slot, rotation);

    juce::Path highlight;
    highlight.addRectangle (cx - 0.78f * r, cy + 0.16f * r, 1.56f * r, 0.1f * r);
    g.setColour (white.withAlpha ((juce::uint8) 46));
    g.fillPath (highlight, rotation);
}
