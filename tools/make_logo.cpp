// Draws the company logo embedded in the plug-in (resources/qfa_logo.png): a 600 x 400 RGBA
// picture made from the editor's palette and typefaces, so it always matches the window.
// Usage: make_logo OUTPUT.png   (run again and commit the result when the design changes)

#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// The canvas size in pixels; the plate, the frond and the text boxes below are all placed in these
// fixed coordinates.
constexpr int width = 600, height = 400;

// A fern frond bent like a quill: a curved stem with leaflets shrinking towards the tip.
juce::Path makeFrond()
{
    juce::Path stem;
    // The stem is a quadratic curve from base, pulled towards control, ending at tip; with y
    // growing downwards, the tip lies up and to the right of the base.
    const juce::Point<float> base (70.0f, 330.0f), control (150.0f, 120.0f), tip (330.0f, 50.0f);
    juce::Path leaves;
    constexpr int leafletCount = 14;
    for (int i = 1; i <= leafletCount; ++i)
    {
        // t runs from 1/15 to 14/15 and never reaches 0 or 1, so no leaflet sits exactly on the
        // base or the tip.
        const float t = (float) i / (float) (leafletCount + 1);
        // The point on the quadratic curve at t, where this leaflet pair is attached.
        const auto p = base * ((1 - t) * (1 - t)) + control * (2 * (1 - t) * t) + tip * (t * t);
        // The curve's derivative at t; its angle lines the leaflets up with the stem's local
        // direction.
        const auto d = (control - base) * (2 * (1 - t)) + (tip - control) * (2 * t);
        const float angle = std::atan2 (d.y, d.x);
        // Leaflets shrink towards the tip: at t = 1/15 the size is about 58.7 px, at t = 14/15
        // about 15.7 px.
        const float size = 62.0f * (1.0f - 0.8f * t);
        for (int side : { -1, 1 })
        {
            juce::Path leaf;
            // The ellipse starts at the origin and is centred on the x axis, so the rotation below
            // pivots it about the end that touches the stem.
            leaf.addEllipse (0.0f, -size * 0.13f, size, size * 0.26f);
            // Each leaflet of the pair turns 0.95 rad to either side of the tangent before it is
            // moved to the attachment point.
            leaves.addPath (leaf, juce::AffineTransform::rotation (angle + (float) side * 0.95f).translated (p));
        }
    }
    stem.startNewSubPath (base);
    stem.quadraticTo (control, tip);
    juce::Path stroked;
    // The stem line becomes a 7 px filled outline, so the stem and the leaves can be painted with
    // one fillPath.
    juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, stem);
    stroked.addPath (leaves);
    return stroked;
}

juce::Image drawLogo()
{
    // A cleared ARGB image, so everything outside the rounded plate stays transparent.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The plate is inset 12 px on each side, which makes it 576 x 376.
    const juce::Rectangle<float> plate (12.0f, 12.0f, (float) width - 24.0f, (float) height - 24.0f);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (plate, 36.0f);
    g.setColour (Palette::accent);
    // The border sits 6 px inside the plate, with a radius 6 px smaller so it follows the plate's
    // corners.
    g.drawRoundedRectangle (plate.reduced (6.0f), 30.0f, 10.0f);

    const auto frond = makeFrond();
    g.setColour (Palette::accent.withAlpha (0.9f));
    g.fillPath (frond);

    g.setColour (Palette::cream);
    g.setFont (getDisplayFont (150.0f));
    g.drawText ("QFA", juce::Rectangle<int> (230, 70, 330, 170), juce::Justification::centred, false);

    g.setColour (Palette::accent);
    // A rule between the large letters above and the name below.
    g.fillRect (250, 248, 300, 6);

    g.setColour (Palette::cream);
    g.setFont (getBoldFont (54.0f));
    g.drawText ("QUILLFERN", juce::Rectangle<int> (230, 262, 340, 60), juce::Justification::centred, false);
    g.setFont (getBodyFont (40.0f));
    g.drawText ("AUDIO", juce::Rectangle<int> (230, 318, 340, 46), juce::Justification::centred, false);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_logo OUTPUT.png\n";
        return 2;
    }
    // JUCE's GUI support is set up before any image or typeface is created.
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The old file is deleted first because a FileOutputStream writes at the end of an existing
    // file.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (drawLogo(), stream))
    {
        std::cerr << "could not write " << out.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
