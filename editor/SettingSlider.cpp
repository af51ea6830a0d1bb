/*
 * Turns mouse-wheel notches into one-step value changes that count as a single gesture. The first
 * notch sets wheelGestureOpen and calls onDragStart, and each notch restarts the rest timer.
 * finishWheelGesture, reached from the timer, then calls onDragEnd once. A mouse press while the
 * gesture is open closes it without onDragEnd, leaving the drag's own end to report it.
 */
#include "editor/SettingSlider.h"

#include <cmath>

SettingSlider::~SettingSlider()
{
    stopTimer();
}

void SettingSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || e.mods.isAnyMouseButtonDown())
        return;
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    if (amount == 0.0f || ! std::isfinite (amount))
        return;

    if (! wheelGestureOpen)
    {
        wheelGestureOpen = true;
        if (onDragStart)
            onDragStart();
    }

    const auto range = getRange();
    // With no interval a notch moves a hundredth of the range, so a range of 0 to 200 moves by 2.
    const double step = getInterval() > 0.0 ? getInterval() : range.getLength() / 100.0;
    double from = getValue();
    if (from <= range.getStart() && wheelOrigin)
        from = wheelOrigin();
    setValue (snapValue (range.clipValue (from + (amount > 0.0f ? step : -step)), notDragging),
              juce::sendNotificationSync);
    startTimer (wheelRestMs);
}

void SettingSlider::mouseDown (const juce::MouseEvent& e)
{
    // A press while the wheel gesture is open carries it on: the drag's end ends both, once.
    if (wheelGestureOpen)
    {
        stopTimer();
        wheelGestureOpen = false;
    }
    juce::Slider::mouseDown (e);
}

void SettingSlider::finishWheelGesture()
{
    stopTimer();
    if (! wheelGestureOpen)
        return;
    wheelGestureOpen = false;
    if (onDragEnd)
        onDragEnd();
}
