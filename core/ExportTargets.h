#pragma once

// Where an export chosen in a save dialog ends up.

#include <juce_core/juce_core.h>

// The chosen file, with the extension (".mid", ".wav") appended when its name has none: hosts
// and file managers recognise the file by it. A name with any extension is kept as chosen.
juce::File withDefaultExtension (const juce::File& chosen, const juce::String& extension);
