// The views' shared clock: it ticks whether or not a window gives it the display's refresh,
// and while a window is on screen the refresh drives it alone, its own timer standing by.

#include "editor/WindowClock.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

TEST (WindowClock, TicksFromTheTimerOrTheRefreshNeverBoth)
{
    // Over a second the clock's period allows 20 ticks; a loaded machine gives fewer, never more.
    constexpr int pumpMs = 1000;
    constexpr int mostTicks = pumpMs / WindowClock::periodMs + 3;
    int count = 0;
    auto ticksOverASecond = [&count] {
        const int before = count;
        viewtest::pumpMessages (pumpMs);
        return count - before;
    };

    EXPECT_EQ (WindowClock::timerIntervalMs(), 0); // nothing subscribes
    WindowClock::Tick tick { [&count] { ++count; } };
    const int timerOnly = ticksOverASecond();
    EXPECT_GE (timerOnly, 3);
    EXPECT_LE (timerOnly, mostTicks);
    EXPECT_EQ (WindowClock::timerIntervalMs(), WindowClock::periodMs);

    {
        juce::Component window;
        window.setBounds (0, 0, 200, 100);
        WindowClock::DisplayPulse pulse { window }; // not on screen: the timer goes on
        viewtest::pumpMessages (300);
        EXPECT_EQ (WindowClock::timerIntervalMs(), WindowClock::periodMs);

        window.addToDesktop (0);
        window.setVisible (true);
        viewtest::pumpMessages (300); // the refresh takes over
        const int withWindow = ticksOverASecond();
        EXPECT_GE (withWindow, 3);
        EXPECT_LE (withWindow, mostTicks);
        EXPECT_GT (WindowClock::timerIntervalMs(), 5 * WindowClock::periodMs);
    }

    // The window gone, the timer takes over again.
    viewtest::pumpMessages (1000);
    EXPECT_GE (ticksOverASecond(), 3);
    EXPECT_EQ (WindowClock::timerIntervalMs(), WindowClock::periodMs);
}
