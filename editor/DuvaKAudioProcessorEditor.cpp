#include "editor/DuvaKAudioProcessorEditor.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/LogoImage.h"
#include "editor/Palette.h"
#include "editor/ProceduralTextures.h"

namespace
{
void drawCornerScrews (juce::Graphics& g, juce::Rectangle<float> r, int firstIndex)
{
    constexpr float radius = 3.2f, inset = 8.0f;
    drawScrew (g, { r.getX() + inset, r.getY() + inset }, radius, firstIndex);
    drawScrew (g, { r.getRight() - inset, r.getY() + inset }, radius, firstIndex + 1);
    drawScrew (g, { r.getX() + inset, r.getBottom() - inset }, radius, firstIndex + 2);
    drawScrew (g, { r.getRight() - inset, r.getBottom() - inset }, radius, firstIndex + 3);
}
} // namespace

DuvaKAudioProcessorEditor::DuvaKAudioProcessorEditor (DuvaKAudioProcessor& p) : processor (p)
{
    setLookAndFeel (&lookAndFeel);

    sizeLabel.setText ("SIZE", juce::dontSendNotification);
    sizeLabel.setFont (getBoldFont (11.0f));
    sizeLabel.setColour (juce::Label::textColourId, Palette::cream.withAlpha (0.85f));
    addAndMakeVisible (sizeLabel);

    fillUiScaleCombo (sizeCombo);
    sizeCombo.setTooltip ("Resize the whole plugin window (you can also drag the window's edge).");
    sizeCombo.onChange = [this] { sizeChanged(); };
    addAndMakeVisible (sizeCombo);

    backgroundImage = getSharedBackgroundTexture (baseWidth, baseHeight, 2.0f, 5151);
    nameplateImage = getSharedNameplateTexture ("DUVA-K", getMarkerFont (54.0f), Palette::accent, 280, 88, 2.0f, 91);

    setSize (baseWidth, baseHeight);
}

DuvaKAudioProcessorEditor::~DuvaKAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void DuvaKAudioProcessorEditor::resized()
{
    headerArea = { 20, 16, 1240, 88 };
    nameplateArea = { 20, 12, 280, 88 };
    footerArea = { 20, 836, 1240, 16 };

    sizeLabel.setBounds (1062, 110, 44, 40);
    sizeCombo.setBounds (1110, 110, 74, 40);

    const int b = headerArea.getBottom();
    const int available = 776 - b;
    const int loopHeight = juce::jmin (available, 190);
    int rest = available - loopHeight;
    loopArea = { 20, b + 54, 1240, loopHeight };
    const int gap1 = juce::jmin (rest, 6);
    const int pianoHeight = juce::jmin (rest - gap1, 300);
    pianoArea = { 20, loopArea.getBottom() + gap1, 1240, pianoHeight };
    rest = rest - gap1 - pianoHeight;
    const int gap2 = juce::jmin (rest, 6);
    rackArea = { 20, pianoArea.getBottom() + gap2, 744, rest - gap2 };
    sideArea = { 770, rackArea.getY(), 490, rackArea.getHeight() };
}

void DuvaKAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.fillAll (Palette::nearBlack);
    drawPanel (g, { 10.0f, 10.0f, w - 20.0f, h - 20.0f }, 8.0f, Palette::panel, 0.5f, 1.6f);

    if (nameplateImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (nameplateImage, nameplateArea.toFloat());
    }

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 128));
    g.setFont (getDisplayFont (10.0f));
    g.drawText ("PERCUSSION ANALYZER & RESYNTH",
                juce::Rectangle<int> (nameplateArea.getX() + 12, nameplateArea.getBottom() - 8, 240, 12),
                juce::Justification::centredLeft, true);

    const auto logo = getLogoImage();
    if (logo.isValid())
    {
        const float aspect = (float) logo.getWidth() / (float) juce::jmax (logo.getHeight(), 1);
        float lh = (float) headerArea.getHeight() - 6.0f;
        float lw = lh * aspect;
        if (lw > 150.0f)
        {
            lw = 150.0f;
            lh = 150.0f / aspect;
        }
        g.setOpacity (1.0f);
        g.drawImage (logo, { (float) headerArea.getRight() - lw - 6.0f,
                             (float) (headerArea.getY() + headerArea.getHeight() / 2) - lh / 2.0f, lw, lh });
    }

    {
        const float y0 = (float) headerArea.getBottom() - 2.0f;
        const juce::Rectangle<float> band (20.0f, y0, 1240.0f, 6.0f);
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (band, 2.0f);
        g.reduceClipRegion (clip);
        g.setColour (juce::Colour::fromRGB (9, 9, 9).withAlpha (0.85f));
        g.fillRect (band);
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 199));
        for (float x = 14.0f; x < 1266.0f; x += 18.0f)
        {
            juce::Path stripe;
            stripe.addQuadrilateral (x, y0 + 6.0f, x + 9.0f, y0 + 6.0f, x + 15.0f, y0, x + 6.0f, y0);
            g.fillPath (stripe);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 46), 0.0f, y0,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 89), 0.0f, y0 + 6.0f,
                                                 false));
        g.fillRect (band);
    }

    for (const auto& area : { loopArea, pianoArea, rackArea, sideArea })
        drawPanel (g, area.toFloat(), 6.0f, Palette::darkGrey, 0.7f, 1.7f);
    drawPanelHeader (g, rackArea, "SOUND SOURCES", "DK-03");
    drawPanelHeader (g, sideArea, "HIT INSPECTOR", "DK-04");

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 82));
    g.setFont (getDisplayFont (10.0f));
    g.drawText ("QFA-DK1   //   DUVA-K   //   ANALYZE, MAP, RESYNTHESIZE   //   HANDLE WITH SWING",
                juce::Rectangle<int> (footerArea.getX() + 4, footerArea.getY(), 760, footerArea.getHeight()),
                juce::Justification::centredLeft, true);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-0.03f, (float) footerArea.getRight() - 90.0f,
                                                         (float) footerArea.getY() + (float) footerArea.getHeight() / 2.0f));
        g.setFont (getMarkerFont (18.0f));
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 140));
        g.drawText ("Quillfern Audio", juce::Rectangle<int> (footerArea.getRight() - 200, footerArea.getY() - 4, 196, 20),
                    juce::Justification::centredRight, true);
    }

    if (backgroundImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (backgroundImage, { 0.0f, 0.0f, w, h });
    }

    drawCornerScrews (g, loopArea.toFloat(), 1);
    drawCornerScrews (g, pianoArea.toFloat(), 5);
    drawCornerScrews (g, rackArea.toFloat(), 9);
    drawCornerScrews (g, sideArea.toFloat(), 13);
    drawCornerScrews (g, { 13.0f, 13.0f, w - 26.0f, h - 26.0f }, 99);
}

//==============================================================================
int DuvaKAudioProcessorEditor::getSavedZoomPercent()
{
    return processor.uiScalePercent.load();
}

void DuvaKAudioProcessorEditor::zoomChanged (int percent, bool store)
{
    const auto& options = getUiScaleOptions();
    const auto found = std::find (options.begin(), options.end(), percent);
    if (found != options.end())
        sizeCombo.setSelectedId ((int) (found - options.begin()) + 1, juce::dontSendNotification);
    else
        sizeCombo.setText (juce::String (percent) + "%", juce::dontSendNotification);

    // The zoom lives in an atomic on the processor, not in the parameter tree: a host may save
    // the state on another thread while this runs.
    if (store)
        processor.uiScalePercent.store (percent);
}

void DuvaKAudioProcessorEditor::sizeChanged()
{
    const int index = sizeCombo.getSelectedItemIndex();
    const auto& options = getUiScaleOptions();
    if (index < 0 || index >= (int) options.size() || options[(size_t) index] < 1)
        return;
    if (auto* wrapper = findParentComponentOfClass<ZoomableEditor>())
        wrapper->setZoomPercent (options[(size_t) index]);
}
