/*
 * Tests two file helpers in a fresh temporary folder made before each test and deleted after:
 * writeFileSafely, which fills a stream through a callback and replaces the target only when the
 * callback returns true, and createUniqueExportFile, which creates a file with a legal name that
 * no other call gets, even from threads calling it at once.
 */
#include "core/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{
class SafeFileWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ctest runs the tests of this file in parallel processes: each gets its own folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("duvak-safe-write-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

// True only when the stream accepted every byte; strlen leaves the terminating zero out of the
// file.
bool writeText (juce::OutputStream& out, const char* text)
{
    return out.write (text, std::strlen (text));
}

TEST_F (SafeFileWrite, ReplacesOnlyAfterASuccessfulWrite)
{
    // The sub folder does not exist yet, so this first write also shows that the missing parent
    // folder is created.
    const juce::File target = folder.getChildFile ("sub/target.bin");
    ASSERT_TRUE (writeFileSafely (target, 64, [] (juce::OutputStream& out) { return writeText (out, "first"); }));
    EXPECT_EQ (target.loadFileAsString(), "first");

    // Content that fails part way: the old file stays, nothing else is left in the folder.
    EXPECT_FALSE (writeFileSafely (target, 64, [] (juce::OutputStream& out) {
        writeText (out, "partial");
        return false;
    }));
    EXPECT_EQ (target.loadFileAsString(), "first");
    // Only files are counted in sub, so one means the failed write left no temporary file beside
    // the target.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    EXPECT_FALSE (writeFileSafely (juce::File(), 64, [] (juce::OutputStream&) { return true; }));
    // A folder the operating system never lets anyone create files in.
    EXPECT_FALSE (writeFileSafely (juce::File ("/proc/self/duvak-test.bin"), 64, [] (juce::OutputStream&) { return true; }));
}

TEST_F (SafeFileWrite, UniqueExportNamesNeverCollide)
{
    std::vector<std::vector<juce::File>> made (4);
    std::vector<std::thread> threads;
    // Four threads each make 100 files from the same base name, whose colon and slash must be made
    // legal.
    for (auto& list : made)
        threads.emplace_back ([&list, this] {
            for (int i = 0; i < 100; ++i)
                list.push_back (createUniqueExportFile (folder, "Loop: take/1", ".mid"));
        });
    for (auto& t : threads)
        t.join();

    std::set<juce::String> names;
    for (const auto& list : made)
        for (const auto& f : list)
        {
            ASSERT_TRUE (f.existsAsFile());
            EXPECT_EQ (f.getParentDirectory(), folder);
            EXPECT_TRUE (f.getFileName().startsWith (juce::File::createLegalFileName ("Loop: take/1") + "_"));
            EXPECT_TRUE (f.hasFileExtension ("mid"));
            // insert returns false in second for a name already seen, so any collision between
            // threads fails here.
            EXPECT_TRUE (names.insert (f.getFileName()).second);
        }
    EXPECT_EQ (names.size(), 400u);

    // Asking for a file in a folder that does not exist gives back a default juce::File instead of
    // a created one.
    EXPECT_EQ (createUniqueExportFile (folder.getChildFile ("missing"), "x", ".wav"), juce::File());
}
} // namespace
