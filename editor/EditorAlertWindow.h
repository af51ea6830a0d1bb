#pragma once

// The editor's dialogs: an alert window drawn in the editor's look that closes itself when the
// component it belongs to is deleted, so that no dialog outlives the editor that opened it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditorAlertWindow : public juce::AlertWindow,
                          private juce::ComponentListener
{
public:
    // The window is centred over the associated component. The owner is watched, not owned:
    // pick one that goes before the look-and-feel does (a control of the editor), so that a
    // dialog never draws with a look that was already deleted.
    EditorAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                       juce::Component& owner, juce::LookAndFeel& look, juce::Component* associated = nullptr);
    ~EditorAlertWindow() override;

    // Enters the modal state asynchronously with the keyboard focus; the window deletes itself
    // when dismissed and onFinished receives the button's result. When the owner goes first,
    // the window closes and onFinished is called later with 0 (cancel).
    void show (std::function<void (int result)> onFinished);

private:
    void componentBeingDeleted (juce::Component& component) override;

    juce::Component::SafePointer<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorAlertWindow)
};
