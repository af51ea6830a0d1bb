// The editor's dialogs: they wear the editor's look, report their button, and never outlive
// the component they belong to. Only asynchronous modal states are entered; nothing blocks.

#include "editor/EditorAlertWindow.h"
#include "editor/EditorDialogs.h"
#include "editor/SkeuomorphicLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Lets the message loop deliver what the modal manager posted (its callbacks run later).
void runPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

struct Finished
{
    int calls = 0;
    int result = -1;
};
} // namespace

TEST (EditorDialogs, AlertWearsTheGivenLookAndReportsItsButton)
{
    SkeuomorphicLookAndFeel look;
    juce::Component owner;
    juce::Component::SafePointer<EditorAlertWindow> window (
        new EditorAlertWindow ("Save Kit", "Name your kit:", juce::MessageBoxIconType::NoIcon, owner, look));
    window->addTextEditor ("name", "My Kit", {});
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (&window->getLookAndFeel(), &look);

    auto finished = std::make_shared<Finished>();
    window->show ([finished] (int r) { ++finished->calls; finished->result = r; });
    ASSERT_TRUE (window->isCurrentlyModal (false));

    window->exitModalState (1); // what a click on Save does
    runPendingMessages();
    EXPECT_EQ (finished->calls, 1);
    EXPECT_EQ (finished->result, 1);
    EXPECT_EQ (window.getComponent(), nullptr); // deleted when dismissed
}

TEST (EditorDialogs, AlertClosesWhenItsOwnerGoesAndReportsACancel)
{
    SkeuomorphicLookAndFeel look;
    auto owner = std::make_unique<juce::Component>();
    juce::Component::SafePointer<EditorAlertWindow> window (
        new EditorAlertWindow ("Delete Kit", "Delete?", juce::MessageBoxIconType::QuestionIcon, *owner, look));
    window->addButton ("Delete", 1);

    auto finished = std::make_shared<Finished>();
    window->show ([finished] (int r) { ++finished->calls; finished->result = r; });

    owner.reset(); // the editor closes with the dialog open
    EXPECT_EQ (window.getComponent(), nullptr);
    runPendingMessages();
    EXPECT_EQ (finished->calls, 1);
    EXPECT_EQ (finished->result, 0);

    // A dialog dismissed first leaves nothing listening to its owner.
    juce::Component otherOwner;
    juce::Component::SafePointer<EditorAlertWindow> second (
        new EditorAlertWindow ("t", "m", juce::MessageBoxIconType::NoIcon, otherOwner, look));
    second->addButton ("OK", 1);
    second->show ([] (int) {});
    second->exitModalState (1);
    runPendingMessages();
    EXPECT_EQ (second.getComponent(), nullptr);
}

TEST (EditorDialogs, AMessageHasOneButtonAndGoesWithItsOwner)
{
    SkeuomorphicLookAndFeel look;
    auto owner = std::make_unique<juce::Component>();
    showEditorMessage ("Export Failed", "The MIDI file could not be written.", *owner, *owner, look);
    auto* window = dynamic_cast<EditorAlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Export Failed");
    EXPECT_EQ (window->getNumButtons(), 1); // "OK", no cancel
    EXPECT_EQ (&window->getLookAndFeel(), &look);

    juce::Component::SafePointer<EditorAlertWindow> safe (window);
    owner.reset();
    runPendingMessages();
    EXPECT_EQ (safe.getComponent(), nullptr);
}
