/*
 * Builds the plug-in window from its pieces, lays them out and paints the static face between
 * them. The constructor makes the browser rows and the toolbar, adds the five views and routes
 * their callbacks through wireViews to the handlers below. resized places everything on fixed 1280
 * x 860 coordinates. paint hands paintBackground to a cached picture whose key is the side-panel
 * choice. processorChanged compares a hash of the document to choose between a full repaint and a
 * waveform-only one. The synth overlay is opened over the lower half and deleted asynchronously
 * when its own button closes it.
 */
#include "editor/DuvaKAudioProcessorEditor.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/LogoImage.h"
#include "editor/Palette.h"
#include "editor/ProceduralTextures.h"
#include "editor/TimeWindow.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef DUVAK_DONATE_URL
 #error "DUVAK_DONATE_URL comes from the build (see editor/CMakeLists.txt)"
#endif

namespace
{
const juce::Colour hintOrange (255, 170, 0);

// Used for the MASTER and SIZE captions: the text is set without notification, so no label
// listener runs while the toolbar is being built.
void styleCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (getBoldFont (11.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::cream).withAlpha (0.85f));
}

// One 64-bit FNV-1a step over a whole 64-bit value: xor it in, then multiply by the FNV prime.
// Unsigned overflow wraps, which is defined behaviour.
std::uint64_t mix (std::uint64_t h, std::uint64_t v) noexcept
{
    return (h ^ v) * 1099511628211ull;
}

// Copies the double's bit pattern with memcpy rather than a pointer cast, which avoids an aliasing
// violation. Two doubles key alike only if their bits match, so 0.0 and -0.0 give different keys.
std::uint64_t bitsOf (double d) noexcept
{
    std::uint64_t b = 0;
    std::memcpy (&b, &d, sizeof b);
    return b;
}
} // namespace

// The listener is registered before any child exists and removed in the destructor. setSize comes
// last, so the first resized runs after buildExportControls has made the drag handles it
// positions.
DuvaKAudioProcessorEditor::DuvaKAudioProcessorEditor (DuvaKAudioProcessor& p)
    : processor (p), loopPanel (p), pianoRoll (p), slotRack (p), inspector (p), noteMap (p)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true); // the face covers every pixel, so the wrapper need not fill beneath it
    processor.addListener (this);

    buildKitRow();
    buildGrooveRow();
    buildToolbar();

    addAndMakeVisible (loopPanel);
    addAndMakeVisible (pianoRoll);
    addAndMakeVisible (slotRack);
    addAndMakeVisible (inspector);
    addAndMakeVisible (noteMap);
    wireViews();
    // The views set up their controls before they joined the window, so what a control takes
    // from the look when it is set up (a slider's text box, in the look's face and colours)
    // came from the default look: it is taken again from this one.
    sendLookAndFeelChange();

    backgroundImage = getSharedBackgroundTexture (baseWidth, baseHeight, 2.0f, 5151);
    nameplateImage = getSharedNameplateTexture ("DUVA-K", getMarkerFont (54.0f), juce::Colour (Palette::accent), 280, 88,
                                           2.0f, 91);

    // Records the document as it was when the window opened, so the first notification during a
    // running analysis repaints only the waveform.
    lastDocumentKey = documentKey (processor);
    setSize (baseWidth, baseHeight);
}

DuvaKAudioProcessorEditor::~DuvaKAudioProcessorEditor()
{
    processor.removeListener (this);
    // The look is a member that outlives this body. Detaching it here keeps this component from
    // holding a pointer to a look that is already destroyed.
    setLookAndFeel (nullptr);
}

void DuvaKAudioProcessorEditor::buildToolbar()
{
    styleCaption (masterLabel, "MASTER");
    addAndMakeVisible (masterLabel);

    masterKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Start 1.25 pi, end 2.75 pi: a 1.5 pi (270 degree) sweep, with the drag stopping at both
    // ends.
    masterKnob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f,
                                    true);
    masterKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
    masterKnob.setTooltip ("Master output gain.");
    addAndMakeVisible (masterKnob);
    // The attachment is made after the knob is configured, and from then on it keeps the knob and
    // the "masterGainDb" parameter in step.
    masterAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, "masterGainDb", masterKnob);

    buildExportControls();

    previewSourceCombo.addItem ("Resynth", 1);
    previewSourceCombo.addItem ("Original", 2);
    // A stored 1 selects Original, and any other value selects Resynth. No notification is sent,
    // so opening the window does not run previewSourceChanged and does not dismiss the hint.
    previewSourceCombo.setSelectedItemIndex (processor.previewOriginal.load() == 1 ? 1 : 0, juce::dontSendNotification);
    previewSourceCombo.setTooltip (
        "Resynth: play back the classified hits through each slot's Sample/Synth/Hybrid sound - what your export will "
        "actually sound like. Original: play back the loaded loop exactly as-is, for comparison. A freshly loaded "
        "groove preset has no original audio, so Original does nothing for it.");
    previewSourceCombo.onChange = [this] { previewSourceChanged(); };
    addAndMakeVisible (previewSourceCombo);

    hintLabel.setText (juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x84 hear the extracted MIDI")),
                       juce::dontSendNotification);
    hintLabel.setFont (getDisplayFont (10.5f));
    hintLabel.setColour (juce::Label::textColourId, hintOrange);
    hintLabel.setInterceptsMouseClicks (false, false);
    // Added hidden and deaf to clicks, so it never blocks the controls beside it; timerCallback
    // alone decides when it shows.
    addChildComponent (hintLabel);

    panelCombo.addItem ("Inspector", 1);
    panelCombo.addItem ("Note Map", 2);
    // Index 0 shows the inspector first. resized and paint both read this index to choose the side
    // panel and its title.
    panelCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    panelCombo.setTooltip ("Switch the right-hand panel between the hit Inspector and the MIDI Note Map.");
    panelCombo.onChange = [this] { panelChanged(); };
    addAndMakeVisible (panelCombo);

    styleCaption (sizeLabel, "SIZE");
    addAndMakeVisible (sizeLabel);

    fillUiScaleCombo (sizeCombo);
    sizeCombo.setTooltip ("Resize the whole plugin window (you can also drag the window's edge).");
    sizeCombo.onChange = [this] { sizeChanged(); };
    addAndMakeVisible (sizeCombo);

    donateButton.setButtonText ("Donate");
    donateButton.setTooltip ("DUVA-K is free. If you enjoy it, buy Quillfern Audio a coffee!");
    donateButton.onClick = [this] { donateClicked(); };
    addAndMakeVisible (donateButton);
}

// Both time views route selection through the editor, so a hit picked in either one also selects
// it in the inspector and in the other view. Empty clicks add a hit, and right-clicks delete one,
// through the processor.
void DuvaKAudioProcessorEditor::wireViews()
{
    auto& waveform = loopPanel.waveform;
    waveform.onHitSelected = [this] (int id) { waveformHitSelected (id); };
    waveform.onEmptyClick = [this] (double t) { waveformEmptyClicked (t); };
    waveform.onHitRightClick = [this] (int id) { waveformHitRightClicked (id); };
    pianoRoll.onHitSelected = [this] (int id) { pianoRollHitSelected (id); };
    pianoRoll.onEmptyClick = [this] (double t, int lane) { pianoRollEmptyClicked (t, lane); };
    pianoRoll.onHitRightClick = [this] (int id) { pianoRollHitRightClicked (id); };
    slotRack.onOpenSynth = [this] (int inst) { slotRackOpenSynth (inst); };
    inspector.onOpenSynth = [this] (int inst) { inspectorPatchFitted (inst); };
}

//==============================================================================
void DuvaKAudioProcessorEditor::resized()
{
    // All coordinates are in the 1280 x 860 base space; the wrapper scales the whole component for
    // other zooms.
    headerArea = { 20, 16, 1240, 88 };
    nameplateArea = { 20, 12, 280, 88 };

    // clang-format off
    const int kitY = headerArea.getY() + 6, grooveY = headerArea.getY() + 38, rowH = 26;
    kitLabel.setBounds (320, kitY, 40, rowH);
    kitGenreCombo.setBounds (360, kitY, 130, rowH);
    kitCombo.setBounds (496, kitY, 220, rowH);
    kitPrevButton.setBounds (722, kitY, 28, rowH);
    kitNextButton.setBounds (753, kitY, 28, rowH);
    kitSaveButton.setBounds (791, kitY, 70, rowH);
    kitDeleteButton.setBounds (867, kitY, 70, rowH);
    grooveLabel.setBounds (320, grooveY, 58, rowH);
    grooveGenreCombo.setBounds (378, grooveY, 130, rowH);
    grooveCombo.setBounds (514, grooveY, 220, rowH);
    groovePrevButton.setBounds (740, grooveY, 28, rowH);
    grooveNextButton.setBounds (771, grooveY, 28, rowH);
    grooveSaveButton.setBounds (809, grooveY, 70, rowH);
    grooveDeleteButton.setBounds (885, grooveY, 70, rowH);

    const int toolY = headerArea.getBottom() + 6, toolH = 40;
    masterLabel.setBounds (20, toolY, 56, toolH);
    masterKnob.setBounds (76, toolY, 46, toolH);
    exportMidiButton.setBounds (138, toolY, 110, toolH);
    if (dragMidiHandle != nullptr) dragMidiHandle->setBounds (254, toolY, 90, toolH);
    exportAudioButton.setBounds (354, toolY, 116, toolH);
    if (dragAudioHandle != nullptr) dragAudioHandle->setBounds (476, toolY, 96, toolH);
    includeUncertainToggle.setBounds (582, toolY, 110, toolH);
    previewSourceCombo.setBounds (702, toolY, 116, toolH);
    // The panel selector takes room from the hint's row so that "Inspector" and "Note Map"
    // can be read: the hint keeps enough width for its text.
    hintLabel.setBounds (824, toolY, 146, toolH);
    panelCombo.setBounds (972, toolY, 86, toolH);
    sizeLabel.setBounds (1062, toolY, 44, toolH);
    sizeCombo.setBounds (1110, toolY, 74, toolH);
    donateButton.setBounds (1190, toolY, 70, toolH);
    // clang-format on

    const int b = headerArea.getBottom();
    // With the header bottom b = 104: available = 672, loopH = 190, rest = 482, gap1 = 6, pianoH =
    // 300, rest2 = 176, gap2 = 6. The loop panel therefore spans 158 to 348, the piano roll 354 to
    // 654 and the rack 660 to 830, just above the footer at 836.
    const int available = 776 - b;
    const int loopH = std::min (available, 190);
    int rest = available - loopH;
    const int gap1 = std::min (rest, 6);
    const int pianoH = std::min (rest - gap1, 300);
    const int rest2 = rest - gap1 - pianoH;
    const int gap2 = std::min (rest2, 6);

    loopArea = { 20, b + 54, 1240, loopH };
    pianoArea = { 20, loopArea.getBottom() + gap1, 1240, pianoH };
    rackArea = { 20, pianoArea.getBottom() + gap2, 744, rest2 - gap2 };
    // The side area starts at 770, which is the rack's right edge (20 + 744) plus a 6 px gap.
    sideArea = { 770, rackArea.getY(), 490, rackArea.getHeight() };
    footerArea = { 20, 836, 1240, 16 };

    loopPanel.setBounds (loopArea);
    pianoRoll.setBounds (pianoArea);
    slotRack.setBounds (rackArea);
    inspector.setBounds (sideArea);
    // The inspector and the note map share one rectangle; only the visibility below decides which
    // one the user sees.
    noteMap.setBounds (sideArea);
    const bool showNoteMap = panelCombo.getSelectedItemIndex() == 1;
    noteMap.setVisible (showNoteMap);
    inspector.setVisible (! showNoteMap);

    if (synthEditor != nullptr)
        synthEditor->setBounds (pianoArea.getX(), pianoArea.getY(), rackArea.getWidth() + sideArea.getWidth() + 6,
                                rackArea.getHeight() + pianoArea.getHeight() + 6);
}

//==============================================================================
void DuvaKAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Everything here is static but the side panel's title: drawn once per pixel scale.
    background.draw (g, getLocalBounds(), (std::uint64_t) panelCombo.getSelectedItemIndex() + 1,
                     [this] (juce::Graphics& ig) { paintBackground (ig); });
}

// Layer order matters. The base fill, outer panel, nameplate, logo, hazard band, the four panels
// with their headers and the footer come first. The shared texture image is drawn over all of
// them, and only the screws lie on top of the texture.
void DuvaKAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const float w = (float) baseWidth, h = (float) baseHeight;
    const juce::Colour cream (Palette::cream), accent (Palette::accent);

    g.fillAll (juce::Colour (Palette::nearBlack));
    drawPanel (g, { 10.0f, 10.0f, w - 20.0f, h - 20.0f }, 8.0f, juce::Colour (Palette::panel), 0.5f, 1.6f);

    if (nameplateImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (nameplateImage, nameplateArea.toFloat());
    }

    g.setColour (cream.withAlpha ((juce::uint8) 128));
    g.setFont (getDisplayFont (10.0f));
    g.drawText ("PERCUSSION ANALYZER & RESYNTH",
                juce::Rectangle<int> (nameplateArea.getX() + 12, nameplateArea.getBottom() - 8, 240, 12),
                juce::Justification::centredLeft, true);

    const auto logo = getLogoImage();
    if (logo.isValid())
    {
        // The height is kept at least 1 so the division cannot fail. For a 2:1 logo, lh = 82 gives
        // lw = 164, which is over the 150 limit, so the size becomes 150 x 75. It is placed 6 px
        // from the header's right edge and centred on y = 60.
        const float aspect = (float) logo.getWidth() / (float) std::max (logo.getHeight(), 1);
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

    paintHazardBand (g);

    for (const auto& area : { loopArea, pianoArea, rackArea, sideArea })
        drawPanel (g, area.toFloat(), 6.0f, juce::Colour (Palette::darkGrey), 0.7f, 1.7f);
    // Only the rack and the side panel get their headers here.
    drawPanelHeader (g, rackArea, "SOUND SOURCES", "DK-03");
    drawPanelHeader (g, sideArea, panelCombo.getSelectedItemIndex() == 1 ? "NOTE MAP" : "HIT INSPECTOR", "DK-04");

    paintFooter (g);

    if (backgroundImage.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (backgroundImage, { 0.0f, 0.0f, w, h });
    }

    // Each panel gets four screws inset 8 px, with consecutive indices, so every screw's slot
    // angle differs from its neighbours. The outer frame uses 99 to 102, with screws at (21, 21)
    // and so on.
    auto screws = [&g] (juce::Rectangle<int> r, int index) {
        const auto f = r.toFloat();
        drawScrew (g, { f.getX() + 8.0f, f.getY() + 8.0f }, 3.2f, index);
        drawScrew (g, { f.getRight() - 8.0f, f.getY() + 8.0f }, 3.2f, index + 1);
        drawScrew (g, { f.getX() + 8.0f, f.getBottom() - 8.0f }, 3.2f, index + 2);
        drawScrew (g, { f.getRight() - 8.0f, f.getBottom() - 8.0f }, 3.2f, index + 3);
    };
    screws (loopArea, 1);
    screws (pianoArea, 5);
    screws (rackArea, 9);
    screws (sideArea, 13);
    screws ({ 13, 13, baseWidth - 26, baseHeight - 26 }, 99);
}

void DuvaKAudioProcessorEditor::paintHazardBand (juce::Graphics& g)
{
    // y0 = 102, so the 6 px band spans 102 to 108 and straddles the header's bottom edge.
    const float y0 = (float) headerArea.getBottom() - 2.0f;
    const juce::Rectangle<float> band (20.0f, y0, 1240.0f, 6.0f);
    // The rounded clip must not outlive this function, or every panel that paintBackground draws
    // afterwards would be clipped to the band.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (band, 2.0f);
    g.reduceClipRegion (clip);
    g.setColour (juce::Colour (9, 9, 9).withAlpha (0.85f));
    g.fillRect (band);
    g.setColour (juce::Colour (Palette::accent).withAlpha ((juce::uint8) 199));
    juce::Path stripes;
    // Each stripe is a parallelogram 9 px wide, leaning 6 px to the right at the top, repeated
    // every 18 px. The run from 14 to 1266 overshoots the band (20 to 1260) so that both ends are
    // filled, and the clip trims the excess.
    for (float x = 14.0f; x < 1266.0f; x += 18.0f)
    {
        stripes.startNewSubPath (x, y0 + 6.0f);
        stripes.lineTo (x + 9.0f, y0 + 6.0f);
        stripes.lineTo (x + 15.0f, y0);
        stripes.lineTo (x + 6.0f, y0);
        stripes.closeSubPath();
    }
    g.fillPath (stripes);
    // A white-to-black wash over the stripes lights the band's top edge and shades its bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 46), 0.0f, y0,
                                             juce::Colours::black.withAlpha ((juce::uint8) 89), 0.0f, y0 + 6.0f,
                                             false));
    g.fillRect (band);
}

void DuvaKAudioProcessorEditor::paintFooter (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::cream).withAlpha ((juce::uint8) 82));
    g.setFont (getDisplayFont (10.0f));
    g.drawText ("QFA-DK1   //   DUVA-K   //   ANALYZE, MAP, RESYNTHESIZE   //   HANDLE WITH SWING",
                juce::Rectangle<int> (footerArea.getX() + 4, footerArea.getY(), 760, footerArea.getHeight()),
                juce::Justification::centredLeft, true);

    // The rotation is confined to this scope; paintBackground still draws the texture and screws
    // after this returns.
    juce::Graphics::ScopedSaveState state (g);
    // The pivot is (1170, 844), 90 px in from the footer's right edge and at its vertical centre,
    // and the tilt is -0.03 radians.
    const float cx = (float) footerArea.getRight() - 90.0f;
    const float cy = (float) footerArea.getY() + (float) footerArea.getHeight() / 2.0f;
    g.addTransform (juce::AffineTransform::rotation (-0.03f, cx, cy));
    g.setFont (getMarkerFont (18.0f));
    g.setColour (juce::Colour (Palette::accent).withAlpha ((juce::uint8) 140));
    g.drawText ("Quillfern Audio",
                juce::Rectangle<int> (footerArea.getRight() - 200, footerArea.getY() - 4, 196, 20),
                juce::Justification::centredRight, false);
}

//==============================================================================
int DuvaKAudioProcessorEditor::getSavedZoomPercent()
{
    return processor.uiScalePercent.load();
}

// Returned when no zoom has been stored.
int DuvaKAudioProcessorEditor::getDefaultZoomPercent()
{
    return 80;
}

void DuvaKAudioProcessorEditor::zoomChanged (int percent, bool store)
{
    const auto& options = getUiScaleOptions();
    const auto found = std::find (options.begin(), options.end(), percent);
    // A listed percent selects the item whose id is its index plus 1. Any other value shows as
    // typed text, for example "137%". Neither path notifies, so sizeChanged does not run again.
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
    // Index -1 (typed text or no selection), an index past the list or a value below 1 changes
    // nothing.
    if (index < 0 || index >= (int) options.size() || options[(size_t) index] < 1)
        return;
    // Found by walking up the parents; outside a ZoomableEditor the choice has no effect.
    if (auto* wrapper = findParentComponentOfClass<ZoomableEditor>())
        wrapper->setZoomPercent (options[(size_t) index]);
}

//==============================================================================
void DuvaKAudioProcessorEditor::previewSourceChanged()
{
    const int i = previewSourceCombo.getSelectedItemIndex();
    // Index 0 stores 0, and any other index stores 1.
    processor.previewOriginal.store (i != 0 ? 1 : 0);
    if (i == 0)
        hintDismissed = true;
}

void DuvaKAudioProcessorEditor::panelChanged()
{
    // resized swaps the visibility of the two side views. The repaint redraws the side area, where
    // the cached face now has a new key and title.
    resized();
    repaint (sideArea);
}

void DuvaKAudioProcessorEditor::donateClicked()
{
    juce::URL (DUVAK_DONATE_URL).launchInDefaultBrowser();
}

void DuvaKAudioProcessorEditor::timerCallback()
{
    // The hint shows only while it has not been dismissed, Original is selected and the analysis
    // has hits.
    if (! hintDismissed && previewSourceCombo.getSelectedItemIndex() != 0 && ! processor.result.hits.empty())
    {
        hintLabel.setVisible (true);
        const double t = juce::Time::getMillisecondCounterHiRes();
        // The opacity runs from 0.55 to 1.0. |sin| repeats every 900 * pi, about 2827 ms. fmod
        // keeps the sine's argument small as the counter grows.
        const double a = 0.55 + 0.45 * std::abs (std::sin (std::fmod (t / 900.0, juce::MathConstants<double>::twoPi)));
        // setAlpha repaints on every call; the label only needs it when the visible byte moves.
        if (juce::roundToInt (hintLabel.getAlpha() * 255.0f) != juce::roundToInt (a * 255.0))
            hintLabel.setAlpha ((float) a);
    }
    else
    {
        hintLabel.setVisible (false);
    }
}

std::uint64_t DuvaKAudioProcessorEditor::documentKey (const DuvaKAudioProcessor& p)
{
    const auto& r = p.result;
    // The audio's size and buffer address both enter the key, so a new buffer changes it even at
    // the same length. Samples rewritten in place at the same address would not change it.
    std::uint64_t h = TimeWindow::hashHits (r.hits);
    h = mix (h, bitsOf (r.bpm));
    h = mix (h, bitsOf (r.durationSec));
    h = mix (h, bitsOf (r.loopBeats));
    h = mix (h, (std::uint64_t) r.analysisAudio.size());
    h = mix (h, (std::uint64_t) reinterpret_cast<std::uintptr_t> (r.analysisAudio.data()));
    h = mix (h, (std::uint64_t) r.summary.hashCode64());
    for (int i = 0; i < numInstruments; ++i)
        h = mix (h, (std::uint64_t) p.lanes[i]);
    return h;
}

void DuvaKAudioProcessorEditor::processorChanged()
{
    const auto key = documentKey (processor);
    // Outside an analysis every notification repaints the whole window, even when the key has not
    // changed.
    if (processor.analysing.load() && key == lastDocumentKey)
    {
        // The processor's tick while a run is going: only the analysing overlay moves (the
        // progress bar animates itself), so the 2560 x 1720 texture is not redrawn 30 times a second.
        loopPanel.waveform.repaint();
        return;
    }
    lastDocumentKey = key;
    repaint();
}

//==============================================================================
void DuvaKAudioProcessorEditor::waveformHitSelected (int hitId)
{
    // A selection from the waveform updates the inspector and the piano roll, but not the waveform
    // itself.
    inspector.selectedHitId = hitId;
    inspector.refresh();
    pianoRoll.selectedHitId = hitId;
    pianoRoll.repaint();
}

void DuvaKAudioProcessorEditor::waveformEmptyClicked (double seconds)
{
    // An empty click on the waveform adds a hit at that time as Inst::Other. The lane-aware
    // version is in pianoRollEmptyClicked.
    processor.addHit (seconds, Inst::Other, 0.8f);
}

void DuvaKAudioProcessorEditor::waveformHitRightClicked (int hitId)
{
    processor.deleteHit (hitId);
}

void DuvaKAudioProcessorEditor::pianoRollHitSelected (int hitId)
{
    inspector.selectedHitId = hitId;
    inspector.refresh();
    loopPanel.waveform.selectedHitId = hitId;
    loopPanel.waveform.repaint();
}

void DuvaKAudioProcessorEditor::pianoRollEmptyClicked (double seconds, int lane)
{
    // The lane goes through clampInst before it is used as an instrument.
    processor.addHit (seconds, clampInst (lane), 0.8f);
}

void DuvaKAudioProcessorEditor::pianoRollHitRightClicked (int hitId)
{
    processor.deleteHit (hitId);
}

void DuvaKAudioProcessorEditor::slotRackOpenSynth (int instrument)
{
    openSynthEditor (instrument);
}

void DuvaKAudioProcessorEditor::inspectorPatchFitted (int instrument)
{
    openSynthEditor (instrument);
}

void DuvaKAudioProcessorEditor::openSynthEditor (int instrument)
{
    // Any index outside 0 to numInstruments - 1 is ignored before the slots are indexed.
    if (instrument < 0 || instrument >= numInstruments)
        return;
    synthEditorInst = instrument;
    auto overlay = std::make_unique<SynthEditor> (processor.engine.slots[(size_t) instrument].patch,
                                                  getInstInfo (instrument).name);
    // Replacing the pointer destroys any previous overlay, which takes it out of this component.
    // Adding the new one afterwards places it above the views.
    synthEditor = std::move (overlay);
    synthEditor->onClose = [this] { synthEditorCloseRequested(); };
    addAndMakeVisible (*synthEditor);
    synthEditor->sendLookAndFeelChange(); // its knobs' text boxes were made before it joined the window
    // resized gives the overlay its bounds; the overlay has none until then.
    resized();
}

void DuvaKAudioProcessorEditor::synthEditorCloseRequested()
{
    if (synthEditor == nullptr)
        return;
    // The request comes from the overlay's own CLOSE button: deleting it here would return
    // into a destroyed button. It disappears now and is deleted once the click has unwound;
    // an overlay opened meanwhile is left alone.
    synthEditor->setVisible (false);
    // The SafePointer lets the deferred call do nothing if the window is gone. closing is only
    // compared, never dereferenced.
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    const auto* closing = synthEditor.get();
    juce::MessageManager::callAsync ([safe, closing] {
        if (auto* editor = safe.getComponent())
            if (editor->synthEditor.get() == closing)
                editor->synthEditor.reset();
    });
}
