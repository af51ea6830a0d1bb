#include "editor/ListSlider.h"

ListSlider::~ListSlider()
{
    for (auto* child : getChildren())
        child->removeMouseListener (&textBoxWheel);
}

void ListSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCtrlDown() || e.mods.isCommandDown())
        juce::Slider::mouseWheelMove (e, wheel);
    else
        juce::Component::mouseWheelMove (e, wheel); // up through the rows to the list's viewport
}

void ListSlider::childrenChanged()
{
    juce::Slider::childrenChanged();
    // The number box is made again whenever the look or the box's style changes.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            child->addMouseListener (&textBoxWheel, false);
}

void ListSlider::TextBoxWheel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    slider.mouseWheelMove (e.getEventRelativeTo (&slider), wheel);
}
