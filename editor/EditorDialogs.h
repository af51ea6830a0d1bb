#pragma once

// The editor's questions to the user (save names, confirmations), asked asynchronously: the
// answer arrives in a completion function and nothing waits for it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct DialogRequest
{
    juce::String title;
    juce::String message;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::String confirmText;             // result 1, the Return key
    juce::String cancelText { "Cancel" }; // result 0, the Escape key; empty: no such button
    bool hasNameField = false;            // a text editor named "name" without a label
    juce::String nameText;                // its first contents
};

// Receives the result (1 confirms) and the text of the name field as it was when the dialog
// closed (empty without one, or when the dialog was closed because its owner went).
using DialogCompletion = std::function<void (int result, const juce::String& nameText)>;

// Shows the request in an alert window with the given look, centred over the associated
// component, and closed (completion with 0) when closesWith is deleted. The completion must
// check that whatever it touches still exists.
void showEditorDialog (const DialogRequest& request, juce::Component& associated, juce::Component& closesWith,
                       juce::LookAndFeel& look, DialogCompletion completion);

// A failure the user must learn of, told in a window with one "OK" button (a warning icon).
// The message names the file and the reason; nothing follows the answer.
void showEditorMessage (const juce::String& title, const juce::String& message, juce::Component& associated,
                        juce::Component& closesWith, juce::LookAndFeel& look);

// Tests take the requests in place of windows and answer them by calling the completion; an
// empty function restores the windows.
using DialogPresenter = std::function<void (const DialogRequest&, DialogCompletion)>;
void setEditorDialogPresenterForTesting (DialogPresenter presenter);
