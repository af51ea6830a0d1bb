// The synth editor overlay: every knob edits its own patch value and reads back its own text,
// typed values keep their units, the layout follows the viewport, and CLOSE may delete it.

#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/SynthEditor.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace panels;

namespace
{
// A value inside the row's range, away from its default and its ends.
float probeValue (const SynthParamSpec& param)
{
    const float v = param.minValue + 0.3f * (param.maxValue - param.minValue);
    return param.isInteger ? std::round (v) : v;
}

// What the slider's text box shows.
juce::String textBoxOf (const juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return "(no text box)";
}

class Overlay : public ::testing::Test
{
protected:
    void SetUp() override { editor->setBounds (0, 0, 1240, 476); }

    PatchKnob& knob (int row) { return *editor->knobs[(size_t) row]; }

    AtomicSynthPatch patch;
    std::unique_ptr<SynthEditor> editor = std::make_unique<SynthEditor> (patch);
};
} // namespace

TEST_F (Overlay, EveryKnobEditsItsOwnPatchValue)
{
    ASSERT_EQ (editor->knobs.size(), (size_t) numSynthParams);
    for (int row = 0; row < numSynthParams; ++row)
    {
        const auto& param = getSynthParamSpec (row);
        SCOPED_TRACE (param.id);
        auto& k = knob (row);
        EXPECT_EQ (k.caption.getText(), param.label);
        EXPECT_EQ (k.slider.getTooltip(), juce::String (getSynthSectionName ((int) param.section)) + ": " + param.label);
        EXPECT_EQ (k.slider.getMinimum(), param.minValue);
        EXPECT_EQ (k.slider.getMaximum(), param.maxValue);
        EXPECT_FLOAT_EQ ((float) k.slider.getDoubleClickReturnValue(), param.defaultValue);
        // The box shows the row's text from the start, also for a value at the range's start.
        EXPECT_EQ (k.slider.getTextFromValue (k.slider.getValue()), formatSynthParamValue (row, patch.get (row)));
        EXPECT_EQ (textBoxOf (k.slider), formatSynthParamValue (row, patch.get (row)));

        const SynthPatch before = patch.load();
        const float v = probeValue (param);
        k.slider.setValue (v, juce::sendNotificationSync);
        SynthPatch expected = before;
        expected[row] = (float) k.slider.getValue();
        EXPECT_EQ (patch.load(), expected); // this value and no other
        EXPECT_NEAR (patch.get (row), v, 1e-3f * (param.maxValue - param.minValue));

        // The text box shows the row's own text, and typing that text back keeps the value
        // (to the text's precision).
        const auto text = k.slider.getTextFromValue (k.slider.getValue());
        EXPECT_EQ (text, formatSynthParamValue (row, patch.get (row)));
        const double back = k.slider.getValueFromText (text);
        EXPECT_NEAR (back, patch.get (row), 0.006 * std::max (1.0f, std::abs (patch.get (row)))) << text;
    }
}

TEST_F (Overlay, TypedTextKeepsItsUnit)
{
    auto rowWithUnit = [] (const char* unit, bool logSkew)
    {
        for (int row = 0; row < numSynthParams; ++row)
            if (juce::String (getSynthParamSpec (row).unit) == unit && getSynthParamSpec (row).logSkew == logSkew
                && getSynthParamSpec (row).maxValue >= 2000.0f)
                return row;
        return -1;
    };
    const int hzRow = rowWithUnit ("Hz", true), msRow = rowWithUnit ("ms", true);
    ASSERT_GE (hzRow, 0);
    ASSERT_GE (msRow, 0);

    struct Case { int row; const char* text; double value; };
    const Case cases[] = {
        { hzRow, "3.00k", 3000.0 }, { hzRow, "1.5k", 1500.0 }, { hzRow, " 2k Hz", 2000.0 },
        { hzRow, "250", 250.0 }, { hzRow, "250Hz", 250.0 }, { hzRow, "1e3", 1000.0 },
        { msRow, "1.50s", 1500.0 }, { msRow, "8.0ms", 8.0 }, { msRow, "200", 200.0 }, { msRow, "0.25 s", 250.0 },
        { SynthParam::OutGain, "+3.0", 3.0 }, { SynthParam::OutGain, "-6", -6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (getSynthParamSpec (c.row).id) + " " + c.text);
        EXPECT_NEAR (knob (c.row).sliderValueFromText (c.text), c.value, 1e-9);
    }

    // Text without a number leaves the knob where it was.
    knob (SynthParam::TonPitch).slider.setValue (180.0, juce::sendNotificationSync);
    for (const char* junk : { "", "abc", "k", "-", ".", "nan" })
    {
        SCOPED_TRACE (junk);
        EXPECT_EQ (knob (SynthParam::TonPitch).sliderValueFromText (junk), 180.0);
    }

    // Typed into the box: the patch takes it at once, limited to the range.
    auto& pitch = knob (SynthParam::TonPitch).slider;
    pitch.setValue (pitch.getValueFromText ("250"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (patch.get (SynthParam::TonPitch), 250.0f);
}

TEST_F (Overlay, KnobsFollowThePatchChangedElsewhere)
{
    SynthPatch changed = patch.load();
    changed[SynthParam::TonDecay] = 640.0f;
    changed[SynthParam::MtOscs] = 3.0f;
    patch.store (changed); // a kit, a fit or a restored state
    // Every knob polls on its own 50 ms timer.
    EXPECT_TRUE (pumpUntil ([&] { return knob (SynthParam::TonDecay).slider.getValue() == 640.0
                                         && knob (SynthParam::MtOscs).slider.getValue() == 3.0; }, 1000));
    // Following does not write back.
    EXPECT_EQ (patch.load(), changed);

    // Double-click returns to the row's default.
    EXPECT_EQ (knob (SynthParam::TonDecay).slider.getDoubleClickReturnValue(), 200.0);
}

TEST (SynthEditorLayout, SectionsTakeColumns)
{
    const auto tall = SynthEditor::computeLayout (700, 600, 8);
    EXPECT_EQ (tall.sectionX, (std::array<int, 6> { 8, 108, 208, 390, 572, 672 }));
    EXPECT_EQ (tall.contentWidth, 772);
    EXPECT_EQ (tall.knobs[SynthParam::TonLevel], juce::Rectangle<int> (8, 28, 76, 68));
    EXPECT_EQ (tall.knobs[SynthParam::MtDetune], juce::Rectangle<int> (290, 28, 76, 68)); // 8th of METAL: 2nd column
    EXPECT_EQ (tall.contentHeight, 28 + 6 * 74 + 68 + 8);
    EXPECT_EQ (SynthEditor::computeLayout (1228, 600, 8).contentWidth, 1220); // the viewport when wider

    // A low viewport: one row, every knob side by side.
    const auto low = SynthEditor::computeLayout (700, 104, 8);
    for (int row = 0; row < numSynthParams; ++row)
        EXPECT_EQ (low.knobs[(size_t) row].getY(), 28);
    EXPECT_EQ (low.contentHeight, 28 + 68 + 8);
    EXPECT_EQ (low.knobs[1].getX() - low.knobs[0].getX(), 82);
}

TEST (SynthEditorLifetime, CloseMayDeleteTheOverlay)
{
    AtomicSynthPatch patch;
    juce::Component window;
    window.setBounds (0, 0, 1280, 860);
    auto editor = std::make_unique<SynthEditor> (patch);
    window.addAndMakeVisible (*editor);
    editor->setBounds (20, 354, 1240, 476);
    EXPECT_EQ (editor->closeButton.getBounds(), juce::Rectangle<int> (1166, 8, 60, 20));
    EXPECT_EQ (editor->viewport.getBounds(), juce::Rectangle<int> (6, 34, 1228, 436));

    editor->knobs[SynthParam::TonPitch]->slider.setValue (300.0, juce::sendNotificationSync);
    int closed = 0;
    editor->onClose = [&] { ++closed; editor.reset(); }; // as the window's handler does
    editor->closeButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor == nullptr; }, 1000));
    EXPECT_EQ (closed, 1);
    pumpFor (120); // the knobs' timers are gone with them
    EXPECT_FLOAT_EQ (patch.get (SynthParam::TonPitch), 300.0f); // the edit stays
}

// In the window: a row's SYNTH opens the overlay on its instrument, and a turned knob is heard
// on the next note of that instrument.
TEST (SynthEditorInTheWindow, RowOpensItAndTheKnobIsHeard)
{
    DuvaKAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto renderKick = [&processor]
    {
        juce::AudioBuffer<float> out (2, 512), all (2, 512 * 16);
        juce::MidiBuffer midi;
        for (int block = 0; block < 16; ++block)
        {
            midi.clear();
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (10, processor.noteMap[Inst::Kick].load(), (juce::uint8) 110), 0);
            out.clear();
            processor.processBlock (out, midi);
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, block * 512, out, c, 0, 512);
        }
        return all;
    };
    const auto before = renderKick();

    DuvaKAudioProcessorEditor window (processor);
    window.slotRack.showAll.setToggleState (true, juce::sendNotificationSync);
    window.slotRack.rows[Inst::Kick]->synthButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.synthEditor != nullptr; }, 1000));
    EXPECT_EQ (window.synthEditorInst, (int) Inst::Kick);
    EXPECT_EQ (window.synthEditor->patch, &processor.engine.slots[Inst::Kick].patch);

    auto& pitch = window.synthEditor->knobs[SynthParam::TonPitch]->slider;
    pitch.setValue (pitch.getValue() * 2.0, juce::sendNotificationSync);
    const auto after = renderKick();

    double difference = 0.0, level = 0.0;
    for (int i = 0; i < before.getNumSamples(); ++i)
    {
        difference += std::abs (after.getSample (0, i) - before.getSample (0, i));
        level += std::abs (before.getSample (0, i));
    }
    EXPECT_GT (level, 1.0);
    EXPECT_GT (difference, 0.1 * level);
}
