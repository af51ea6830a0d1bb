#pragma once

// Numbers read from text that a file or a user supplies.

#include <juce_core/juce_core.h>

#include <optional>

// The number at the start of the text (after white space and one sign), whatever follows it;
// none when the text starts with no number or the number lies beyond a double's range. "inf"
// and "nan" are read as such: the caller decides what a number must be. Unlike JUCE's own
// parsing, an exponent of any length is read safely. When length is given it receives how many
// characters of the text the number took, the white space before it included.
std::optional<double> parseLeadingNumber (const juce::String& text, int* length = nullptr);
