/*
 * Leaves an empty choice or a name with any extension alone; otherwise returns a sibling file
 * named with the extension appended.
 */
#include "core/ExportTargets.h"

juce::File withDefaultExtension (const juce::File& chosen, const juce::String& extension)
{
    if (chosen == juce::File() || chosen.getFileExtension().isNotEmpty())
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}
