#pragma once

// A slider that lives in a scrolling list (the mixer rack, the note map). There the plain wheel
// scrolls the list, as in any list, instead of changing whatever value lies under the pointer;
// Ctrl (Cmd) + wheel still sets the value, the same modifier that turns the views' wheel from
// panning to zooming. Over the number box too: the box the look-and-feel makes drops the wheel,
// which would leave a dead spot in the list.

#include <juce_gui_basics/juce_gui_basics.h>

class ListSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~ListSlider() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void childrenChanged() override;

    struct TextBoxWheel : public juce::MouseListener
    {
        explicit TextBoxWheel (ListSlider& s) : slider (s) {}
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        ListSlider& slider;
    };
    TextBoxWheel textBoxWheel { *this };
};
