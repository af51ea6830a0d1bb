// Slot samples decoded in the background: the same bank as the synchronous load, the newest
// request winning, and nothing called after the processor is gone.

#include "core/DuvaKAudioProcessor.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
std::vector<float> decayingTone (int length, float frequency)
{
    std::vector<float> s ((size_t) length);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.6f * std::sin ((float) i * frequency) * std::exp (-(float) i / 3000.0f);
    return s;
}

// Runs the message loop until the handler reported or the time is up.
bool pumpUntil (const std::optional<bool>& reported, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The dispatch loop is run in 5 ms slices so that a completion handler posted to the message
    // thread can run while the test waits.
    while (! reported.has_value() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // False on timeout, so the caller's ASSERT stops the test before it dereferences an empty
    // optional.
    return reported.has_value();
}

// Each test gets a fresh temporary folder with two decodable WAVs and one text file that cannot be
// decoded; TearDown deletes the folder.
class SlotSampleDecodeThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("duvak-slot-samples");
        dir.createDirectory();
        // The two tones differ in length (6000 vs 9000 samples) and frequency, so a bank built
        // from the wrong file cannot match sample for sample.
        soft = writeMonoWav (dir.getChildFile ("soft.wav"), decayingTone (6000, 0.03f));
        hard = writeMonoWav (dir.getChildFile ("hard.wav"), decayingTone (9000, 0.07f));
        text = dir.getChildFile ("notes.txt");
        text.replaceWithText ("not audio");
    }
    void TearDown() override { dir.deleteRecursively(); }

    // The bank is read through the slot's load(); comparing the returned shared_ptrs by identity
    // shows whether a request replaced it.
    std::shared_ptr<const SampleBank> bankOf (DuvaKAudioProcessor& p, int slot) { return p.engine.slots[slot].bank.load(); }

    juce::File dir, soft, hard, text;
};

// Compares layer ranges, sample counts and the first sample's audio of each layer, value by value;
// an ASSERT here returns only from this helper.
void expectSameBank (const SampleBank& a, const SampleBank& b)
{
    ASSERT_EQ (a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (a.layers[i].lo, b.layers[i].lo);
        EXPECT_EQ (a.layers[i].hi, b.layers[i].hi);
        ASSERT_EQ (a.layers[i].samples.size(), b.layers[i].samples.size());
        const auto& x = a.layers[i].samples[0]->buffer;
        const auto& y = b.layers[i].samples[0]->buffer;
        ASSERT_EQ (x.getNumChannels(), y.getNumChannels());
        ASSERT_EQ (x.getNumSamples(), y.getNumSamples());
        for (int c = 0; c < x.getNumChannels(); ++c)
            for (int n = 0; n < x.getNumSamples(); ++n)
                ASSERT_EQ (x.getSample (c, n), y.getSample (c, n));
    }
}
} // namespace

TEST_F (SlotSampleDecodeThreads, BackgroundDecodeGivesTheSynchronousBank)
{
    DuvaKAudioProcessor sync, background;
    // The synchronous path reports success even with the text file among the three, so a partly
    // usable list is accepted.
    ASSERT_TRUE (sync.setSlotSamples (Inst::Snare, { soft, text, hard }));

    std::optional<bool> loaded;
    std::vector<DuvaKAudioProcessor::FileProblem> refused;
    background.setSlotSamplesInBackground (Inst::Snare, { soft, text, hard }, [&] (bool ok, const auto& why)
    {
        loaded = ok;
        refused = why;
    });
    ASSERT_TRUE (pumpUntil (loaded));
    EXPECT_TRUE (*loaded);
    // the file that gave nothing is named with a reason, the ones that loaded are not
    ASSERT_EQ (refused.size(), 1u);
    EXPECT_EQ (refused[0].file, text);
    EXPECT_TRUE (refused[0].reason.isNotEmpty());

    const auto a = bankOf (sync, Inst::Snare), b = bankOf (background, Inst::Snare);
    ASSERT_NE (b, nullptr);
    // Two layers, one for each decodable file; the text file adds none.
    EXPECT_EQ (b->layers.size(), 2u);
    expectSameBank (*a, *b);
}

TEST_F (SlotSampleDecodeThreads, FailedOrRefusedRequestsKeepTheBank)
{
    DuvaKAudioProcessor p;
    ASSERT_TRUE (p.setSlotSamples (Inst::Kick, { hard }));
    const auto before = bankOf (p, Inst::Kick);

    struct Case { const char* name; int slot; juce::Array<juce::File> files; };
    const Case cases[] = {
        { "only unreadable files", Inst::Kick, { text, dir.getChildFile ("missing.wav") } },
        { "no files", Inst::Kick, {} },
        { "slot below range", -1, { soft } },
        { "slot above range", numInstruments, { soft } },
    };
    // One processor serves every case, so each case also shows that the earlier failures left the
    // kick's bank alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<bool> loaded;
        p.setSlotSamplesInBackground (c.slot, c.files, [&] (bool ok, const auto&) { loaded = ok; });
        ASSERT_TRUE (pumpUntil (loaded));
        EXPECT_FALSE (*loaded);
        // The kick's bank is checked even for the out-of-range slots, and it must be the same
        // pointer, not merely equal content.
        EXPECT_EQ (bankOf (p, Inst::Kick), before);
    }
}

// Two drops in quick succession: whichever decode finishes last, the second drop's files end up
// in the bank and the first reports that it installed nothing.
TEST_F (SlotSampleDecodeThreads, NewestRequestWins)
{
    DuvaKAudioProcessor p;
    std::optional<bool> first, second;
    p.setSlotSamplesInBackground (Inst::HatC, { soft, hard }, [&] (bool ok, const auto&) { first = ok; });
    p.setSlotSamplesInBackground (Inst::HatC, { hard }, [&] (bool ok, const auto&) { second = ok; });
    ASSERT_TRUE (pumpUntil (first));
    ASSERT_TRUE (pumpUntil (second));
    // The first request reports false although its files decode, because a newer request for the
    // slot exists.
    EXPECT_FALSE (*first);
    EXPECT_TRUE (*second);
    ASSERT_EQ (bankOf (p, Inst::HatC)->layers.size(), 1u);
    EXPECT_EQ (bankOf (p, Inst::HatC)->layers[0].samples[0]->name, "hard.wav");

    // A synchronous load after a background request supersedes it as well.
    std::optional<bool> stale;
    p.setSlotSamplesInBackground (Inst::HatC, { soft, hard }, [&] (bool ok, const auto&) { stale = ok; });
    // The synchronous load runs before the message loop is pumped, so the background result can
    // only arrive after it and must not replace it.
    ASSERT_TRUE (p.setSlotSamples (Inst::HatC, { soft }));
    ASSERT_TRUE (pumpUntil (stale));
    EXPECT_FALSE (*stale);
    EXPECT_EQ (bankOf (p, Inst::HatC)->layers[0].samples[0]->name, "soft.wav");
}

TEST_F (SlotSampleDecodeThreads, ProcessorDeletedWhileDecodingCallsNothing)
{
    bool called = false;
    {
        DuvaKAudioProcessor p;
        // The processor is destroyed right after queuing the decode; `called` outlives it, so a
        // late handler would be seen.
        p.setSlotSamplesInBackground (Inst::Clap, { soft, hard }, [&] (bool, const auto&) { called = true; });
    }
    // There is no report to wait for, so the loop runs a fixed 20 slices of 5 ms.
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FALSE (called);
}
