#pragma once

// One periodic tick for every view of the window. Each running timer wakes the timer thread and
// the message thread on its own, and the views' half dozen timers, out of step with each other,
// cost an idle window more than all the work they do; riding on one clock they wake it together.
// Message thread only.

#include <juce_events/juce_events.h>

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
} // namespace WindowClock
