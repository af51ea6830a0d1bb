#include "core/DragFileFolder.h"

#include "platform/Platform.h"

namespace
{
const char* const ownFolderName = "DUVA-K Drag Files";

juce::File ownFolder()
{
    return platform::getTempFolder().getChildFile (ownFolderName);
}

// Someone else's folder, or a link planted in a shared temporary folder, is neither written
// into nor cleaned: the clean-up would delete files wherever the link points.
bool isUsableFolder (const juce::File& folder)
{
    return platform::isOwnRealFolder (folder) && folder.hasWriteAccess();
}
} // namespace

juce::File getDragFileFolder()
{
    const juce::File own = ownFolder();
    if (! own.isDirectory())
        own.createDirectory();
    return isUsableFolder (own) ? own : platform::getTempFolder();
}

int removeStaleDragFiles (const juce::File& folder, juce::Time now)
{
    if (! platform::isOwnRealFolder (folder))
        return 0;

    const juce::Time cutoff = now - juce::RelativeTime::days (dragFileDays);
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const juce::File& file = entry.getFile();
        if (! (file.hasFileExtension ("mid") || file.hasFileExtension ("wav")))
            continue;
        if (entry.getModificationTime() < cutoff && file.deleteFile())
            ++removed;
    }
    return removed;
}

void removeOwnStaleDragFiles()
{
    removeStaleDragFiles (ownFolder(), juce::Time::getCurrentTime());
}
