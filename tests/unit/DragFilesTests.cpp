#include "core/DragFileHistory.h"
#include "core/DuvaKAudioProcessor.h"
#include "core/ExportTargets.h"

#include <gtest/gtest.h>

namespace
{
class DragFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("duvak-drag-files-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name)
    {
        const juce::File f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("x"));
        return f;
    }

    juce::File folder;
};
} // namespace

TEST_F (DragFiles, EachNewFileDeletesTheOlderOnesAndKeepsTheNewest)
{
    DragFileHistory history;
    const juce::File a = write ("a.mid"), b = write ("b.wav"), c = write ("c.mid");

    history.add (a);
    EXPECT_TRUE (a.existsAsFile()); // the only one: a host may be reading it

    history.add (b);
    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (b.existsAsFile());

    history.add (juce::File()); // a failed write records nothing and deletes nothing
    EXPECT_TRUE (b.existsAsFile());

    history.add (c);
    EXPECT_FALSE (b.exists());
    EXPECT_TRUE (c.existsAsFile());
    EXPECT_EQ (history.getFiles(), std::vector<juce::File> { c });

    history.add (c); // the same path twice is still one file
    EXPECT_TRUE (c.existsAsFile());

    history.keepNewestOnly();
    EXPECT_TRUE (c.existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (DragFiles, ProcessorDragsLeaveOnlyTheNewestFileBehind)
{
    DuvaKAudioProcessor processor;
    processor.result.durationSec = 0.25;
    processor.addHit (0.05, Inst::Kick, 0.9f);

    std::vector<juce::File> made;
    for (int i = 0; i < 4; ++i)
    {
        const juce::File f (i % 2 == 0 ? processor.exportMidiForDrag (processor.quantize) : processor.exportAudioForDrag());
        ASSERT_TRUE (f.existsAsFile()) << i;
        made.push_back (f);
        for (size_t k = 0; k + 1 < made.size(); ++k)
            EXPECT_FALSE (made[k].exists()) << i << " " << k;
    }

    processor.pruneDragFiles(); // the editor closes
    EXPECT_TRUE (made.back().existsAsFile());
    made.back().deleteFile();
}

TEST (ExportTargets, ChosenNamesWithoutExtensionGetTheExportsOwn)
{
    const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const struct { const char* chosen; const char* expected; } cases[] = {
        { "groove", "groove.mid" },
        { "My Loop", "My Loop.mid" },
        { "groove.mid", "groove.mid" },
        { "groove.MID", "groove.MID" },
        { "take.2.wav", "take.2.wav" },
        { "v1.2", "v1.2" },   // has an extension, as the user typed it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        EXPECT_EQ (withDefaultExtension (dir.getChildFile (c.chosen), ".mid"), dir.getChildFile (c.expected));
    }
    EXPECT_EQ (withDefaultExtension (dir.getChildFile ("bounce"), ".wav"), dir.getChildFile ("bounce.wav"));
    EXPECT_EQ (withDefaultExtension (juce::File(), ".mid"), juce::File()); // a cancelled chooser stays cancelled
}
