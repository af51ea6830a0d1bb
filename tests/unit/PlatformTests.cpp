#include "platform/Platform.h"
#include "platform/PerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace
{
#if JUCE_WINDOWS
// The folder an environment variable names, as the operating system spells it.
juce::File folderFromEnvironment (const char* name)
{
    const juce::String value (juce::SystemStats::getEnvironmentVariable (name, {}));
    return value.isNotEmpty() && juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
}
#endif

std::atomic<int> liveScratch { 0 };

struct Scratch
{
    Scratch() { ++liveScratch; }
    ~Scratch() { --liveScratch; }
    std::vector<float> samples;
};

// Uses the thread's scratch the way the analysis does: fills it, and reads it back.
bool useScratch()
{
    auto& s = platform::perThread<Scratch>();
    s.samples.assign (4096, 0.5f);
    return &platform::perThread<Scratch>() == &s && s.samples.size() == 4096;
}

// A thread's objects die as it ends, which the operating system finishes a moment after a join
// returns for some thread kinds; wait a little for the count rather than race it.
bool liveScratchSettlesAt (int expected)
{
    for (int i = 0; i < 500 && liveScratch.load() != expected; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return liveScratch.load() == expected;
}

struct ScratchThread : juce::Thread
{
    ScratchThread() : juce::Thread ("scratch") {}
    void run() override { ok = useScratch(); }
    std::atomic<bool> ok { false };
};
} // namespace

TEST (Platform, UserDataRootIsThePerUserApplicationDataFolder)
{
    const juce::File root = platform::getUserDataRoot();
    EXPECT_TRUE (juce::File::isAbsolutePath (root.getFullPathName()));
    EXPECT_EQ (root, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
#if JUCE_WINDOWS
    // The roaming folder, not the machine-local one: kits follow the user between machines.
    const juce::File roaming = folderFromEnvironment ("APPDATA");
    ASSERT_NE (roaming, juce::File()) << "APPDATA is not set";
    EXPECT_EQ (root, roaming);
    const juce::File local = folderFromEnvironment ("LOCALAPPDATA");
    if (local != juce::File())
    {
        EXPECT_NE (root, local);
    }
#else
    EXPECT_TRUE (root.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory))
                 || root == juce::File::getSpecialLocation (juce::File::userHomeDirectory));
#endif
}

TEST (Platform, UserDataRootOverrideIsUsedAndCleared)
{
    const juce::File standard = platform::getUserDataRoot();
    const juce::File redirected = platform::getTempFolder().getChildFile ("duvak-platform-override");
    platform::setUserDataRootForTesting (redirected);
    EXPECT_EQ (platform::getUserDataRoot(), redirected);
    platform::setUserDataRootForTesting (juce::File());
    EXPECT_EQ (platform::getUserDataRoot(), standard);
}

// Exports are written here and handed to the host by path: the folder must exist and take a
// file whose name and contents come back as written.
TEST (Platform, TempFolderExistsAndTakesFiles)
{
    const juce::File temp = platform::getTempFolder();
    ASSERT_TRUE (temp.isDirectory()) << temp.getFullPathName();
#if JUCE_WINDOWS
    const juce::File fromEnvironment = folderFromEnvironment ("TEMP");
    if (fromEnvironment != juce::File())
    {
        EXPECT_EQ (temp, fromEnvironment);
    }
#endif
    const juce::File probe = temp.getNonexistentChildFile ("duvak platform probe ä", ".mid", false);
    ASSERT_TRUE (probe.replaceWithText ("MThd"));
    EXPECT_TRUE (probe.existsAsFile());
    EXPECT_EQ (probe.getParentDirectory(), temp);
    EXPECT_EQ (probe.loadFileAsString(), "MThd");
    EXPECT_TRUE (probe.deleteFile());
}

// The clock measures analysis stages: it must move forward at the rate it claims, at
// microsecond resolution or finer. The bounds are loose; this checks the scale, not speed.
TEST (Platform, ClockIsMonotonicAtItsStatedRate)
{
    const std::int64_t perSecond = platform::getHighResolutionTicksPerSecond();
    ASSERT_GE (perSecond, 1000000);
    EXPECT_EQ (perSecond, platform::getHighResolutionTicksPerSecond());

    std::int64_t previous = platform::getHighResolutionTicks();
    for (int i = 0; i < 10000; ++i)
    {
        const std::int64_t now = platform::getHighResolutionTicks();
        ASSERT_GE (now, previous);
        previous = now;
    }

    const auto wallStart = std::chrono::steady_clock::now();
    const std::int64_t start = platform::getHighResolutionTicks();
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    const std::int64_t ticks = platform::getHighResolutionTicks() - start;
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    const double clockSeconds = (double) ticks / (double) perSecond;
    EXPECT_GE (clockSeconds, 0.045);
    EXPECT_NEAR (clockSeconds, wallSeconds, 0.05 + 0.1 * wallSeconds);
}

TEST (Platform, PerThreadObjectsAreOnePerLiveThread)
{
    Scratch* mine = &platform::perThread<Scratch>();
    EXPECT_EQ (&platform::perThread<Scratch>(), mine);

    constexpr int threads = 8;
    std::vector<const Scratch*> seen (threads, nullptr);
    std::atomic<int> arrived { 0 };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back ([&, i] {
            seen[(size_t) i] = &platform::perThread<Scratch>();
            // Stay alive until every thread has its object, so no address can be reused.
            ++arrived;
            while (arrived.load() < threads)
                std::this_thread::yield();
        });
    for (auto& t : pool)
        t.join();

    std::set<const Scratch*> distinct (seen.begin(), seen.end());
    distinct.insert (mine);
    EXPECT_EQ (distinct.size(), (size_t) threads + 1);
}

// Every analysis run ends its worker threads; each end must free the thread's scratch without
// touching freed memory (the plug-in lives in the host's process, and a fault there ends it).
TEST (Platform, PerThreadObjectsDieWithTheirThreads)
{
    platform::perThread<Scratch>(); // this thread's own stays for the whole run
    const int before = liveScratch.load();

    for (int round = 0; round < 64; ++round)
    {
        bool ok = false;
        std::thread t ([&ok] { ok = useScratch(); });
        t.join();
        ASSERT_TRUE (ok);

        // JUCE's threads, which the analysis uses, start through the C run-time, not pthreads.
        ScratchThread jt;
        ASSERT_TRUE (jt.startThread());
        ASSERT_TRUE (jt.waitForThreadToExit (10000));
        ASSERT_TRUE (jt.ok.load());
    }
    EXPECT_TRUE (liveScratchSettlesAt (before)) << liveScratch.load() - before << " thread objects outlived their threads";
}
