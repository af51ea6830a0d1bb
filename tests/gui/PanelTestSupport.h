#pragma once

// What the mixer, inspector, note map and synth editor tests share: running the message loop
// for the panels' timers and background work, and small documents to show.

#include "core/DuvaKAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace panels
{
// Runs the message loop (timers, asynchronous calls) for about the given time.
inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or the time is up; the condition's result.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        pumpFor (5);
    return condition();
}

// A one-bar groove with one hit per listed instrument, applied as if analysed.
inline void applyGrooveOf (DuvaKAudioProcessor& processor, std::initializer_list<int> insts)
{
    Groove groove ("test", "User", 120.0, 4.0);
    double step = 0.0;
    for (int inst : insts)
        groove.addStep (step++, inst, 0.8f);
    processor.applyGroove (groove);
}

inline juce::Rectangle<int> boundsIn (const juce::Component& c, const juce::Component& ancestor)
{
    return ancestor.getLocalArea (&c, c.getLocalBounds());
}
// Puts the component on the (virtual) screen and holds the real mouse button down on the
// centre of one of its children, as a user in the middle of a drag; released when it goes.
// Only real input makes juce::Component::isMouseButtonDown true.
class HeldMouseButton
{
public:
    HeldMouseButton (juce::Component& top, juce::Component& target) : component (top)
    {
        component.addToDesktop (0);
        component.setVisible (true);
        peer = component.getPeer();
        if (peer == nullptr)
            return;
        position = component.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        send (juce::ModifierKeys::leftButtonModifier);
    }

    ~HeldMouseButton()
    {
        if (peer != nullptr)
            send (0);
        component.removeFromDesktop();
    }

    bool isHeld() const { return peer != nullptr; }

private:
    void send (int buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    juce::Component& component;
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> position;
};
} // namespace panels
