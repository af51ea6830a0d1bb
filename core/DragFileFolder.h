#pragma once

// Where the drag handles write their files. A host may play a dragged file from where it lies
// rather than copy it, so no drag file is deleted while it may still be in use; the ones older
// than a week are removed when the plug-in starts.

#include <juce_core/juce_core.h>

// The plug-in's own folder inside the temporary folder, created on first use, so that the
// clean-up can tell its files from everything else there. When it cannot be made or written
// (another user of a shared temporary folder owns it) the temporary folder itself is used,
// and those files are never cleaned up.
juce::File getDragFileFolder();

// How long a drag file is kept.
constexpr int dragFileDays = 7;

// Deletes the MIDI and WAV files directly in the folder whose modification time lies more than
// dragFileDays before now; subfolders, other files and younger ones stay. Nothing goes unless
// the folder is a real folder of this user (platform::isOwnRealFolder). Returns how many went.
int removeStaleDragFiles (const juce::File& folder, juce::Time now);

// removeStaleDragFiles on the plug-in's own folder (never the bare temporary folder, whose
// files may be anyone's). Every new processor calls it: the folder is small, and a host that
// runs for weeks still sheds old files when it adds an instance.
void removeOwnStaleDragFiles();
