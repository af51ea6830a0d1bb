#include "editor/WindowClock.h"

#include <algorithm>
#include <vector>

namespace WindowClock
{
struct Clock : public std::enable_shared_from_this<Clock>,
               private juce::Timer
{
    ~Clock() override { stopTimer(); }

    void add (Tick* t)
    {
        ticks.push_back (t);
        if (! isTimerRunning())
            startTimer (periodMs);
    }

    void remove (Tick* t)
    {
        // Called from within a tick too (a tick may close a view): the slot is emptied, and
        // the walk below skips and later drops it.
        std::replace (ticks.begin(), ticks.end(), t, static_cast<Tick*> (nullptr));
        if (! walking)
            compact();
    }

    void timerCallback() override
    {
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

    std::vector<Tick*> ticks;
    bool walking = false;
};

namespace
{
// The clock lives while a subscriber does; a window opened later starts a new one.
std::weak_ptr<Clock>& sharedClock()
{
    static std::weak_ptr<Clock> clock;
    return clock;
}
} // namespace

Tick::Tick (std::function<void()> f, int everyTicks) : onTick (std::move (f)), every (std::max (1, everyTicks))
{
    clock = sharedClock().lock();
    if (clock == nullptr)
    {
        clock = std::make_shared<Clock>();
        sharedClock() = clock;
    }
    clock->add (this);
}

Tick::~Tick()
{
    clock->remove (this);
}
} // namespace WindowClock
