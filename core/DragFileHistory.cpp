#include "core/DragFileHistory.h"

void DragFileHistory::add (const juce::File& file)
{
    if (file == juce::File())
        return;
    files.push_back (file);
    keepNewestOnly();
}

void DragFileHistory::keepNewestOnly()
{
    if (files.size() < 2)
        return;
    std::vector<juce::File> left;
    for (size_t i = 0; i + 1 < files.size(); ++i)
        // A file still open elsewhere (some systems refuse to delete it) is tried again later.
        if (files[i] != files.back() && files[i].exists() && ! files[i].deleteFile())
            left.push_back (files[i]);
    left.push_back (files.back());
    files = std::move (left);
}
