/*
 * Places one knob per synth parameter row, grouped into six sections laid out left to right. Each
 * section fills its columns top to bottom with as many knobs per column as the viewport height
 * allows. computeLayout depends only on the viewport size, and two callers use it: resized places
 * the knobs and sizes the scrolled content, and Content::paint draws the section captions at the
 * same x positions. The heading is fixed from the instrument name at construction, and CLOSE calls
 * onClose.
 */
#include "editor/SynthEditor.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <algorithm>

namespace
{
constexpr int numSections = 6;
// A 76 by 68 knob in an 82 by 74 grid leaves 6 pixels between knobs; top leaves room for the
// captions drawn from y 8 to 24.
constexpr int knobWidth = 76, knobHeight = 68, columnPitch = 82, rowPitch = 74, sectionGap = 18, top = 28;

int sectionOf (int row)
{
    // Out-of-range section numbers fall into the first or last section.
    return juce::jlimit (0, numSections - 1, (int) getSynthParamSpec (row).section);
}

int rowsPerColumn (int viewportHeight)
{
    // The 30 pixels leave room for a horizontal scroll bar; a height of 400 gives (400 - 30) / 74
    // = 4 knobs per column, and 104 or less gives 1.
    return viewportHeight > 104 ? std::max (1, (viewportHeight - 30) / rowPitch) : 1;
}
} // namespace

juce::Colour SynthEditor::getSectionColour (int section)
{
    // clang-format off
    static const juce::uint32 colours[numSections] = {
        0xffffd400, // TONAL
        0xfffff5cc, // NOISE
        0xffffaa00, // METAL
        0xff62ffb8, // BURST
        0xffff6ec7, // RESONATOR
        0xfff5f0e0, // OUTPUT
    };
    // clang-format on
    return juce::Colour (colours[juce::jlimit (0, numSections - 1, section)]);
}

SynthEditor::Layout SynthEditor::computeLayout (int viewportWidth, int viewportHeight, int scrollBarThickness)
{
    Layout layout;
    layout.knobs.resize ((size_t) numSynthParams);
    const int r = rowsPerColumn (viewportHeight);

    int x = 8, bottom = top;
    for (int section = 0; section < numSections; ++section)
    {
        // m counts the knobs already placed in this section: knob m goes to column m / r and row m
        // % r.
        int m = 0;
        for (int row = 0; row < numSynthParams; ++row)
        {
            if (sectionOf (row) != section)
                continue;
            const juce::Rectangle<int> b (x + (m / r) * columnPitch, top + (m % r) * rowPitch, knobWidth, knobHeight);
            layout.knobs[(size_t) row] = b;
            bottom = std::max (bottom, b.getBottom());
            ++m;
        }
        layout.sectionX[(size_t) section] = x;
        layout.sectionUsed[(size_t) section] = m > 0;
        if (m > 0)
            x += (m + r - 1) / r * columnPitch + sectionGap;
    }
    // The content is never narrower than the viewport's usable width, so it fills the viewport.
    layout.contentWidth = std::max (x, viewportWidth - scrollBarThickness);
    layout.contentHeight = bottom + 8;
    return layout;
}

juce::String SynthEditor::headingFor (const juce::String& instrumentName)
{
    const auto name = instrumentName.trim();
    // A name made only of spaces also gives the plain heading.
    return name.isEmpty() ? juce::String ("SYNTH EDITOR") : "SYNTH EDITOR - " + name.toUpperCase();
}

juce::Font SynthEditor::headingFont()
{
    return getBoldFont (14.0f);
}

juce::Rectangle<int> SynthEditor::getHeadingArea (int width)
{
    // From the left edge to the CLOSE button.
    return { 14, 6, juce::jlimit (0, 400, width - 74 - 8 - 14), 18 };
}

SynthEditor::SynthEditor (AtomicSynthPatch& p, const juce::String& instrumentName)
    : patch (&p), heading (headingFor (instrumentName))
{
    setTitle (heading);
    for (int row = 0; row < numSynthParams; ++row)
    {
        auto knob = std::make_unique<PatchKnob> (p, row, getSectionColour (sectionOf (row)));
        content.addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, true);
    addAndMakeVisible (viewport);

    closeButton.setTooltip ("Close the synth editor (your changes are kept).");
    closeButton.onClick = [this]
    {
        // The handler usually deletes this overlay: it runs from a copy, and nothing of the
        // overlay is touched afterwards.
        if (auto handler = onClose)
            handler();
    };
    addAndMakeVisible (closeButton);
}

SynthEditor::~SynthEditor() = default;

void SynthEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    // The viewport starts below the heading and the close button, with sizes clamped at zero for
    // tiny windows.
    viewport.setBounds (6, 34, std::max (w - 12, 0), std::max (h - 40, 0));
    closeButton.setBounds (w - 74, 8, 60, 20);

    const auto layout = computeLayout (viewport.getWidth(), viewport.getHeight(), viewport.getScrollBarThickness());
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (layout.knobs[i]);
    content.setSize (layout.contentWidth, layout.contentHeight);
    // The captions come from the layout, which can change without the content's size changing, so
    // the content is repainted explicitly.
    content.repaint();
}

void SynthEditor::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 6.0f, Palette::panel, 0.8f, 1.8f);
    g.setColour (Palette::accent);
    g.setFont (headingFont());
    g.drawText (heading, getHeadingArea (getWidth()), juce::Justification::centredLeft);
}

void SynthEditor::Content::paint (juce::Graphics& g)
{
    const auto& vp = editor->viewport;
    // The layout is recomputed from the same viewport values that resized used, so the captions
    // line up with the knobs.
    const auto layout = computeLayout (vp.getWidth(), vp.getHeight(), vp.getScrollBarThickness());
    g.setFont (getDisplayFont (10.5f));
    for (int section = 0; section < numSections; ++section)
    {
        if (! layout.sectionUsed[(size_t) section])
            continue;
        g.setColour (getSectionColour (section).withAlpha ((juce::uint8) 0xd9));
        g.drawText (getSynthSectionName (section), juce::Rectangle<int> (layout.sectionX[(size_t) section], 8, 200, 16),
                    juce::Justification::centredLeft);
    }
}
