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
    if (failedPress != juce::Time() && e.mouseDownTime == failedPress)
        return;

    const juce::String path = makeFile();
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
    {
        failedPress = e.mouseDownTime;
        return;
    }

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

    const auto colour = Palette::cream.withAlpha (enabled ? 0.85f : 0.35f);
    const auto font = getDisplayFont (10.0f);
    g.setColour (colour);
    g.setFont (font);

    // The grip is the braille column of three dots (U+2807), drawn as dots: the display face
    // has no braille glyphs and would show an empty box in its place.
    const juce::Rectangle<int> area (1, 1, w - 2, h - 2);
    const int gripWidth = 3;
    const int textWidth = juce::roundToInt (font.getStringWidthFloat (label + " "));
    juce::Rectangle<int> textArea;
    int gripX = 0;
    if (textWidth + gripWidth <= area.getWidth())
    {
        const int x = area.getX() + (area.getWidth() - textWidth - gripWidth) / 2;
        textArea = { x, area.getY(), textWidth, area.getHeight() };
        gripX = x + textWidth;
    }
    else
    {
        textArea = area.withTrimmedRight (gripWidth + 2);
        gripX = textArea.getRight() + 1;
    }
    g.drawText (label, textArea, juce::Justification::centredLeft, true);

    const float cy = (float) area.getCentreY();
    for (float dy : { -3.0f, 0.0f, 3.0f })
        g.fillEllipse ((float) gripX, cy + dy - 1.0f, 2.0f, 2.0f);
}
