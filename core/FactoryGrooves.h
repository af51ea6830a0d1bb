#pragma once

// The grooves that ship with the plug-in: three (basic, variation, fill) for each genre.

#include "core/Groove.h"

#include <juce_core/juce_core.h>

#include <vector>

// The twelve factory genres in menu order ("User" is not among them).
std::vector<juce::String> getGrooveGenres();

// All 36 factory grooves in browser order, each with its hits sorted by time.
std::vector<Groove> createFactoryGrooves();
