#pragma once

// The shared hardware look of every painted surface: raised panels, panel headers, recessed
// display wells, copper row plates and screw heads. Stateless; each function changes the
// graphics context's colour, fill and font as it goes and leaves its saved-state stack as it
// found it. Empty or negative areas draw nothing (or are clipped away).

#include <juce_gui_basics/juce_gui_basics.h>

// A raised dark panel with a top sheen, a vignette, edge light and shade, and an accent
// outline at the given opacity.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill,
                float outlineAlpha, float outlineThickness);

// The title (bold, accent), the badge (display face, faint cream, right) and a rule along the
// top of a panel, all within the panel's top panelHeaderHeight pixels: a panel's controls
// start below them.
constexpr int panelHeaderHeight = 23;
void drawPanelHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::String& badge);

// A recessed near-black display well with a 4-column by 6-row grid whose centre lines are brighter.
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

// A raised copper plate with a drop shadow.
void drawRowPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

// One screw head whose slot angle depends only on the index, so it never moves between
// repaints or sessions.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, int index);

// The slot angle of drawScrew, in radians (0 up to pi).
float getScrewSlotAngle (int index);
