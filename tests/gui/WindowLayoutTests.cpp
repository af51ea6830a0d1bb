// The window as a reader meets it: in every panel no control lies over another or over the
// panel's title, and every text fits its box at 100 % and 150 %; the drop overlay's text
// reads over any waveform; the dialogs' icon is drawn whole; the synth editor names its
// instrument.

#include "editor/DrawingHelpers.h"
#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/EditorAlertWindow.h"
#include "editor/EditorFonts.h"
#include "editor/InspectorPanel.h"
#include "editor/LoopPanel.h"
#include "editor/NoteMapPanel.h"
#include "editor/Palette.h"
#include "editor/SlotRack.h"
#include "editor/SlotRow.h"
#include "editor/SynthEditor.h"
#include "editor/WaveformView.h"
#include "LayoutTestSupport.h"
#include "PanelTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace panels;

namespace
{
constexpr float scales[] = { 1.0f, 1.5f };

// The slider's text box as the window's look makes it: the bold face at 12 in the look's colour.
void expectBoxInTheWindowsLook (juce::Slider& slider, const juce::String& what)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (box->getFont().getHeight(), 12.0f) << what;
            EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (255, 219, 42)) << what;
            return;
        }
    ADD_FAILURE() << what << " has no text box";
}

void expectReadable (juce::Component& panel, SkeuomorphicLookAndFeel& look, std::vector<layouttest::TextBox> painted = {})
{
    for (const auto& fault : layouttest::overlappingControls (panel))
        ADD_FAILURE() << fault;
    for (float scale : scales)
        for (const auto& fault : layouttest::textsNotFitting (panel, look, scale, painted))
            ADD_FAILURE() << fault;
}

// A panel drawn in the window's look while it lives.
struct InLook
{
    InLook (juce::Component& c, juce::LookAndFeel& look) : component (c) { component.setLookAndFeel (&look); }
    ~InLook() { component.setLookAndFeel (nullptr); }
    juce::Component& component;
};

class Layout : public ::testing::Test
{
protected:
    SkeuomorphicLookAndFeel look;
    DuvaKAudioProcessor processor;
};
} // namespace

TEST_F (Layout, LoopPanelTitleReadsAndItsControlsKeepApart)
{
    applyGrooveOf (processor, { Inst::Kick, Inst::Snare, Inst::HatC });
    LoopPanel panel (processor);
    InLook inLook (panel, look);
    panel.setBounds (0, 0, 1240, 190);
    panel.timerCallback();
    // The widest texts the refresh writes: a fast tempo over a long loop, the longest play text.
    panel.tempoLabel.setText ("300.0 BPM  /  64.0 beats", juce::dontSendNotification);
    panel.bpmSlider.setValue (299.9, juce::dontSendNotification);

    // The title's area, as drawPanelHeader draws it, and the band down to its rule.
    const juce::Rectangle<int> titleBand (0, 0, panel.getWidth(), panelHeaderHeight);
    for (const auto& fault : layouttest::controlsCovering (panel, titleBand))
        ADD_FAILURE() << fault;
    expectReadable (panel, look,
                    { { "title", "LOOP + WAVEFORM", getBoldFont (13.0f), { 12.0f, 5.0f, 1240.0f - 60.0f, 16.0f }, 1 } });

    for (const bool playing : { false, true })
    {
        processor.setPlaying (playing);
        panel.timerCallback();
        for (float scale : scales)
            for (const auto& fault : layouttest::textsNotFitting (panel, look, scale))
                ADD_FAILURE() << (playing ? "playing: " : "stopped: ") << fault;
    }
    processor.setPlaying (false);

    // The waveform keeps a usable height under the rows.
    EXPECT_GE (panel.waveform.getHeight(), 80);
    EXPECT_EQ (panel.waveform.getBottom(), panel.getHeight() - 6);
}

TEST_F (Layout, InspectorShowsTheWholeHit)
{
    applyGrooveOf (processor, { Inst::Kick, Inst::Snare, Inst::HatC });
    auto& h = processor.result.hits[1];
    h.velocity = 1.0f; // 127 / 127, the widest value
    h.inst = Inst::Kick;
    h.suggestion = Inst::Rim; // the longest instrument name in the suggestion line
    h.flagged = true;         // the longest status
    h.time = 99.999;
    h.confidence = 1.0f;

    InspectorPanel panel (processor);
    InLook inLook (panel, look);
    panel.setBounds (0, 0, 490, 170);
    panel.setSelectedHit (h.id);
    ASSERT_EQ (panel.velocitySlider.getTextFromValue (panel.velocitySlider.getValue()), "127 / 127");

    expectReadable (panel, look, { { "title", "INSPECTOR", getBoldFont (12.0f), { 14.0f, 6.0f, 200.0f, 16.0f }, 1 } });
    for (const auto& fault : layouttest::controlsCovering (panel, { 0, 0, 490, 20 }))
        ADD_FAILURE() << fault;
}

TEST_F (Layout, MixerRowShowsItsSampleInfo)
{
    SlotRack rack (processor);
    InLook inLook (rack, look);
    rack.setBounds (0, 0, 744, 170);
    rack.showAll.setToggleState (true, juce::sendNotificationSync);

    for (auto& row : rack.rows)
    {
        if (! row->isVisible())
            continue;
        for (const auto& info : { "1 sample", "12 samples, velocity-layered" })
        {
            SCOPED_TRACE (getInstInfo (row->inst).name + juce::String (": ") + info);
            row->infoLabel.setText (info, juce::dontSendNotification);
            expectReadable (*row, look);
        }
    }
}

TEST_F (Layout, NoteMapRowsRead)
{
    NoteMapPanel panel (processor);
    InLook inLook (panel, look);
    panel.setBounds (0, 0, 490, 170);
    for (int note : { 0, 127, 61 }) // the note names of the ends and a sharp
    {
        for (auto& row : panel.rows)
            row->noteSlider.setValue (note, juce::sendNotificationSync);
        expectReadable (panel.rowContainer, look);
    }
}

TEST_F (Layout, SynthEditorNamesItsInstrumentAndShowsEveryValue)
{
    // The longest name sets the heading's width; every knob's caption and value box at the ends
    // and the middle of its range.
    int longest = 0;
    for (int i = 1; i < numInstruments; ++i)
        if (juce::String (getInstInfo (i).name).length() > juce::String (getInstInfo (longest).name).length())
            longest = i;

    SynthEditor editor (processor.engine.slots[(size_t) longest].patch, getInstInfo (longest).name);
    InLook inLook (editor, look);
    editor.setBounds (0, 0, 1240, 476);
    expectReadable (editor, look,
                    { { "heading", editor.getHeading(), SynthEditor::headingFont(),
                        SynthEditor::getHeadingArea (editor.getWidth()).toFloat(), 1 } });
    for (auto& knob : editor.knobs)
        expectReadable (*knob, look);
}

TEST_F (Layout, WindowHeaderAndToolbarKeepApartAndRead)
{
    DuvaKAudioProcessorEditor editor (processor);
    // The views made their sliders before they joined the window: the boxes are the window's.
    expectBoxInTheWindowsLook (editor.masterKnob, "master");
    expectBoxInTheWindowsLook (editor.inspector.velocitySlider, "inspector velocity");
    expectBoxInTheWindowsLook (editor.loopPanel.bpmSlider, "loop bpm");
    expectBoxInTheWindowsLook (editor.slotRack.rows[0]->gainSlider, "row gain");

    // The panels are checked on their own; here the window's own controls.
    for (const auto& fault : layouttest::overlappingControls (editor))
        ADD_FAILURE() << fault;
    for (float scale : scales)
        for (const auto& fault : layouttest::textsNotFitting (editor, editor.lookAndFeel, scale))
            ADD_FAILURE() << fault;
}

TEST_F (Layout, EveryKitAndGrooveNameFitsItsBrowser)
{
    // The item combo boxes show one genre at a time: every factory name is measured in them.
    DuvaKAudioProcessorEditor editor (processor);
    auto check = [&] (juce::ComboBox& combo, const juce::StringArray& names)
    {
        std::vector<layouttest::TextBox> boxes;
        combo.clear (juce::dontSendNotification);
        for (int i = 0; i < names.size(); ++i)
            combo.addItem (names[i], i + 1);
        layouttest::collectTextBoxes (combo, editor.lookAndFeel, boxes);
        for (float scale : scales)
            for (const auto& t : boxes)
                EXPECT_TRUE (layouttest::fits (t, scale)) << t.what << " x" << scale;
    };
    juce::StringArray kits, grooves;
    for (const auto& k : processor.factoryKits)
        kits.add (k.name);
    for (const auto& g : processor.factoryGrooves)
        grooves.add (g.name);
    check (editor.kitCombo, kits);
    check (editor.grooveCombo, grooves);
}

//==============================================================================
TEST (SynthEditorHeading, NamesTheInstrumentWhosePatchItEdits)
{
    EXPECT_EQ (SynthEditor::headingFor ("Snare"), "SYNTH EDITOR - SNARE");
    EXPECT_EQ (SynthEditor::headingFor ("Rim / Sidestick"), "SYNTH EDITOR - RIM / SIDESTICK");
    EXPECT_EQ (SynthEditor::headingFor (" "), "SYNTH EDITOR");

    DuvaKAudioProcessor processor;
    DuvaKAudioProcessorEditor editor (processor);
    for (const int inst : { (int) Inst::Kick, (int) Inst::TomM, (int) Inst::Cowbell })
    {
        editor.openSynthEditor (inst);
        ASSERT_NE (editor.synthEditor, nullptr);
        EXPECT_EQ (editor.synthEditor->getHeading(), SynthEditor::headingFor (getInstInfo (inst).name));
        EXPECT_EQ (editor.synthEditor->getTitle(), editor.synthEditor->getHeading()); // what a screen reader says
        expectBoxInTheWindowsLook (editor.synthEditor->knobs.front()->slider, "synth knob");

        // The heading is painted: accent ink where the instrument's name runs, past "SYNTH EDITOR".
        auto& overlay = *editor.synthEditor;
        const auto image = guitest::paintComponent (overlay);
        const auto font = SynthEditor::headingFont();
        const auto area = SynthEditor::getHeadingArea (overlay.getWidth());
        const int nameStart = area.getX() + juce::roundToInt (font.getStringWidthFloat ("SYNTH EDITOR - "));
        const int nameEnd = area.getX() + juce::roundToInt (font.getStringWidthFloat (overlay.getHeading()));
        int accentPixels = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = nameStart; x < nameEnd; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                accentPixels += c.getRed() > 200 && c.getGreen() > 160 && c.getBlue() < 90 ? 1 : 0;
            }
        EXPECT_GT (accentPixels, 20) << overlay.getHeading();
    }
}

//==============================================================================
TEST (DropOverlay, TextSitsOnADarkPlateOverALoudWaveform)
{
    // A loop at full scale fills the waveform with accent-coloured ink behind the overlay text.
    DuvaKAudioProcessor processor;
    viewtest::setDocument (processor, 2.0, 120.0, { viewtest::makeHit (1, 0.5, Inst::Kick) });
    for (size_t i = 0; i < processor.result.analysisAudio.size(); ++i)
        processor.result.analysisAudio[i] = (i / 20) % 2 == 0 ? 0.98f : -0.98f;

    WaveformView view (processor);
    view.setBounds (0, 0, 600, 120);

    for (float scale : scales)
    {
        SCOPED_TRACE (scale);
        view.dropHover = false;
        const auto bare = guitest::paintComponent (view, scale);
        view.dropHover = true;
        const auto shown = guitest::paintComponent (view, scale);

        const auto plate = WaveformView::getDropLabelPlate (view.getLocalBounds());
        const auto font = WaveformView::dropLabelFont();
        const float textW = font.getStringWidthFloat (WaveformView::dropLabelText);
        ASSERT_LT (textW + 8.0f, plate.getWidth()); // the plate holds the text with room to spare

        // Without the overlay the text's place is full of bright waveform ink; with it the
        // plate's margin around the text is dark: glyph edges contrast with what lies under them.
        auto brightness = [] (juce::Colour c) { return c.getPerceivedBrightness(); };
        const auto textArea = plate.withSizeKeepingCentre (textW, font.getHeight());
        int brightUnder = 0, darkMargin = 0, marginPixels = 0, accentText = 0;
        for (int y = (int) (plate.getY() * scale) + 2; y < (int) (plate.getBottom() * scale) - 2; ++y)
            for (int x = (int) (plate.getX() * scale) + 2; x < (int) (plate.getRight() * scale) - 2; ++x)
            {
                const juce::Point<float> p ((float) x / scale, (float) y / scale);
                if (brightness (bare.getPixelAt (x, y)) > 0.5f)
                    ++brightUnder;
                if (textArea.expanded (2.0f).contains (p))
                {
                    const auto c = shown.getPixelAt (x, y);
                    accentText += c.getRed() > 180 && c.getGreen() > 140 && c.getBlue() < 80 ? 1 : 0;
                    continue;
                }
                ++marginPixels;
                darkMargin += brightness (shown.getPixelAt (x, y)) < 0.2f ? 1 : 0;
            }
        EXPECT_GT (brightUnder, 40); // the case the plate is for
        EXPECT_GT (accentText, 40);   // the text is there, in the accent
        ASSERT_GT (marginPixels, 0);
        EXPECT_GE ((double) darkMargin / marginPixels, 0.97);
    }
}

//==============================================================================
TEST (Dialogs, IconIsDrawnWholeInsideTheWindow)
{
    SkeuomorphicLookAndFeel look;
    juce::Component owner;
    owner.setSize (400, 300);
    for (const auto icon : { juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::WarningIcon,
                             juce::MessageBoxIconType::InfoIcon })
    {
        EditorAlertWindow window ("Delete Kit", "Delete the user kit \"My Kit\"?", icon, owner, look);
        window.addButton ("Delete", 1);
        window.addButton ("Cancel", 0);
        ASSERT_GT (window.getWidth(), 100);

        const auto iconArea = SkeuomorphicLookAndFeel::getAlertIconArea (window.getLocalBounds());
        EXPECT_TRUE (window.getLocalBounds().reduced (2).contains (iconArea)) << iconArea.toString();
        EXPECT_GE (iconArea.getWidth(), 40);
        EXPECT_LE (iconArea.getRight(), 80); // in the column left of the text

        // The icon's tinted ink lies in its area and touches none of the window's edges.
        const auto image = guitest::paintComponent (window);
        // The icons are tinted (teal or red) where the window's greys and creams are not; the
        // accent outline runs along the window's edges, which are left out.
        int inside = 0, outside = 0, atEdges = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 80; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getRed() - c.getBlue()) <= 30)
                    continue;
                if (x < 3 || y < 3 || y >= image.getHeight() - 3)
                    ++atEdges;
                else if (iconArea.expanded (1).contains (x, y))
                    ++inside;
                else
                    ++outside;
            }
        juce::ignoreUnused (atEdges);
        EXPECT_GT (inside, iconArea.getWidth() * iconArea.getHeight() / 4);
        EXPECT_EQ (outside, 0);
    }
}
