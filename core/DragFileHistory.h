#pragma once

// The temporary files one plug-in instance wrote for dragging out. Every drag writes a new
// file; without this they would pile up in the temporary folder for as long as the system runs.

#include <juce_core/juce_core.h>

#include <vector>

class DragFileHistory
{
public:
    // Records a file just written for a drag and deletes the ones written before it: the
    // handle that dragged them has finished, so no host still waits to read them.
    void add (const juce::File& file);

    // Deletes every recorded file but the newest, which a host may still be reading (the
    // editor closes; also catches files an earlier deletion could not remove).
    void keepNewestOnly();

    const std::vector<juce::File>& getFiles() const noexcept { return files; }

private:
    std::vector<juce::File> files; // oldest first
};
