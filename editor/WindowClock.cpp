#include "editor/WindowClock.h"

#include <algorithm>
#include <vector>

namespace WindowClock
{
namespace
{
// The timer stands by this slowly while refreshes drive the clock, to take over when they stop
// (the window hidden or moved to a display that gives none).
constexpr int standByMs = 500;
constexpr double refreshesStopAfterMs = 250.0;
// Refreshes fall on their display's frames, a little before or after the period's end.
constexpr double frameSlackMs = 4.0;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

struct Clock : public std::enable_shared_from_this<Clock>,
               private juce::Timer
{
    ~Clock() override { stopTimer(); }

    void add (Tick* t)
    {
        ticks.push_back (t);
        if (! isTimerRunning())
            startTimer (drivenByRefresh() ? standByMs : periodMs);
    }

    void remove (Tick* t)
    {
        // Called from within a tick too (a tick may close a view): the slot is emptied, and
        // the walk below skips and later drops it.
        std::replace (ticks.begin(), ticks.end(), t, static_cast<Tick*> (nullptr));
        if (! walking)
            compact();
    }

    void refresh()
    {
        lastRefreshMs = nowMs();
        if (ticks.empty())
            return;
        if (getTimerInterval() != standByMs)
            startTimer (standByMs);
        if (lastRefreshMs - lastTickMs >= periodMs - frameSlackMs)
            tickAll();
    }

    void timerCallback() override
    {
        if (drivenByRefresh())
        {
            if (getTimerInterval() != standByMs)
                startTimer (standByMs);
            return;
        }
        if (getTimerInterval() != periodMs)
            startTimer (periodMs);
        tickAll();
    }

    bool drivenByRefresh() const { return nowMs() - lastRefreshMs < refreshesStopAfterMs; }

    void tickAll()
    {
        lastTickMs = nowMs();
        const auto keepAlive = shared_from_this(); // a tick may close the last view
        walking = true;
        for (size_t i = 0; i < ticks.size(); ++i) // subscribers added meanwhile join in
        {
            if (auto* t = ticks[i])
            {
                if (++t->count >= t->every)
                {
                    t->count = 0;
                    t->onTick();
                }
            }
        }
        walking = false;
        compact();
    }

    void compact()
    {
        ticks.erase (std::remove (ticks.begin(), ticks.end(), nullptr), ticks.end());
        if (ticks.empty())
            stopTimer();
    }

    int interval() const { return isTimerRunning() ? getTimerInterval() : 0; }

    std::vector<Tick*> ticks;
    bool walking = false;
    double lastTickMs = 0.0;
    double lastRefreshMs = -1.0e9;
};

namespace
{
// The clock lives while a subscriber or a pulse does; a window opened later starts a new one.
std::shared_ptr<Clock> sharedClock()
{
    static std::weak_ptr<Clock> shared;
    auto clock = shared.lock();
    if (clock == nullptr)
    {
        clock = std::make_shared<Clock>();
        shared = clock;
    }
    return clock;
}
} // namespace

int timerIntervalMs()
{
    return sharedClock()->interval();
}

Tick::Tick (std::function<void()> f, int everyTicks)
    : onTick (std::move (f)), every (std::max (1, everyTicks)), clock (sharedClock())
{
    clock->add (this);
}

Tick::~Tick()
{
    clock->remove (this);
}

DisplayPulse::DisplayPulse (juce::Component& shownComponent)
    : clock (sharedClock()),
      attachment (&shownComponent, [c = clock.get()] { c->refresh(); })
{
}

DisplayPulse::~DisplayPulse() = default;
} // namespace WindowClock
