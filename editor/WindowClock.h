#pragma once

// One periodic tick for every view of the window. Each running timer wakes the timer thread and
// the message thread on its own, and the views' half dozen timers, out of step with each other,
// cost an idle window more than all the work they do; riding on one clock they wake it together.
// While a window is on screen the clock rides on the display's refresh, which wakes the message
// thread anyway, so the views' ticks cost no wake-up of their own; without one (no window yet, or
// one the system gives no refresh for) a timer drives it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace WindowClock
{
constexpr int periodMs = 50;

// Calls onTick every `everyTicks` ticks of the shared clock while it lives. Declare it after
// whatever onTick touches, so that it goes first.
class Tick
{
public:
    explicit Tick (std::function<void()> onTick, int everyTicks = 1);
    ~Tick();

    // Runs one tick now (the clock's turn for this subscriber, for tests and first refreshes).
    void fire() { onTick(); }

private:
    friend struct Clock;
    std::function<void()> onTick;
    int every = 1;
    int count = 0;
    std::shared_ptr<struct Clock> clock;

    JUCE_DECLARE_NON_COPYABLE (Tick)
};

// How often the clock's own timer wakes now, in ms: the period while it drives the ticks, a slow
// stand-by while a display's refresh does, 0 when nothing subscribes.
int timerIntervalMs();

// Lets the refresh of the display the component is shown on drive the clock while the
// component is on screen. The window's top component holds one.
class DisplayPulse
{
public:
    explicit DisplayPulse (juce::Component& shownComponent);
    ~DisplayPulse();

private:
    std::shared_ptr<struct Clock> clock;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (DisplayPulse)
};
} // namespace WindowClock
