#pragma once

// Helpers of the view tests: mouse events built directly (no real pointer), documents filled
// by hand, and waiting for the analysis worker through the message loop.

#include "core/DuvaKAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace viewtest
{
enum class Button
{
    left,
    right
};

// A mouse event on the component at (x, y); a drag carries the press position and the flag
// that the mouse moved since the press.
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, Button button = Button::left,
                                 juce::Point<float> downAt = { -1.0f, -1.0f }, bool dragged = false,
                                 juce::ModifierKeys extra = {})
{
    const auto flag = button == Button::right ? juce::ModifierKeys::rightButtonModifier
                                              : juce::ModifierKeys::leftButtonModifier;
    const juce::ModifierKeys mods (extra.getRawFlags() | flag);
    const juce::Point<float> pos (x, y);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, downAt.x < 0.0f ? pos : downAt, now, 1, dragged);
}

inline void click (juce::Component& c, float x, float y, Button button = Button::left)
{
    c.mouseDown (mouseAt (c, x, y, button));
    c.mouseUp (mouseAt (c, x, y, button));
}

// Press at from, drag to to (moved), release there.
inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown (mouseAt (c, from.x, from.y));
    c.mouseDrag (mouseAt (c, to.x, to.y, Button::left, from, true));
    c.mouseUp (mouseAt (c, to.x, to.y, Button::left, from, true));
}

inline void wheel (juce::Component& c, float x, float y, float deltaX, float deltaY, bool ctrl)
{
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    const juce::ModifierKeys mods (ctrl ? juce::ModifierKeys::ctrlModifier : 0);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, &c, &c, now, { x, y }, now, 0, false);
    c.mouseWheelMove (e, w);
}

inline Hit makeHit (int id, double time, int inst, float velocity = 0.8f, float confidence = 0.9f,
                    bool flagged = false)
{
    Hit h;
    h.id = id;
    h.time = time;
    h.inst = inst;
    h.suggestion = inst;
    h.velocity = velocity;
    h.confidence = confidence;
    h.flagged = flagged;
    return h;
}

// A document as an analysis would leave it: seconds of quiet noise-free audio with a sine
// burst on every beat, the tempo, and the hits given.
inline void setDocument (DuvaKAudioProcessor& p, double seconds, double bpm, std::vector<Hit> hits)
{
    AnalysisResult r;
    r.analysisAudio.assign ((size_t) (seconds * 44100.0), 0.0f);
    for (size_t i = 0; i < r.analysisAudio.size(); ++i)
        r.analysisAudio[i] = 0.5f * (float) std::sin ((double) i * 0.05);
    r.durationSec = seconds;
    r.bpm = bpm;
    r.loopBeats = seconds * bpm / 60.0;
    r.hits = std::move (hits);
    // Hits added later get fresh ids, as after an analysis.
    for (const auto& h : r.hits)
        p.nextHitId = std::max (p.nextHitId, h.id + 1);
    p.result = std::move (r);
    p.rebuildPreviewSet();
    p.rebuildPreviewAudioSet();
}

// Runs the message loop until the running analysis has been adopted.
inline bool waitForAnalysis (DuvaKAudioProcessor& p, int timeoutMs = 600000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (! p.analysing.load() && ! p.resultReady.load())
            return true;
    }
    return false;
}

inline void pumpMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace viewtest
