#pragma once

// The dark hardware look of every standard control: buttons and lamp toggles, combo boxes and
// their menus, labels, text boxes, bar and rotary sliders, alerts and tooltips. The editor owns
// one and installs it on itself only: several plug-in instances, and other plug-ins, share the
// process, so it is never made the default look.
//
// Component properties it reads: "lit" on a toggle button (ARGB integer: the lamp colour, which
// wins over the button's tick colour) and "bipolar" on a rotary slider (the value arc starts at
// the middle of the range).

#include <juce_gui_basics/juce_gui_basics.h>

class SkeuomorphicLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SkeuomorphicLookAndFeel();
    ~SkeuomorphicLookAndFeel() override = default;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    // The face of a toggle's text, drawn in the pad less 4 px on each side.
    static juce::Font getToggleButtonFont (int buttonHeight);

    // Alerts and menus
    // The base look's alert box, with its icon drawn whole inside the column the alert window
    // keeps free for it, rather than cut off at the window's corner.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    // Where drawAlertBox puts the icon of an alert window of the given size.
    static juce::Rectangle<int> getAlertIconArea (juce::Rectangle<int> alertBounds);
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getPopupMenuFont() override;

    // Combo boxes and labels
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // The lamp colour of a toggle: its "lit" property, else the tick colour its owner set on
    // it, else the accent.
    static juce::Colour getLampColour (const juce::ToggleButton&);

    // Where a rotary knob drawn into the given area sits.
    struct KnobGeometry
    {
        juce::Point<float> centre;
        float radius = 0.0f;     // of the outer (shadow and track) circle
        float trackWidth = 0.0f; // the stroke of the track and the value arc
        float capRadius = 0.0f;  // the knob cap inside the track
        bool hasTicks = false;   // the tick ring is drawn only on caps large enough to show it
    };
    static KnobGeometry getKnobGeometry (juce::Rectangle<int> area);

private:
    JUCE_DECLARE_NON_COPYABLE (SkeuomorphicLookAndFeel)
};
