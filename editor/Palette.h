#pragma once

// The editor's named colours. The look-and-feel maps them onto the toolkit's colour ids; views
// use them by name so that one change recolours the whole window.

#include <juce_graphics/juce_graphics.h>

namespace Palette
{
inline const juce::Colour cream { 0xfff5f0e0 };     // text on dark surfaces
inline const juce::Colour nearBlack { 0xff0d0d0d }; // display wells, text boxes, text on lit surfaces, window
inline const juce::Colour accent { 0xffffd400 };    // amber-yellow: outlines, value arcs, highlights, titles
inline const juce::Colour panel { 0xff1a1a1a };     // pop-up menu, alert and tooltip backgrounds
inline const juce::Colour darkGrey { 0xff262626 };  // faces of buttons and combo boxes
inline const juce::Colour dim { 0xff8a8270 };       // outlines of inactive controls, disabled text
} // namespace Palette
