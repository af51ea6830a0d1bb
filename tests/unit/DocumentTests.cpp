/*
 * Exercises DuvaKAudioProcessor as a document: applying grooves and factory kits, adding,
 * relabelling, deleting and quantizing hits, which lanes are shown, loading loops, stems and
 * reference samples, fitting a synth patch to a hit, and telling whether it holds work a groove
 * would replace. The Document fixture attaches a CountingListener before each test and detaches it
 * after, so tests compare processorChanged counts to see whether a change was announced. File
 * tests write WAVs into a temporary directory and delete it at the end.
 */
#include "core/DuvaKAudioProcessor.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"

#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Counts processorChanged calls; tests read the count before an action and compare it after.
struct CountingListener : DuvaKAudioProcessor::Listener
{
    int calls = 0;
    void processorChanged() override { ++calls; }
};

class Document : public ::testing::Test
{
protected:
    // Attached here and detached in TearDown, so the processor keeps no pointer to the listener
    // once a test ends.
    void SetUp() override { processor.addListener (&listener); }
    void TearDown() override { processor.removeListener (&listener); }

    DuvaKAudioProcessor processor;
    CountingListener listener;
};

} // namespace

TEST_F (Document, ApplyGrooveReplacesTheHits)
{
    // Ids are handed out from nextHitId in step order, so the three hits get 40, 41 and 42.
    processor.nextHitId = 40;
    Groove g ("Test Groove", "House", 90.0, 16.0);
    g.addStep (0, Inst::Kick, 1.0f);
    g.addStep (4, Inst::Snare, 1.4f); // clamped to 1
    g.addStep (8, Inst::HatC, 0.5f);
    processor.applyGroove (g);

    const auto& r = processor.result;
    // 16 beats at 90 BPM take 16 × 60 / 90 ≈ 10.67 s.
    EXPECT_NEAR (r.durationSec, 16.0 * 60.0 / 90.0, 1e-12);
    EXPECT_EQ (r.summary, "Test Groove (House)");
    EXPECT_EQ (r.tempoConfidence, 1.0);
    ASSERT_EQ (r.hits.size(), 3u);
    EXPECT_EQ (r.hits[0].id, 40);
    EXPECT_EQ (r.hits[2].id, 42);
    EXPECT_EQ (r.hits[1].velocity, 1.0f);
    // Groove hits are marked as user-edited with full confidence, not as analysis guesses.
    EXPECT_TRUE (r.hits[1].userEdited);
    EXPECT_EQ (r.hits[1].confidence, 1.0f);
    EXPECT_TRUE (processor.lanes[Inst::Snare]);
    EXPECT_FALSE (processor.lanes[Inst::Clap]);
    // The preview is rebuilt from the new hits, and the whole apply sends exactly one
    // notification.
    EXPECT_EQ (processor.previewSet.load()->notes.size(), 3u);
    EXPECT_EQ (listener.calls, 1);

    processor.applyGroove (Groove ("Zero", "User", 0.0, 4.0));
    // The test expects 240 s for these 4 beats at tempo 0, which is what 4 beats take at 1 BPM.
    EXPECT_EQ (processor.result.durationSec, 240.0);
    EXPECT_TRUE (processor.lanes[Inst::Clap]); // no hits: every lane on

    processor.applyFactoryGroove (36); // outside the list: nothing
    processor.applyFactoryGroove (-1);
    EXPECT_EQ (processor.result.summary, "Zero (User)");
    // Index 0 is valid; its summary is the groove's name with its genre in brackets, like the test
    // groove's.
    processor.applyFactoryGroove (0);
    EXPECT_EQ (processor.result.summary, processor.factoryGrooves[0].name + " (" + processor.factoryGrooves[0].genre + ")");
}

TEST_F (Document, LanesFollowTheHits)
{
    processor.addHit (0.1, Inst::Other, 0.8f);
    // After updateLanes only the lanes of instruments that have hits are on, here Other's alone.
    processor.updateLanes();
    for (int i = 0; i < numInstruments; ++i)
        EXPECT_EQ (processor.lanes[i], i == Inst::Other) << i;

    // An instrument index out of range (a damaged hit) is ignored.
    processor.result.hits[0].inst = 57;
    processor.updateLanes();
    // With its only hit out of range, the kick lane still comes on, as it does for a groove with
    // no hits.
    EXPECT_TRUE (processor.lanes[Inst::Kick]);
}

TEST_F (Document, AHitTheUserAddsOrNamesShowsItsLane)
{
    // Adding and relabelling turn on the lane of the instrument involved without a call to
    // updateLanes, and leave every other lane as it was.
    processor.addHit (0.5, Inst::Kick, 0.8f);
    processor.addHit (1.0, Inst::Snare, 0.8f);
    processor.updateLanes(); // as after an analysis: only kick and snare
    ASSERT_FALSE (processor.lanes[Inst::Other]);

    processor.addHit (1.25, Inst::Other, 0.8f); // a click on the waveform
    EXPECT_TRUE (processor.lanes[Inst::Other]);
    const auto other = std::find_if (processor.result.hits.begin(), processor.result.hits.end(),
                                     [] (const Hit& h) { return h.inst == Inst::Other; });
    ASSERT_NE (other, processor.result.hits.end());
    processor.relabelHit (other->id, Inst::Tamb); // named in the inspector
    EXPECT_TRUE (processor.lanes[Inst::Tamb]);
    for (int i : { (int) Inst::Kick, (int) Inst::Snare })
        EXPECT_TRUE (processor.lanes[i]);
    for (int i : { (int) Inst::HatC, (int) Inst::Clap, (int) Inst::TomL })
        EXPECT_FALSE (processor.lanes[i]);

    // Every lane switched off shows every lane; an added hit leaves it so.
    std::fill (std::begin (processor.lanes), std::end (processor.lanes), false);
    processor.addHit (1.5, Inst::Other, 0.8f);
    EXPECT_TRUE (std::none_of (std::begin (processor.lanes), std::end (processor.lanes), [] (bool on) { return on; }));
}

TEST_F (Document, HitEdits)
{
    // A negative time clamps to 0 and a velocity above 1 to 1; a hit entered by hand is marked
    // user-edited.
    processor.addHit (-1.0, Inst::Snare, 1.7f);
    ASSERT_EQ (processor.result.hits.size(), 1u);
    EXPECT_EQ (processor.result.hits[0].time, 0.0);
    EXPECT_EQ (processor.result.hits[0].velocity, 1.0f);
    EXPECT_TRUE (processor.result.hits[0].userEdited);

    processor.autoQuantize = true; // but no grid: stays put
    processor.addHit (0.3, Inst::Kick, 0.8f);
    EXPECT_EQ (processor.result.hits[1].time, 0.3);

    processor.quantize.division = 16; // 120 BPM: 0.125 s grid
    processor.addHit (0.2, Inst::HatC, 0.5f);
    // 0.2 s snaps to the 0.25 s line and is inserted before the kick at 0.3, which moves the kick
    // to index 2.
    EXPECT_EQ (processor.result.hits[1].time, 0.25);
    EXPECT_EQ (processor.result.hits[2].time, 0.3); // kept sorted

    const int kickId = processor.result.hits[2].id;
    // A negative velocity clamps to 0.
    processor.setHitVelocity (kickId, -3.0f);
    EXPECT_EQ (processor.result.hits[2].velocity, 0.0f);

    // An entered hit has no measurements: reassigning it teaches nothing.
    processor.relabelHit (kickId, Inst::TomL);
    EXPECT_EQ (processor.result.hits[2].inst, Inst::TomL);
    EXPECT_TRUE (processor.userExamples.empty());

    // Once the hit carries a measured feature, relabelling it stores a user example with the new
    // label and those features.
    processor.result.hits[2].features[3] = 0.5f;
    processor.relabelHit (kickId, Inst::TomH);
    ASSERT_EQ (processor.userExamples.size(), 1u);
    EXPECT_EQ (processor.userExamples[0].label, Inst::TomH);
    EXPECT_EQ (processor.userExamples[0].features[3], 0.5f);

    const int before = listener.calls;
    processor.deleteHit (12345); // no such hit: still notifies
    EXPECT_EQ (listener.calls, before + 1);
    // Deleting removes the hit from both the result and the preview notes.
    processor.deleteHit (kickId);
    EXPECT_EQ (processor.result.hits.size(), 2u);
    EXPECT_EQ (processor.previewSet.load()->notes.size(), 2u);
}

TEST_F (Document, QuantizeAllHitsIsIdempotent)
{
    processor.quantize.division = 0;
    processor.addHit (0.31, Inst::Kick, 0.8f);
    const int before = listener.calls;
    // With no grid set, quantizing changes no time and sends no notification.
    processor.quantizeAllHits(); // no grid: nothing, no notification
    EXPECT_EQ (processor.result.hits[0].time, 0.31);
    EXPECT_EQ (listener.calls, before);

    processor.quantize.division = 16;
    processor.quantize.swing = true;
    processor.quantize.swingAmount = 0.5f;
    // Six hats on a fully swung sixteenth grid; a second quantize must leave every time within
    // 1e-12 of the first.
    for (double t : { 0.05, 0.13, 0.19, 0.4, 0.44, 0.61 })
        processor.addHit (t, Inst::HatC, 0.5f);
    processor.quantizeAllHits();
    std::vector<double> once;
    for (const auto& h : processor.result.hits)
        once.push_back (h.time);
    processor.quantizeAllHits();
    for (size_t i = 0; i < once.size(); ++i)
        EXPECT_NEAR (processor.result.hits[i].time, once[i], 1e-12);
}

TEST_F (Document, LoadingRejectsFilesWithoutAudio)
{
    // createTempFile only yields an unused name; createDirectory turns it into the folder the
    // files go in.
    const auto dir = juce::File::createTempFile ("duvak-doc");
    dir.createDirectory();
    const auto garbage = dir.getChildFile ("garbage.wav");
    garbage.replaceWithText ("not audio at all");

    // Each loader refuses text and missing files, starts no analysis and leaves the mix with no
    // channels.
    EXPECT_FALSE (processor.loadLoop (garbage));
    EXPECT_FALSE (processor.loadLoop (dir.getChildFile ("missing.wav")));
    EXPECT_FALSE (processor.addReferenceSample (garbage, Inst::Kick));
    EXPECT_FALSE (processor.loadStems ({ garbage }, { Inst::Kick }));
    EXPECT_FALSE (processor.setSlotSamples (Inst::Kick, { garbage }));
    EXPECT_FALSE (processor.analysing.load());
    EXPECT_EQ (processor.analysisInput.mix.getNumChannels(), 0);
    dir.deleteRecursively();
}

TEST_F (Document, StemsMatchInstrumentsByFilePosition)
{
    const auto dir = juce::File::createTempFile ("duvak-stems");
    dir.createDirectory();
    std::vector<float> tone (4410);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin ((float) i * 0.05f) * std::exp (-(float) i / 800.0f);
    const auto a = writeMonoWav (dir.getChildFile ("a.wav"), tone);
    const auto broken = dir.getChildFile ("b.wav");
    broken.replaceWithText ("RIFF????WAVEjunk");
    const auto c = writeMonoWav (dir.getChildFile ("c.wav"), tone);

    // The broken middle file is skipped, yet c.wav keeps the instrument at its own position, HatC,
    // rather than taking Snare.
    ASSERT_TRUE (processor.loadStems ({ a, broken, c }, { Inst::Kick, Inst::Snare, Inst::HatC }));
    ASSERT_EQ (processor.analysisInput.stems.size(), 2u);
    EXPECT_EQ (processor.analysisInput.stems[0].inst, Inst::Kick);
    EXPECT_EQ (processor.analysisInput.stems[1].inst, Inst::HatC);
    EXPECT_EQ (processor.analysisInput.stems[1].name, "c.wav");
    // Loading stems leaves the mix empty; the analysis may already have finished, so either flag
    // is accepted.
    EXPECT_EQ (processor.analysisInput.mix.getNumChannels(), 0);
    EXPECT_TRUE (processor.analysing.load() || processor.resultReady.load());
    dir.deleteRecursively();
}

// A kit's mix reset reaches the host parameters even while the audio thread copies the
// parameters into the slots every block.
TEST_F (Document, KitAppliesWhileTheAudioThreadRuns)
{
    processor.setRateAndBufferSizeDetails (44100.0, 64);
    processor.prepareToPlay (44100.0, 64);
    // Every slot is first moved away from the kit's mix, so the kit's reset can be seen in each
    // value checked below.
    for (int i = 0; i < numInstruments; ++i)
    {
        SlotMix mix;
        mix.mode = SlotMode::Sample;
        mix.gainDb = -7.0f;
        mix.pan = 0.4f;
        mix.solo = true;
        mix.velSense = 0.3f;
        processor.setSlotMix (i, mix);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Stands in for the host's audio thread, running processBlock on a 64-sample stereo buffer
    // until told to stop.
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 64);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            processor.processBlock (b, midi);
            blocks.fetch_add (1);
        }
    });
    const int before = listener.calls;
    processor.applyFactoryKit (10); // "Sub Bass Kit"
    processor.applyFactoryKit (11); // outside the list: nothing
    // A block that began during the change may still write the old parameters into the slots;
    // the blocks that begin after it must leave the kit's mix there, however slowly they run.
    const int blocksAfterTheKit = blocks.load() + 2;
    // Waits for two more blocks, giving up after about 10 s of 1 ms sleeps.
    for (int waited = 0; blocks.load() < blocksAfterTheKit && waited < 10000; ++waited)
        juce::Thread::sleep (1);
    stop.store (true);
    audio.join();

    // Only the valid kit sends a notification; index 11 sends none.
    EXPECT_EQ (listener.calls, before + 1);
    for (int i = 0; i < numInstruments; ++i)
    {
        SCOPED_TRACE (i);
        // The kit resets mode, gain, pan and solo in the host parameters, and the slot mix read
        // back agrees.
        EXPECT_EQ (processor.getSlotParameterRaw (i, ParamIds::mode), (float) SlotMode::Synth);
        EXPECT_EQ (processor.getSlotParameterRaw (i, ParamIds::gain), 0.0f);
        EXPECT_EQ (processor.getSlotParameterRaw (i, ParamIds::pan), 0.0f);
        EXPECT_EQ (processor.getSlotParameterRaw (i, ParamIds::solo), 0.0f);
        EXPECT_FLOAT_EQ (processor.getSlotParameterRaw (i, ParamIds::velSense), 0.3f); // a kit leaves it
        const auto mix = processor.getSlotMix (i);
        EXPECT_EQ (mix.mode, SlotMode::Synth);
        EXPECT_EQ (mix.gainDb, 0.0f);
        EXPECT_FALSE (mix.solo);
    }
    // The kick slot ends with the kit's kick patch, so the kit reached the engine as well as the
    // parameters.
    EXPECT_EQ (processor.engine.slots[Inst::Kick].patch.load(), processor.factoryKits[10].patch[Inst::Kick]);
}

// Fitting measures the hit it is asked about, not a louder one that follows.
TEST_F (Document, FitSlotPatchToHitMeasuresItsOwnHit)
{
    const int hatLength = 44100;
    // Both sounds are one second long, rendered with the same arguments apart from their seeds.
    const auto hat = renderPatch (getFactoryPatch (Inst::HatC), 44100.0, hatLength, 1.0f, 0.0f, 1.0f, 99u);
    const auto kick = renderPatch (getFactoryPatch (Inst::Kick), 44100.0, hatLength, 1.0f, 0.0f, 1.0f, 77u);

    // Builds a fresh processor whose 3 s audio holds the hat at 0.1 s and, when asked, a kick four
    // times as loud 0.25 s later, inside the hat's tail. It then fits the HatC slot to hit 7, the
    // hat, and returns the fitted patch.
    auto fitWith = [&] (bool kickFollows) {
        DuvaKAudioProcessor p;
        AnalysisResult r;
        r.analysisAudio.assign (3 * 44100, 0.0f);
        const int hatStart = 4410, kickStart = hatStart + 11025; // kick 0.25 s after the hat
        for (int i = 0; i < hatLength; ++i)
            r.analysisAudio[(size_t) (hatStart + i)] += hat[(size_t) i];
        if (kickFollows)
            for (int i = 0; i < hatLength; ++i)
                r.analysisAudio[(size_t) (kickStart + i)] += 4.0f * kick[(size_t) i];
        Hit h;
        h.id = 7;
        h.time = hatStart / 44100.0;
        r.hits.push_back (h);
        if (kickFollows)
        {
            h.id = 8;
            h.time = kickStart / 44100.0;
            r.hits.push_back (h);
        }
        p.result = std::move (r);
        p.engine.slots[Inst::HatC].patch.store (getFactoryPatch (Inst::HatC));
        EXPECT_TRUE (p.fitSlotPatchToHit (Inst::HatC, 7));
        return p.engine.slots[Inst::HatC].patch.load();
    };

    const SynthPatch alone = fitWith (false);
    const SynthPatch followed = fitWith (true);
    // Each parameter fitted with the kick present must lie within 10% of the value fitted without
    // it; the small absolute term covers parameters that are zero.
    for (int i = 0; i < numSynthParams; ++i)
        EXPECT_NEAR (followed[i], alone[i], 0.1f * std::abs (alone[i]) + 1e-6f) << getSynthParamSpec (i).id;

    // No audio, an unknown hit, or a window under 256 samples: false.
    DuvaKAudioProcessor p;
    // A new processor has no analysis audio, so fitting fails.
    EXPECT_FALSE (p.fitSlotPatchToHit (Inst::Kick, 1));
    p.result.analysisAudio.assign (1000, 0.1f);
    Hit h;
    h.id = 3;
    // Hit 3 sits near the end of the 1000 samples, so too few remain after it for the window; hit
    // 4 does not exist.
    h.time = (1000 - 88) / 44100.0;
    p.result.hits.push_back (h);
    EXPECT_FALSE (p.fitSlotPatchToHit (Inst::Kick, 4));
    EXPECT_FALSE (p.fitSlotPatchToHit (Inst::Kick, 3));
}

// What a groove choice would throw away: the browser asks before replacing it.
TEST_F (Document, KnowsWhenAGrooveWouldReplaceALoopOrHandEdits)
{
    // Applies a two-step groove and returns the id of its first hit, giving each case the same
    // starting point.
    const auto freshGroove = [this]
    {
        Groove g ("G", "House", 120.0, 4.0);
        g.addStep (0, Inst::Kick, 1.0f);
        g.addStep (4, Inst::Snare, 0.8f);
        processor.applyGroove (g);
        return processor.result.hits[0].id;
    };

    EXPECT_FALSE (processor.holdsLoopOrEditedHits()); // a new instance
    freshGroove();
    EXPECT_FALSE (processor.holdsLoopOrEditedHits()); // groove hits are no work of the user's

    // Edits that change a hit count as user work; a delete or velocity change aimed at a missing
    // id counts for nothing, even though deleteHit still notifies.
    const struct { const char* edit; std::function<void (int id)> apply; bool counts; } cases[] = {
        { "add", [this] (int) { processor.addHit (0.3, Inst::Clap, 0.5f); }, true },
        { "delete", [this] (int id) { processor.deleteHit (id); }, true },
        { "delete a missing hit", [this] (int) { processor.deleteHit (-5); }, false },
        { "velocity", [this] (int id) { processor.setHitVelocity (id, 0.2f); }, true },
        { "velocity of a missing hit", [this] (int) { processor.setHitVelocity (-5, 0.2f); }, false },
        { "relabel", [this] (int id) { processor.relabelHit (id, Inst::Rim); }, true },
        { "quantize", [this] (int) { processor.quantize.division = 16; processor.quantizeAllHits(); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        // The fresh groove before each edit clears the previous case's edit, so the result
        // reflects this edit alone.
        const int id = freshGroove();
        c.apply (id);
        EXPECT_EQ (processor.holdsLoopOrEditedHits(), c.counts);
    }

    // The edit survives the host's save and restore.
    freshGroove();
    processor.addHit (0.3, Inst::Clap, 0.5f);
    juce::MemoryBlock state;
    // The edited state has to come back through getStateInformation and setStateInformation.
    processor.getStateInformation (state);
    DuvaKAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.holdsLoopOrEditedHits());

    // A loaded loop or stems count on their own, without any hit.
    freshGroove();
    // A mix with audio counts on its own; applying a groove then drops it.
    processor.analysisInput.mix.setSize (1, 100);
    EXPECT_TRUE (processor.holdsLoopOrEditedHits());
    freshGroove(); // the groove drops the loop
    EXPECT_FALSE (processor.holdsLoopOrEditedHits());
    processor.analysisInput.stems.push_back (Stem {});
    EXPECT_TRUE (processor.holdsLoopOrEditedHits());
}

// A file that gives no usable audio leaves the loaded loop, its audio and its hits as they were,
// and says why in words that follow the file's name.
TEST_F (Document, UnusableFilesKeepTheLoadedLoopAndSayWhy)
{
    const auto dir = juce::File::createTempFile ("duvak-unusable");
    dir.createDirectory();
    auto tone = [] (int frames)
    {
        std::vector<float> x ((size_t) frames);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * std::sin ((float) i * 0.05f);
        return x;
    };
    // A usable one-second loop plus one hit is what every failing load below must leave untouched.
    const auto loop = writeMonoWav (dir.getChildFile ("loop.wav"), tone (44100));
    ASSERT_TRUE (processor.loadLoop (loop));
    processor.addHit (0.25, Inst::Snare, 0.6f);
    const juce::AudioBuffer<float> mixBefore (processor.analysisInput.mix);
    const auto hitsBefore = processor.result.hits.size();

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        const char* reason;
    };
    // 2646 frames at 44.1 kHz are 60 ms; 4400 frames at 48 kHz become about 4042 at 44.1 kHz, 92
    // ms, still one short of the 93 ms needed.
    const Case cases[] = {
        { "short.wav", [&] (const juce::File& f) { writeMonoWav (f, tone (2646)); }, // 60 ms
          "it is too short to analyse (60 ms of audio; at least 93 ms are needed)" },
        { "short48k.wav", [&] (const juce::File& f) { writeMonoWav (f, tone (4400), 48000.0); }, // 4042 frames at 44.1 kHz
          "it is too short to analyse (92 ms of audio; at least 93 ms are needed)" },
        { "renamed.wav", [] (const juce::File& f) { f.replaceWithText ("a text file, renamed"); },
          "it is not audio in a format DUVA-K reads" },
        { "empty.wav", [] (const juce::File& f) { f.create(); }, "the file is empty" },
        { "noframes.wav", [] (const juce::File& f) { writeMonoWav (f, {}); }, "it holds no audio" },
        { "silent.wav", [] (const juce::File& f) { writeMonoWav (f, std::vector<float> (44100, 0.0f)); },
          "it is silent" },
        { "missing.wav", [] (const juce::File&) {}, "the file no longer exists" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.getChildFile (c.name);
        c.write (file);

        std::vector<DuvaKAudioProcessor::FileProblem> problems;
        EXPECT_FALSE (processor.loadLoop (file, &problems));
        // Both loaders add one problem each for the same file, and the reason is matched by its
        // start, so it may go on.
        EXPECT_FALSE (processor.loadStems ({ file }, { Inst::Kick }, &problems));
        ASSERT_EQ (problems.size(), 2u);
        EXPECT_EQ (problems[0].file, file);
        EXPECT_TRUE (problems[0].reason.startsWith (c.reason)) << problems[0].reason;

        // After a failed load, the source file, hit count and mix length stay as before, and one
        // sample is spot-checked.
        EXPECT_EQ (processor.sourceFile, loop);
        EXPECT_EQ (processor.result.hits.size(), hitsBefore);
        ASSERT_EQ (processor.analysisInput.mix.getNumSamples(), mixBefore.getNumSamples());
        EXPECT_EQ (processor.analysisInput.mix.getSample (0, 1234), mixBefore.getSample (0, 1234));
    }

    // A reference one-shot needs only a few milliseconds: 60 ms is plenty, 5 ms is not.
    std::vector<DuvaKAudioProcessor::FileProblem> problems;
    // short.wav from the cases above (60 ms) is accepted here; 220 frames are 5 ms, under the 12
    // ms needed.
    EXPECT_TRUE (processor.addReferenceSample (dir.getChildFile ("short.wav"), Inst::Snare, &problems));
    EXPECT_FALSE (processor.addReferenceSample (writeMonoWav (dir.getChildFile ("tick.wav"), tone (220)),
                                                Inst::Snare, &problems));
    ASSERT_EQ (problems.size(), 1u);
    EXPECT_EQ (problems[0].reason, "it is too short to use (5 ms of audio; at least 12 ms are needed)");
    // Just long enough at 48 kHz once converted to the analysis rate.
    EXPECT_TRUE (processor.loadLoop (writeMonoWav (dir.getChildFile ("ok48k.wav"), tone (4500), 48000.0)));
    processor.applyGroove (Groove ("Stop", "House", 120.0, 4.0)); // stops the analysis
    dir.deleteRecursively();
}

TEST_F (Document, ALongFileIsTakenAsItsFirstThirtySecondsAndSaysSo)
{
    const auto dir = juce::File::createTempFile ("duvak-long");
    dir.createDirectory();
    // 31 s with a click every half second; exact.wav is the same cut to exactly 30 s.
    std::vector<float> x ((size_t) (31 * 44100), 0.0f);
    for (size_t i = 0; i < x.size(); i += 22050)
        x[i] = 0.8f;
    const auto longFile = writeMonoWav (dir.getChildFile ("long.wav"), x);
    x.resize (30 * 44100);
    const auto exact = writeMonoWav (dir.getChildFile ("exact.wav"), x);

    ASSERT_TRUE (processor.loadLoop (longFile));
    // Anything past 30 s is dropped and the note names the file that was cut.
    EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 30 * 44100);
    EXPECT_EQ (processor.loadNote, "only the first 30 s of long.wav were taken");
    // With stems, the note still names long.wav though it comes second, and an empty instrument
    // list is accepted.
    ASSERT_TRUE (processor.loadStems ({ exact, longFile }, {}));
    EXPECT_EQ (processor.loadNote, "only the first 30 s of long.wav were taken");
    ASSERT_TRUE (processor.loadLoop (exact));
    // Loading a file that needs no cut clears the note, and so does applying a groove.
    EXPECT_EQ (processor.loadNote, "");
    ASSERT_TRUE (processor.loadLoop (longFile));
    processor.applyGroove (Groove ("Groove", "House", 120.0, 4.0));
    EXPECT_EQ (processor.loadNote, "");
    dir.deleteRecursively();
}
