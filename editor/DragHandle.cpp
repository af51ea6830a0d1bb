#include "editor/DuvaKAudioProcessorEditor.h"

// A handle the user drags a freshly written file out of the window with.

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/ExternalFileDrag.h"
#include "editor/Palette.h"

DuvaKAudioProcessorEditor::DragHandle::DragHandle() = default;
DuvaKAudioProcessorEditor::DragHandle::~DragHandle() = default;

void DuvaKAudioProcessorEditor::DragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || ! e.mouseWasDraggedSinceMouseDown() || ! makeFile)
        return;
    if (isEnabledFn && ! isEnabledFn())
        return;

    const juce::String path = makeFile();
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return;

    dragging = true;
    if (juce::DragAndDropContainer::findParentDragContainerFor (this) == nullptr)
    {
        dragging = false;
        return;
    }

    // The system ends the drag asynchronously (on X11 after the drop); the handle may be gone.
    juce::Component::SafePointer<DragHandle> safe (this);
    const bool started = startExternalFileDrag (path, [safe]
    {
        if (safe != nullptr)
            safe->dragging = false;
    });
    // A drag that did not start may never call back; the handle must not stay blocked.
    if (! started)
        dragging = false;
}

void DuvaKAudioProcessorEditor::DragHandle::paint (juce::Graphics& g)
{
    const bool enabled = ! isEnabledFn || isEnabledFn();
    const int w = getWidth(), h = getHeight();
    drawRowPlate (g, juce::Rectangle<int> (1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)).toFloat(), 4.0f);

    g.setColour (Palette::cream.withAlpha (enabled ? 0.85f : 0.35f));
    g.setFont (getDisplayFont (10.0f));
    const juce::String grip = juce::String::charToString ((juce::juce_wchar) 0x2807);
    g.drawText (label + " " + grip, juce::Rectangle<int> (1, 1, w - 2, h - 2), juce::Justification::centred, true);
}
