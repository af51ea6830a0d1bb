#include "AllocationCounter.h"
#include "core/DuvaKAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = true, isPlaying = true, hasPpq = true;
    double bpm = 120.0, ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        info.setBpm (bpm);
        if (hasPpq)
            info.setPpqPosition (ppq);
        return info;
    }
};

class ProcessorAudio : public ::testing::Test
{
protected:
    void prepare (double sampleRate, int blockSize, int channels = 2)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (channels, blockSize);
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // A result with one hit per (time, instrument, velocity) at the given tempo and length.
    void setHits (std::vector<std::tuple<double, int, float>> hits, double bpm = 120.0, double loopBeats = 4.0)
    {
        AnalysisResult r;
        r.bpm = bpm;
        r.loopBeats = loopBeats;
        for (auto [time, inst, velocity] : hits)
        {
            Hit h;
            h.time = time;
            h.inst = h.suggestion = inst;
            h.velocity = velocity;
            r.hits.push_back (h);
        }
        processor.result = std::move (r);
        processor.rebuildPreviewSet();
        processor.rebuildPreviewAudioSet();
    }

    void setAudio (std::vector<float> audio, double loopBeats = 4.0)
    {
        AnalysisResult r;
        r.loopBeats = loopBeats;
        r.analysisAudio = std::move (audio);
        processor.result = std::move (r);
        processor.rebuildPreviewAudioSet();
        processor.rebuildPreviewSet();
    }

    const std::vector<TriggerEvent>& run (juce::MidiBuffer midi = {})
    {
        processor.processBlock (buffer, midi);
        return processor.getLastBlockEvents();
    }

    DuvaKAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    FakePlayHead head;
};

float peakOf (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
    return peak;
}
} // namespace

TEST_F (ProcessorAudio, MidiNotesThroughTheNoteMap)
{
    prepare (48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 10);  // kick, full velocity
    midi.addEvent (juce::MidiMessage::noteOn (3, 38, (juce::uint8) 64), -5);   // snare, clamped to 0
    midi.addEvent (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 0), 20);    // velocity 0: nothing
    midi.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), 30);  // no instrument holds 100
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 40);
    midi.addEvent (juce::MidiMessage::noteOn (1, 46, (juce::uint8) 100), 259); // open hat, clamped to 255

    const auto& events = run (midi);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].slot, Inst::Snare);
    EXPECT_EQ (events[0].sampleOffset, 0);
    EXPECT_FLOAT_EQ (events[0].velocity, 64.0f / 127.0f);
    EXPECT_EQ (events[1].slot, Inst::Kick);
    EXPECT_EQ (events[1].sampleOffset, 10);
    EXPECT_FLOAT_EQ (events[1].velocity, 1.0f);
    EXPECT_EQ (events[2].slot, Inst::HatO);
    EXPECT_EQ (events[2].sampleOffset, 255);
    EXPECT_GT (peakOf (buffer), 0.0f);

    // Two instruments on one note: the earlier one in the table plays.
    processor.noteMap[Inst::Clap].store (38);
    juce::MidiBuffer shared;
    shared.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100), 0);
    ASSERT_EQ (run (shared).size(), 1u);
    EXPECT_EQ (processor.getLastBlockEvents()[0].slot, Inst::Snare);
}

TEST_F (ProcessorAudio, ZeroSampleBlockReturnsAtOnce)
{
    prepare (48000.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.engine.getNumActiveVoices(), 0);
}

// Every preview hit sounds exactly once per pass of the loop, whatever the block size: no hit
// is lost at a block boundary and none sounds twice.
TEST_F (ProcessorAudio, EveryHitSoundsOncePerPass)
{
    for (double sr : { 44100.0, 48000.0 })
        for (int block : { 1, 7, 64, 127, 256, 441, 512, 1000, 2048 })
        {
            SCOPED_TRACE (testing::Message() << "rate " << sr << " block " << block);
            DuvaKAudioProcessor p;
            p.setRateAndBufferSizeDetails (sr, block);
            p.prepareToPlay (sr, block);
            p.previewOriginal.store (0);

            // Hits on, just before and just after block boundaries, and at the loop's edges.
            AnalysisResult r;
            r.bpm = 120.0;
            r.loopBeats = 4.0;
            std::vector<double> times { 0.0, 1.999 };
            for (int k = 1; k < 8; ++k)
            {
                const double boundary = k * 37 * block / sr;
                if (boundary < 1.99)
                    for (double d : { -1.0e-6, 0.0, 1.0e-6, -0.4 / sr, 0.4 / sr })
                        times.push_back (boundary + d);
            }
            for (size_t i = 0; i < times.size(); ++i)
            {
                Hit h;
                h.time = times[i];
                h.inst = h.suggestion = Inst::Kick;
                h.velocity = (float) (i + 1) / 1000.0f; // identifies the hit
                r.hits.push_back (h);
            }
            p.result = std::move (r);
            p.rebuildPreviewSet();
            p.setPlaying (true);

            const int passes = 2;
            const auto total = (long) (passes * 2.0 * sr) - 2 * block;
            std::map<float, int> counts;
            juce::AudioBuffer<float> b (2, block);
            juce::MidiBuffer midi;
            for (long done = 0; done < total; done += block)
            {
                p.processBlock (b, midi);
                for (const auto& e : p.getLastBlockEvents())
                    ++counts[e.velocity];
            }
            for (size_t i = 0; i < times.size(); ++i)
            {
                const float v = (float) (i + 1) / 1000.0f;
                // The last pass may be cut short by the final block only for the last hits.
                if (times[i] < 1.9)
                    EXPECT_EQ (counts[v], passes) << "hit at " << times[i];
                else
                    EXPECT_GE (counts[v], passes - 1) << "hit at " << times[i];
                EXPECT_LE (counts[v], passes) << "hit at " << times[i];
            }
        }
}

TEST_F (ProcessorAudio, LoopWrapInsideABlock)
{
    prepare (44100.0, 1000);
    processor.previewOriginal.store (0);
    setHits ({ { 0.0, Inst::Kick, 0.9f }, { 1.0, Inst::Snare, 0.8f } }); // 2 s loop = 88200 samples
    processor.setPlaying (true);

    std::vector<std::pair<long, int>> heard; // absolute sample, slot
    for (long start = 0; start < 88200 + 2000; start += 1000)
        for (const auto& e : run())
            heard.push_back ({ start + e.sampleOffset, e.slot });

    ASSERT_EQ (heard.size(), 3u);
    EXPECT_EQ (heard[0], std::make_pair (0L, (int) Inst::Kick));
    EXPECT_EQ (heard[1], std::make_pair (44100L, (int) Inst::Snare));
    EXPECT_EQ (heard[2], std::make_pair (88200L, (int) Inst::Kick)); // offset 200 of the block at 88000
    EXPECT_NEAR (processor.loopBeatPos, (91000 - 88200) / 22050.0, 1e-9); // after the block at 90000
}

TEST_F (ProcessorAudio, HostSyncFollowsAndRelocates)
{
    prepare (48000.0, 480); // a block is 0.02 beats at 120 BPM
    processor.setPlayHead (&head);
    setParameter ("syncToHost", 1.0f);
    processor.previewOriginal.store (0);
    setHits ({ { 0.25, Inst::Kick, 1.0f } }); // 4-beat loop

    const double block = 480.0 / 48000.0 * 2.0;
    head.ppq = 9.0; // first synced block relocates to fmod (9, 4)
    run();
    EXPECT_NEAR (processor.loopBeatPos, 1.0 + block, 1e-9);

    head.ppq = 9.0 + block + 0.02; // within 0.02 of the expected position: followed smoothly
    run();
    EXPECT_NEAR (processor.loopBeatPos, 1.0 + 2 * block, 1e-9);

    head.ppq = 9.0 + 2 * block + 0.02 + 0.03; // further off: relocates
    run();
    EXPECT_NEAR (processor.loopBeatPos, std::fmod (head.ppq, 4.0) + block, 1e-9);

    head.ppq = -1.0; // before the song start: beat 3 of the loop
    run();
    EXPECT_NEAR (processor.loopBeatPos, 3.0 + block, 1e-9);

    // Host stopped: no preview, but live MIDI still plays.
    head.isPlaying = false;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100), 5);
    head.ppq = 0.24;
    const auto& events = run (midi);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].slot, Inst::Snare);
    EXPECT_NEAR (processor.loopBeatPos, 3.0 + block, 1e-9);

    // No position from the host: the preview stops for the block.
    head.isPlaying = true;
    head.hasPosition = false;
    EXPECT_TRUE (run().empty());
}

TEST_F (ProcessorAudio, AudioPreviewInterpolatesAndFillsChannels)
{
    std::vector<float> ramp (100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 100.0f;

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        DuvaKAudioProcessor p;
        p.setRateAndBufferSizeDetails (88200.0, 8); // half speed: every other sample interpolated
        p.prepareToPlay (88200.0, 8);
        AnalysisResult r;
        r.analysisAudio = ramp;
        p.result = std::move (r);
        p.rebuildPreviewAudioSet();
        p.setPlaying (true);

        juce::AudioBuffer<float> b (channels, 8);
        juce::MidiBuffer midi;
        p.processBlock (b, midi);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_NEAR (b.getSample (0, i), i * 0.005f, 1e-6f);
            if (channels == 2)
            {
                EXPECT_EQ (b.getSample (1, i), b.getSample (0, i));
            }
        }
        EXPECT_NEAR (p.playPosition.load(), 4.0 / 100.0, 1e-6);
        EXPECT_EQ (p.loopBeatPos, 0.0);
    }
}

TEST_F (ProcessorAudio, MasterGainScalesTheOutput)
{
    prepare (44100.0, 64);
    setAudio (std::vector<float> (1000, 0.5f));
    processor.setPlaying (true);
    run();
    EXPECT_NEAR (buffer.getSample (0, 10), 0.5f, 1e-6f);

    setParameter ("masterGainDb", -24.0f);
    run();
    EXPECT_NEAR (buffer.getSample (0, 10), 0.5f * std::pow (10.0f, -1.2f), 1e-6f);
    EXPECT_GT (processor.outputPeak.load(), 0.0f);
}

TEST_F (ProcessorAudio, EmptySnapshotsPreviewNothing)
{
    prepare (44100.0, 256);
    processor.setPlaying (true);
    for (int original : { 0, 1 })
    {
        processor.previewOriginal.store (original);
        EXPECT_TRUE (run().empty());
        EXPECT_EQ (peakOf (buffer), 0.0f);
    }
    EXPECT_EQ (processor.loopBeatPos, 0.0);

    // A hit whose instrument and suggestion are both Other is not previewed.
    setHits ({ { 0.0, Inst::Other, 1.0f } });
    EXPECT_TRUE (processor.previewSet.load()->notes.empty());

    // Degenerate results still give a playable snapshot.
    AnalysisResult r;
    r.bpm = 0.0;
    r.loopBeats = 0.0;
    processor.result = std::move (r);
    processor.rebuildPreviewSet();
    EXPECT_EQ (processor.previewSet.load()->bpm, 120.0);
    EXPECT_EQ (processor.previewSet.load()->loopBeats, 16.0);
}

// The audio callback allocates and frees nothing once prepared: MIDI, both previews, loop
// wraps and snapshots replaced during playback included.
TEST_F (ProcessorAudio, ProcessBlockNeverAllocates)
{
    prepare (44100.0, 512);
    setHits ({ { 0.0, Inst::Kick, 1.0f }, { 0.5, Inst::HatC, 0.7f }, { 0.75, Inst::HatO, 0.7f }, { 1.0, Inst::Snare, 0.9f } },
             120.0, 4.0);
    {
        AnalysisResult r;
        r.analysisAudio.assign (44100, 0.25f);
        r.bpm = 120.0;
        r.loopBeats = 2.0;
        processor.result.analysisAudio = r.analysisAudio;
        processor.rebuildPreviewAudioSet();
    }
    processor.setPlaying (true);

    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int block = 0; block < 600; ++block)
    {
        processor.previewOriginal.store ((block / 50) % 2);
        midi.clear();
        if (block % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 10, (juce::uint8) 100), block % 512);
        if (block == 300)
            processor.rebuildPreviewSet(); // replaced while playing; the old one waits for the timer

        AllocationCounter counter;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.allocations(), 0u) << "block " << block;
        ASSERT_EQ (counter.frees(), 0u) << "block " << block;
    }
    processor.releaseRetiredObjects();
    EXPECT_EQ (processor.retiredPreviewSets.size(), 0);
}

// A mix change made while the audio thread runs is kept: the values go to the parameters,
// which the audio thread copies into the slots.
TEST_F (ProcessorAudio, MixChangesSurviveARunningAudioThread)
{
    prepare (44100.0, 64);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 64);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            processor.processBlock (b, midi);
            blocks.fetch_add (1);
        }
    });

    for (int round = 0; round < 50; ++round)
        for (int i = 0; i < numInstruments; ++i)
        {
            DuvaKAudioProcessor::SlotMix mix;
            mix.mode = (i + round) % 3;
            mix.gainDb = (float) ((i + round) % 10) - 5.0f;
            mix.pan = 0.5f;
            mix.mute = round % 2 == 0;
            mix.velSense = 0.25f;
            processor.setSlotMix (i, mix);
        }
    // A block that began before the last change may still write what it read then; the blocks
    // that begin after it must leave the new mix in place, however slowly the audio thread runs.
    const int blocksAfterLastChange = blocks.load() + 2;
    for (int waited = 0; blocks.load() < blocksAfterLastChange && waited < 10000; ++waited)
        juce::Thread::sleep (1);
    stop.store (true);
    audio.join();

    for (int i = 0; i < numInstruments; ++i)
    {
        SCOPED_TRACE (i);
        const auto mix = processor.getSlotMix (i);
        EXPECT_EQ (mix.mode, (i + 49) % 3);
        EXPECT_FLOAT_EQ (mix.gainDb, (float) ((i + 49) % 10) - 5.0f);
        EXPECT_FALSE (mix.mute);
        EXPECT_FLOAT_EQ (processor.getSlotParameterRaw (i, ParamIds::velSense), 0.25f);
    }
}

// Snapshots replaced over and over while the audio thread plays them are freed by the message
// thread only (run under the sanitizers).
TEST_F (ProcessorAudio, SnapshotSwapsDuringPlayback)
{
    prepare (44100.0, 128);
    processor.setPlaying (true);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 128);
        juce::MidiBuffer midi;
        int block = 0;
        while (! stop.load())
        {
            processor.previewOriginal.store ((block++ / 8) % 2);
            processor.processBlock (b, midi);
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        AnalysisResult r;
        r.analysisAudio.assign ((size_t) (1000 + i * 37), 0.1f);
        Hit h;
        h.time = 0.01 * (i % 50);
        h.inst = h.suggestion = i % 19;
        h.velocity = 0.5f;
        r.hits.push_back (h);
        r.loopBeats = 0.5 + (i % 7);
        processor.result = std::move (r);
        processor.rebuildPreviewSet();
        processor.rebuildPreviewAudioSet();
        if (i % 10 == 0)
            processor.releaseRetiredObjects();
    }
    stop.store (true);
    audio.join();
    processor.releaseRetiredObjects();
    EXPECT_EQ (processor.retiredPreviewSets.size(), 0);
    EXPECT_EQ (processor.retiredPreviewAudio.size(), 0);
}

TEST (ProcessorTransport, SyncNeedsAHostTransportAndTheStandaloneHasNone)
{
    // The wrapper that creates the processor names itself first, as the Standalone app's and
    // the VST3's do.
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool hostTransport, playsWithSyncOnAndNoPosition;
    };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, false, true },
        { juce::AudioProcessor::wrapperType_VST3, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wrapper);
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        DuvaKAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ (processor.hasHostTransport(), c.hostTransport);

        processor.setRateAndBufferSizeDetails (44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
        auto* sync = processor.parameters.getParameter ("syncToHost");
        sync->setValueNotifyingHost (1.0f);
        AnalysisResult r;
        r.loopBeats = 4.0;
        r.analysisAudio.assign (44100, 0.5f);
        processor.result = std::move (r);
        processor.rebuildPreviewAudioSet();
        processor.previewOriginal.store (1);
        processor.setPlaying (true); // PLAY, with no play head giving a position

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 0, 512) > 0.1f, c.playsWithSyncOnAndNoPosition);
        EXPECT_EQ (processor.playPosition.load() > 0.0f, c.playsWithSyncOnAndNoPosition);
        EXPECT_GT (sync->getValue(), 0.5f); // the saved setting is left as it was
    }
}
