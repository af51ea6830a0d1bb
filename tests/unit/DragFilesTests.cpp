/*
 * Tests where drag-and-drop export files are written and which stale ones get removed. The fixture
 * gives each test its own uniquely named temporary folder. `writeAged` writes files there or
 * elsewhere with a backdated modification time, and records each one in `made` so that `TearDown`
 * can delete it wherever it lies. The tests check four things. Every drag from a processor leaves
 * its own file in `getDragFileFolder`, a child of the platform temp folder. `removeStaleDragFiles`
 * removes only old `.mid`/`.wav` files directly in a real folder. Constructing a processor cleans
 * its own folder. `withDefaultExtension` adds an extension only when the name has none.
 */
#include "core/DragFileFolder.h"
#include "core/DuvaKAudioProcessor.h"
#include "core/ExportTargets.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace
{
class DragFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The UUID suffix keeps repeated or parallel runs from sharing one folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("duvak-drag-files-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        // Deleting the folder does not reach files written into the plug-in's drag folder or the
        // shared temp folder, so every file in `made` is deleted as well.
        folder.deleteRecursively();
        for (const auto& f : made)
            f.deleteFile();
    }

    // A file last written the given number of days ago.
    juce::File writeAged (const juce::File& parent, const juce::String& name, double daysOld)
    {
        const juce::File f = parent.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("x"));
        // A negative age gives a modification time in the future, which the "from the future" case
        // relies on.
        EXPECT_TRUE (f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (daysOld)));
        made.push_back (f);
        return f;
    }

    juce::File folder;
    std::vector<juce::File> made;
};
} // namespace

// A host may play a dragged file from where it lies: a later drag, or the instance going away,
// must not pull an earlier one out from under its clip.
TEST_F (DragFiles, EveryDragKeepsItsFileInThePluginsOwnFolder)
{
    std::vector<juce::File> dragged;
    {
        // The processor lives only inside this block, so the checks below run after it is
        // destroyed and show that destruction leaves the dragged files in place.
        DuvaKAudioProcessor processor;
        // A 0.25 s result holding one kick gives both exports some content.
        processor.result.durationSec = 0.25;
        processor.addHit (0.05, Inst::Kick, 0.9f);
        // Even passes export MIDI and odd passes export audio, so two files of each kind are made.
        for (int i = 0; i < 4; ++i)
            dragged.emplace_back (i % 2 == 0 ? processor.exportMidiForDrag (processor.quantize)
                                             : processor.exportAudioForDrag());
        // The dragged files are listed for `TearDown`, since they land in the shared drag folder
        // rather than in the test's own folder.
        made.insert (made.end(), dragged.begin(), dragged.end());
    }

    const juce::File own = getDragFileFolder();
    // The plug-in's folder must be a child of the temp folder, never the temp folder itself.
    EXPECT_EQ (own.getParentDirectory(), platform::getTempFolder());
    EXPECT_NE (own, platform::getTempFolder());
    for (size_t i = 0; i < dragged.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (dragged[i].existsAsFile());
        EXPECT_EQ (dragged[i].getParentDirectory(), own);
    }
}

TEST_F (DragFiles, CleanUpRemovesOnlyDragFilesOlderThanAWeek)
{
    const juce::File sub = folder.getChildFile ("kept folder");
    ASSERT_TRUE (sub.createDirectory().wasOk());

    // Only age and extension decide removal. A file 8 days old goes while one 6.9 days old stays,
    // and 60-day-old files without `.mid`/`.wav` stay. The `.WAV` case shows the extension match
    // ignores case.
    const struct { const char* name; double days; bool removed; } cases[] = {
        { "old loop_1.mid", 8.0, true },
        { "old loop (resynth)_2.WAV", 30.0, true },
        { "almost a week_3.mid", 6.9, false },
        { "fresh_4.wav", 0.0, false },
        { "someone else's notes.txt", 60.0, false },
        { "no extension", 60.0, false },
        { "from the future_5.mid", -2.0, false },
    };
    std::vector<juce::File> files;
    for (const auto& c : cases)
        files.push_back (writeAged (folder, c.name, c.days));
    const juce::File nested = writeAged (sub, "old nested_6.mid", 30.0);
    // The subfolder is backdated too, so its age alone would not save it if directories were
    // cleaned.
    sub.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (30));

    // The return value counts removed files, here the two cases marked removed.
    EXPECT_EQ (removeStaleDragFiles (folder, juce::Time::getCurrentTime()), 2);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (files[i].existsAsFile(), ! cases[i].removed);
    }
    EXPECT_TRUE (nested.existsAsFile()); // only the folder's own files, not below it
    EXPECT_TRUE (sub.isDirectory());

    // A folder that does not exist yields zero removals.
    EXPECT_EQ (removeStaleDragFiles (folder.getChildFile ("missing"), juce::Time::getCurrentTime()), 0);
}

// Another user of a shared temporary folder may plant a link under the plug-in's folder name:
// the clean-up must not follow it into wherever it points.
TEST_F (DragFiles, CleanUpNeverFollowsALinkToAnotherFolder)
{
    const juce::File target = folder.getChildFile ("someone's music");
    ASSERT_TRUE (target.createDirectory().wasOk());
    const juce::File song = writeAged (target, "old song.wav", 30.0);
    const juce::File link = folder.getChildFile ("link");
    // The link points at a folder holding a 30-day-old `.wav`, which would be removed if the
    // clean-up followed it.
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    // `isOwnRealFolder` is false for a link and for a plain file, and true only for the real
    // directory.
    EXPECT_FALSE (platform::isOwnRealFolder (link));
    EXPECT_EQ (removeStaleDragFiles (link, juce::Time::getCurrentTime()), 0);
    EXPECT_TRUE (song.existsAsFile());
    EXPECT_FALSE (platform::isOwnRealFolder (song));
    EXPECT_TRUE (platform::isOwnRealFolder (target));
}

// A new plug-in instance cleans its own folder, never the shared temporary folder around it.
TEST_F (DragFiles, ANewProcessorCleansItsOwnFolderOnly)
{
    // The UUID tag keeps these names unique in folders that other runs and processes share.
    const juce::String tag = juce::Uuid().toString();
    const juce::File staleOwn = writeAged (getDragFileFolder(), "stale " + tag + "_1.mid", 8.0);
    const juce::File freshOwn = writeAged (getDragFileFolder(), "fresh " + tag + "_2.wav", 1.0);
    // This stale `.mid` would be removed if the clean-up ran on the shared temp folder.
    const juce::File staleElsewhere = writeAged (platform::getTempFolder(), "not ours " + tag + "_3.mid", 8.0);

    // Construction alone must run the clean-up, since no other call follows before the checks.
    DuvaKAudioProcessor processor;
    EXPECT_FALSE (staleOwn.exists());
    EXPECT_TRUE (freshOwn.existsAsFile());
    EXPECT_TRUE (staleElsewhere.existsAsFile());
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
        // A name that already has an extension keeps it exactly as typed, even a different one or
        // one in another case; `v1.2` counts as having the extension `.2`.
        EXPECT_EQ (withDefaultExtension (dir.getChildFile (c.chosen), ".mid"), dir.getChildFile (c.expected));
    }
    EXPECT_EQ (withDefaultExtension (dir.getChildFile ("bounce"), ".wav"), dir.getChildFile ("bounce.wav"));
    // An empty `File` comes back empty, so the caller can still tell that the chooser was
    // cancelled.
    EXPECT_EQ (withDefaultExtension (juce::File(), ".mid"), juce::File()); // a cancelled chooser stays cancelled
}
