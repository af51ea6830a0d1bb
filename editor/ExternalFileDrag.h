#pragma once

// Dragging one file out of the plug-in window into the host or a file manager.

#include <juce_core/juce_core.h>

#include <functional>

// Starts an external drag of the file; true when the system took it, and then finished is
// called once the drop is over. False when it did not start: finished may then never be
// called (JUCE 7 on Linux returns false without calling it when no mouse drag is under way).
// Must be called from a mouse-drag handler.
bool startExternalFileDrag (const juce::String& path, std::function<void()> finished);

// Replaces the system drag for tests, which must never start a real one; an empty function
// restores it.
using ExternalFileDragStarter = std::function<bool (const juce::String& path, std::function<void()> finished)>;
void setExternalFileDragStarterForTesting (ExternalFileDragStarter starter);
