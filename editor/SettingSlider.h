#pragma once

// A slider for a setting whose change costs something (a re-analysis): its gestures are told
// by onDragStart and onDragEnd as usual, and a run of mouse-wheel notches counts as one
// gesture that ends once the wheel has rested for a moment. Each notch moves the value by one
// step of the slider's interval, however far the wheel turned.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SettingSlider : public juce::Slider,
                      private juce::Timer
{
public:
    SettingSlider() = default;
    ~SettingSlider() override;

    // Where the wheel starts from while the value is at the slider's minimum (for the tempo:
    // the detected tempo while the box reads AUTO). Empty: from the value itself.
    std::function<double()> wheelOrigin;

    // How long the wheel rests before its gesture ends.
    static constexpr int wheelRestMs = 500;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isWheelGestureOpen() const noexcept { return wheelGestureOpen; }
    // Ends an open wheel gesture at once (the rest timer calls it; tests may too).
    void finishWheelGesture();

private:
    void timerCallback() override { finishWheelGesture(); }

    bool wheelGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingSlider)
};
