/*
 * Turns a DialogRequest into an EditorAlertWindow with a confirm button (result 1, Return), an
 * optional cancel button (result 0, Escape) and an optional "name" field, and passes the result
 * and typed text to the completion once the window is dismissed. A presenter set for tests takes
 * every request in place of a window. showEditorMessage is a one-button warning that runs through
 * the same path.
 */
#include "editor/EditorDialogs.h"

#include "editor/EditorAlertWindow.h"

namespace
{
DialogPresenter& testPresenter()
{
    static DialogPresenter presenter;
    return presenter;
}
} // namespace

void showEditorDialog (const DialogRequest& request, juce::Component& associated, juce::Component& closesWith,
                       juce::LookAndFeel& look, DialogCompletion completion)
{
    // A non-empty presenter takes over: no window is made, and the presenter alone decides when,
    // or whether, the completion runs.
    if (auto& presenter = testPresenter())
    {
        presenter (request, std::move (completion));
        return;
    }

    // The window deletes itself, either through the modal manager on dismissal or when closesWith
    // goes, so nothing here keeps hold of it.
    auto* window = new EditorAlertWindow (request.title, request.message, request.icon, closesWith, look, &associated);
    if (request.hasNameField)
        window->addTextEditor ("name", request.nameText, {});
    window->addButton (request.confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (request.cancelText.isNotEmpty())
        window->addButton (request.cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const bool hasNameField = request.hasNameField;
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    // The modal manager calls this before it deletes the dismissed window.
    window->show ([safeWindow, hasNameField, completion = std::move (completion)] (int result)
    {
        juce::String text;
        // The field is read only when one was added and the window still exists. A window closed
        // because its owner was deleted reports empty text.
        if (hasNameField && safeWindow != nullptr)
            text = safeWindow->getTextEditorContents ("name");
        if (completion)
            completion (result, text);
    });
}

void showEditorMessage (const juce::String& title, const juce::String& message, juce::Component& associated,
                        juce::Component& closesWith, juce::LookAndFeel& look)
{
    DialogRequest request;
    request.title = title;
    request.message = message;
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.confirmText = "OK";
    request.cancelText = {};
    showEditorDialog (request, associated, closesWith, look, [] (int, const juce::String&) {});
}

void setEditorDialogPresenterForTesting (DialogPresenter presenter)
{
    testPresenter() = std::move (presenter);
}
