// The analysis hand-off as the user meets it: load a loop, let the timer adopt the result, and
// change the document while runs are under way.

#include "core/DuvaKAudioProcessor.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct Event
{
    double time;
    int inst;
};

// A loop rendered from the factory patches, written as a 16-bit WAV.
juce::File writeLoop (const juce::File& file, const std::vector<Event>& events, double seconds, std::uint32_t seed)
{
    const int n = (int) (seconds * 44100.0);
    juce::AudioBuffer<float> b (1, n);
    b.clear();
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto hit = renderPatch (getFactoryPatch (events[i].inst), 44100.0, 44100, 0.9f, 0.0f, 1.0f,
                                      seed + (std::uint32_t) i);
        const int start = (int) std::lround (events[i].time * 44100.0);
        for (int k = 0; k < (int) hit.size() && start + k < n; ++k)
            b.addSample (0, start + k, 0.5f * hit[(size_t) k]);
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (b, 0, n);
    return file;
}

std::vector<Event> backBeat (int bars)
{
    std::vector<Event> events;
    for (int bar = 0; bar < bars; ++bar)
    {
        const double t0 = bar * 2.0; // 120 BPM
        events.push_back ({ t0, Inst::Kick });
        events.push_back ({ t0 + 0.5, Inst::Snare });
        events.push_back ({ t0 + 1.0, Inst::Kick });
        events.push_back ({ t0 + 1.5, Inst::Snare });
    }
    return events;
}

struct CountingListener : DuvaKAudioProcessor::Listener
{
    int calls = 0;
    void processorChanged() override { ++calls; }
};

// Runs the message loop (the processor's timer) until the running analysis has been adopted.
bool waitForAdoption (DuvaKAudioProcessor& p, int timeoutMs = 600000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (! p.analysing.load() && ! p.resultReady.load())
            return true;
    }
    return false;
}

class AnalysisHandOff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("duvak-handoff");
        folder.createDirectory();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

TEST_F (AnalysisHandOff, LoadedLoopIsAnalysedAndAdopted)
{
    DuvaKAudioProcessor p;
    CountingListener listener;
    p.addListener (&listener);
    p.nextHitId = 100;

    ASSERT_TRUE (p.loadLoop (writeLoop (folder.getChildFile ("loop.wav"), backBeat (2), 4.0, 5001)));
    EXPECT_TRUE (p.analysing.load());
    ASSERT_TRUE (waitForAdoption (p));

    const auto& r = p.result;
    EXPECT_NEAR (r.bpm, 120.0, 1.2);
    ASSERT_GE (r.hits.size(), 8u);
    EXPECT_EQ (r.hits.front().id, 100); // renumbered from nextHitId
    int kicks = 0, snares = 0;
    for (const auto& h : r.hits)
    {
        kicks += h.effectiveInst() == Inst::Kick;
        snares += h.effectiveInst() == Inst::Snare;
    }
    EXPECT_GE (kicks, 3);
    EXPECT_GE (snares, 3);
    EXPECT_TRUE (p.lanes[Inst::Kick]);
    EXPECT_FALSE (p.lanes[Inst::Cowbell]);
    EXPECT_FALSE (p.previewAudio.load()->audio.empty());
    EXPECT_GT (listener.calls, 0);
    EXPECT_EQ (p.getStatusText(), "Done");
    p.removeListener (&listener);
}

// Loading a second loop stops the first run; only the second result reaches the document.
// Hit edits and reassignments during a run change the document, never the running analysis.
TEST_F (AnalysisHandOff, DocumentChangesDuringARun)
{
    DuvaKAudioProcessor p;
    ASSERT_TRUE (p.loadLoop (writeLoop (folder.getChildFile ("first.wav"), backBeat (4), 8.0, 6001)));
    p.addHit (0.1, Inst::Clap, 0.5f);
    p.relabelHit (p.result.hits[0].id, Inst::Rim);
    ASSERT_TRUE (p.loadLoop (writeLoop (folder.getChildFile ("second.wav"), { { 0.0, Inst::Kick }, { 1.0, Inst::Kick } },
                                        2.0, 7001)));
    p.analysisInput.mix.setSize (0, 0); // the run works on its own copy
    p.userExamples.clear();
    ASSERT_TRUE (waitForAdoption (p));
    EXPECT_NEAR (p.result.durationSec, 2.0, 0.01);
    EXPECT_EQ (p.sourceFile.getFileName(), "second.wav");
}

TEST_F (AnalysisHandOff, GrooveDuringARunDropsTheRun)
{
    DuvaKAudioProcessor p;
    ASSERT_TRUE (p.loadLoop (writeLoop (folder.getChildFile ("loop.wav"), backBeat (2), 4.0, 8001)));
    p.applyFactoryGroove (0);
    EXPECT_FALSE (p.analysing.load());
    ASSERT_TRUE (waitForAdoption (p));
    EXPECT_EQ (p.result.summary, p.factoryGrooves[0].name + " (" + p.factoryGrooves[0].genre + ")");
}

TEST_F (AnalysisHandOff, DestroyingMidAnalysisWaitsForTheWorker)
{
    for (int round = 0; round < 3; ++round)
    {
        DuvaKAudioProcessor p;
        ASSERT_TRUE (p.loadLoop (writeLoop (folder.getChildFile ("loop.wav"), backBeat (2), 4.0, 9001)));
        juce::Thread::sleep (round * 5);
    }
}

// A correction teaches the classifier: after reassigning one hit, a re-analysis gives the
// same sound the corrected instrument.
TEST_F (AnalysisHandOff, ReassignThenReanalyse)
{
    DuvaKAudioProcessor p;
    std::vector<Event> toms;
    for (int i = 0; i < 8; ++i)
        toms.push_back ({ i * 0.5, Inst::TomM });
    ASSERT_TRUE (p.loadLoop (writeLoop (folder.getChildFile ("toms.wav"), toms, 4.0, 4242)));
    ASSERT_TRUE (waitForAdoption (p));
    ASSERT_FALSE (p.result.hits.empty());

    const int target = Inst::Conga;
    const int relabelled = p.result.hits[0].id;
    p.relabelHit (relabelled, target);
    ASSERT_EQ (p.userExamples.size(), 1u);
    p.reanalyse();
    ASSERT_TRUE (waitForAdoption (p));

    int asTarget = 0;
    for (const auto& h : p.result.hits)
        asTarget += h.suggestion == target;
    EXPECT_GE (asTarget, (int) p.result.hits.size() / 2);
}
