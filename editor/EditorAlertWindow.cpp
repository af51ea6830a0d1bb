#include "editor/EditorAlertWindow.h"

EditorAlertWindow::EditorAlertWindow (const juce::String& title, const juce::String& message,
                                      juce::MessageBoxIconType icon, juce::Component& ownerComponent,
                                      juce::LookAndFeel& look, juce::Component* associated)
    : juce::AlertWindow (title, message, icon, associated != nullptr ? associated : &ownerComponent),
      owner (&ownerComponent)
{
    // A top-level window does not inherit the editor's look through the component tree.
    setLookAndFeel (&look);
    ownerComponent.addComponentListener (this);
}

EditorAlertWindow::~EditorAlertWindow()
{
    if (auto* o = owner.getComponent())
        o->removeComponentListener (this);
    setLookAndFeel (nullptr);
}

void EditorAlertWindow::show (std::function<void (int)> onFinished)
{
    enterModalState (true, juce::ModalCallbackFunction::create (std::move (onFinished)), true);
}

void EditorAlertWindow::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    owner = nullptr;
    // The modal manager notices the deletion, skips its own, and reports a cancel afterwards.
    delete this;
}
