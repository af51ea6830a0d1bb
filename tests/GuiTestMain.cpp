// Entry of the GUI tests: JUCE's GUI is set up with the test thread as the message thread, so
// components are built, laid out and painted directly in the tests. Listing the tests (the
// build's test discovery) needs no display and sets nothing up.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    juce::ScopedJuceInitialiser_GUI gui;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
