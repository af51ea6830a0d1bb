#include "editor/ExternalFileDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
ExternalFileDragStarter& testStarter()
{
    static ExternalFileDragStarter starter;
    return starter;
}
} // namespace

bool startExternalFileDrag (const juce::String& path, std::function<void()> finished)
{
    if (auto& starter = testStarter())
        return starter (path, std::move (finished));
    // Moving is not allowed: the host must copy, the plug-in deletes its old drag files.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, false, nullptr, std::move (finished));
}

void setExternalFileDragStarterForTesting (ExternalFileDragStarter starter)
{
    testStarter() = std::move (starter);
}
