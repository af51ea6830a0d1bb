/*
 * Shows one synth-patch row as a rotary knob with a caption above it. The row's spec supplies the
 * range, step, skew, default and tooltip. Slider moves write the patch through set. Each
 * window-clock tick copies the patch value back through syncFromPatch, and the updating flag keeps
 * that copy from being written back.
 */
#include "editor/PatchKnob.h"

#include "core/NumberText.h"
#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <cmath>

PatchKnob::PatchKnob (AtomicSynthPatch& p, int row, juce::Colour sectionColour)
    : patch (&p), index (juce::jlimit (0, numSynthParams - 1, row))
{
    const auto& param = getSynthParamSpec (index);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The knob sweeps from 1.25π to 2.75π, which is 270 degrees, and stops at both ends.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setRange (param.minValue, param.maxValue, param.isInteger ? 1.0 : 0.0);
    // The skew puts the geometric mean at the knob's centre; for 20 to 20000, mid is about 632.5,
    // giving a skew of about 0.199. A positive minimum is needed for the square root and
    // logarithm.
    if (param.logSkew && param.minValue > 0.0f)
    {
        const double lo = param.minValue, hi = param.maxValue;
        const double mid = std::sqrt (lo * hi);
        slider.setSkewFactor (std::log (0.5) / std::log ((mid - lo) / (hi - lo)));
    }
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 15);
    slider.setMouseDragSensitivity (220);
    slider.setColour (juce::Slider::rotarySliderFillColourId, sectionColour);
    // Alt-double-click returns the knob to the spec's default.
    slider.setDoubleClickReturnValue (true, param.defaultValue, juce::ModifierKeys::altModifier);
    slider.textFromValueFunction = [this] (double v) { return sliderTextFromValue (v); };
    slider.valueFromTextFunction = [this] (const juce::String& t) { return sliderValueFromText (t); };
    slider.setTooltip (juce::String (getSynthSectionName ((int) param.section)) + ": " + param.label);
    syncFromPatch();
    // The box was filled before the row's formatter was set; a value equal to the range's
    // start would otherwise keep the default text.
    slider.updateText();
    slider.onValueChange = [this] { sliderValueChanged(); };
    addAndMakeVisible (slider);

    caption.setText (param.label, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (getBoldFont (10.5f));
    caption.setColour (juce::Label::textColourId, Palette::cream.withAlpha ((juce::uint8) 0xd9));
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

}

PatchKnob::~PatchKnob()
{
}

void PatchKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    caption.setBounds (0, 0, w, std::min (h, 13));
    slider.setBounds (0, 13, w, std::max (0, h - 13));
}

juce::String PatchKnob::sliderTextFromValue (double value) const
{
    return formatSynthParamValue (index, (float) value);
}

double PatchKnob::sliderValueFromText (const juce::String& text) const
{
    int end = 0;
    const auto number = parseLeadingNumber (text, &end);
    // Text without a finite leading number leaves the value as it is.
    if (! number || ! std::isfinite (*number))
        return slider.getValue();
    const double value = *number;

    const auto suffix = text.substring (end).trim().toLowerCase();
    const bool msRow = juce::String (getSynthParamSpec (index).unit) == "ms";
    // "3k" gives 3000 and "1.5s" on a millisecond row gives 1500, while "1.5ms" starts with "m",
    // so it stays 1.5.
    if (suffix.startsWith ("k"))
        return value * 1000.0;
    if (msRow && suffix.startsWith ("s"))
        return value * 1000.0; // seconds typed into a row kept in milliseconds
    return value;
}

void PatchKnob::syncFromPatch()
{
    const float v = patch->get (index);
    // Differences within 1e-4 are ignored, so float rounding of the stored value does not redraw
    // the knob every tick.
    if (! std::isfinite (v) || std::abs (v - slider.getValue()) <= 1e-4)
        return;
    const juce::ScopedValueSetter<bool> copying (updating, true);
    slider.setValue (v, juce::dontSendNotification);
}

void PatchKnob::timerCallback()
{
    syncFromPatch();
}

void PatchKnob::sliderValueChanged()
{
    if (! updating)
        patch->set (index, (float) slider.getValue());
}
