// The slots' sample files in the host state: saved by path with their layers, decoded again in
// the background on restore, and a file that does not come back named while the slot keeps
// sounding.

#include "core/DuvaKAudioProcessor.h"
#include "core/SlotSampleSources.h"
#include "core/StateFormat.h"

#include "StateBlobs.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// Same decaying sine as elsewhere, with a chosen peak, so the four files differ in level as well
// as in length and pitch.
std::vector<float> decayingTone (int length, float frequency, float peak)
{
    std::vector<float> s ((size_t) length);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = peak * std::sin ((float) i * frequency) * std::exp (-(float) i / 3000.0f);
    return s;
}

// Runs the message loop until the restored banks are decoded and installed.
bool finishRestore (DuvaKAudioProcessor& p, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Polls isRestoringSamples, giving the background decode up to 20 s; false means the restore
    // never finished.
    while (p.isRestoringSamples() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return ! p.isRestoringSamples();
}

// The "Samples" element of a saved state as text (empty when it has none).
juce::String samplesXmlOf (const juce::MemoryBlock& state)
{
    // A blob that does not parse yields "no state", which cannot equal the empty string returned
    // for a state with no Samples element.
    const auto root = parseStateBlob (state.getData(), (int) state.getSize());
    if (root == nullptr)
        return "no state";
    const auto* samples = root->getChildByName ("Samples");
    // Single-line text with no header, so two saves compare equal only when the element's content
    // matches.
    return samples == nullptr ? juce::String() : samples->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// getMagnitude takes the largest absolute sample over all channels of the whole buffer.
float peakOf (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

// Exact equality: a restored render must be identical to the original, not just close.
void expectSameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "channel " << c << " sample " << n;
}

// Reads the whole slot mix and writes it back, so only the mode changes.
void setMode (DuvaKAudioProcessor& p, int inst, int mode)
{
    auto mix = p.getSlotMix (inst);
    mix.mode = mode;
    p.setSlotMix (inst, mix);
}

class SlotSampleState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("duvak-sample-state");
        ASSERT_TRUE (dir.createDirectory().wasOk());
        // The snare files have spaces in their names, so paths with spaces are carried through
        // save and restore.
        soft = writeMonoWav (dir.getChildFile ("snare soft.wav"), decayingTone (6000, 0.03f, 0.3f));
        hard = writeMonoWav (dir.getChildFile ("snare hard.wav"), decayingTone (9000, 0.07f, 0.8f));
        kick = writeMonoWav (dir.getChildFile ("kick.wav"), decayingTone (12000, 0.01f, 0.9f));
        ring = writeMonoWav (dir.getChildFile ("ring.wav"), decayingTone (20000, 0.2f, 0.4f));
    }
    void TearDown() override { dir.deleteRecursively(); }

    // Snare: two velocity layers and a sample-playing extra layer; kick: one sample. Both in
    // Sample mode, with hits soft and loud.
    void makeSampledKit (DuvaKAudioProcessor& p)
    {
        // With soft listed before hard, soft becomes the lower layer; the restore test later
        // expects that layer to end at 0.5.
        ASSERT_TRUE (p.setSlotSamples (Inst::Snare, { soft, hard }));
        ASSERT_TRUE (p.setSlotSamples (Inst::Kick, { kick }));
        // Only extra layer 1 gets samples and is switched on; extra 0 stays without a bank, which
        // the restore test checks.
        ASSERT_TRUE (p.setLayerSamples (Inst::Snare, 1, { ring }));
        p.engine.slots[Inst::Snare].extras[1].enabled = true;
        p.engine.slots[Inst::Snare].extras[1].kind = 1;
        setMode (p, Inst::Snare, SlotMode::Sample);
        setMode (p, Inst::Kick, SlotMode::Sample);
        // The snare velocities 0.3 and 0.95 lie on either side of the 0.5 boundary between its two
        // layers.
        p.result.bpm = 120.0;
        p.result.durationSec = 2.0;
        p.addHit (0.1, Inst::Kick, 0.9f);
        p.addHit (0.5, Inst::Snare, 0.3f);
        p.addHit (1.0, Inst::Snare, 0.95f);
        p.addHit (1.5, Inst::Kick, 0.5f);
    }

    juce::File dir, soft, hard, kick, ring;
};
} // namespace

TEST_F (SlotSampleState, RestoredSamplesRenderTheSameBounce)
{
    DuvaKAudioProcessor original;
    makeSampledKit (original);
    const auto bounce = original.renderResynth (44100.0);
    // A peak above 0.05 keeps the later exact comparison from passing on two silent renders.
    ASSERT_GT (peakOf (bounce), 0.05f);
    const auto state = saveState (original);

    DuvaKAudioProcessor restored;
    restore (restored, state);
    // restore returns while the files are still being decoded, so the caller is not held up by
    // file reads.
    EXPECT_TRUE (restored.isRestoringSamples()); // decoded off the caller's path
    // A host saving straight after the load, before the files are decoded, keeps them.
    EXPECT_EQ (samplesXmlOf (saveState (restored)), samplesXmlOf (state));

    ASSERT_TRUE (finishRestore (restored));
    expectSameAudio (restored.renderResynth (44100.0), bounce);
    for (int i = 0; i < numInstruments; ++i)
        EXPECT_TRUE (restored.getSampleProblems (i).empty()) << i;

    const auto snare = restored.engine.slots[Inst::Snare].bank.load();
    ASSERT_NE (snare, nullptr);
    ASSERT_EQ (snare->layers.size(), 2u);
    EXPECT_EQ (snare->layers[0].samples[0]->name, "snare soft.wav"); // the softest layer first
    EXPECT_EQ (snare->layers[1].samples[0]->name, "snare hard.wav");
    // The layer's upper bound comes back exactly as it was saved.
    EXPECT_EQ (snare->layers[0].hi, 0.5f);
    ASSERT_NE (restored.engine.slots[Inst::Snare].extras[1].bank.load(), nullptr);
    EXPECT_EQ (restored.engine.slots[Inst::Snare].extras[0].bank.load(), nullptr);
    // After decoding, a second save still writes the same Samples element as the first.
    EXPECT_EQ (samplesXmlOf (saveState (restored)), samplesXmlOf (state));
}

TEST_F (SlotSampleState, MissingOrUnreadableFilesAreNamedAndTheSlotStillSounds)
{
    DuvaKAudioProcessor original;
    makeSampledKit (original);
    const auto state = saveState (original);
    // Kept to show later that restoring into this instance leaves its kick bank pointer unchanged.
    const auto before = original.engine.slots[Inst::Kick].bank.load();

    // The files are broken only after saving, so the state names a missing file and a file that is
    // no longer audio.
    ASSERT_TRUE (kick.deleteFile());
    ASSERT_TRUE (hard.replaceWithText ("not audio any more"));

    DuvaKAudioProcessor restored;
    restore (restored, state);
    ASSERT_TRUE (finishRestore (restored));

    const auto kickProblems = restored.getSampleProblems (Inst::Kick);
    ASSERT_EQ (kickProblems.size(), 1u);
    // Each problem carries the file's full path and a fixed reason string.
    EXPECT_EQ (kickProblems[0].path, kick.getFullPathName());
    EXPECT_EQ (kickProblems[0].reason, "not found");
    const auto snareProblems = restored.getSampleProblems (Inst::Snare);
    ASSERT_EQ (snareProblems.size(), 1u);
    EXPECT_EQ (snareProblems[0].path, hard.getFullPathName());
    EXPECT_EQ (snareProblems[0].reason, "unreadable as audio");

    // The snare plays the layer that loaded, over the range it was saved with.
    const auto snare = restored.engine.slots[Inst::Snare].bank.load();
    ASSERT_NE (snare, nullptr);
    ASSERT_EQ (snare->layers.size(), 1u);
    EXPECT_EQ (snare->layers[0].samples[0]->name, "snare soft.wav");
    // The surviving layer keeps its saved range 0 to 0.5 rather than being spread over the whole
    // velocity range.
    EXPECT_EQ (snare->layers[0].lo, 0.0f);
    EXPECT_EQ (snare->layers[0].hi, 0.5f);
    // The snare still has a layer to play, so no synth stands in for it.
    EXPECT_FALSE (restored.engine.slots[Inst::Snare].synthStandsIn.load());

    // The kick has nothing left to play in Sample mode: its synth patch sounds instead, while
    // the mode the user chose stays Sample.
    EXPECT_EQ (restored.engine.slots[Inst::Kick].bank.load(), nullptr);
    EXPECT_EQ (restored.getSlotMix (Inst::Kick).mode, SlotMode::Sample);
    // Removes all but the kick hits, so the render below depends only on the kick.
    auto kickOnly = [] (DuvaKAudioProcessor& p) {
        std::vector<Hit> kept;
        for (const Hit& h : p.result.hits)
            if (h.inst == Inst::Kick)
                kept.push_back (h);
        p.result.hits = kept;
    };
    kickOnly (restored);
    const auto standIn = restored.renderResynth (44100.0);
    EXPECT_GT (peakOf (standIn), 0.05f);
    setMode (restored, Inst::Kick, SlotMode::Synth);
    // In Sample mode with no bank the kick renders exactly what Synth mode renders, so its synth
    // patch is what sounds.
    expectSameAudio (restored.renderResynth (44100.0), standIn);

    // Saving again keeps every file the state named: they may come back.
    EXPECT_EQ (samplesXmlOf (saveState (restored)), samplesXmlOf (state));

    // Restored into the instance that still plays the kick, the kick keeps its samples.
    restore (original, state);
    ASSERT_TRUE (finishRestore (original));
    // The same state restored here cannot load the kick file, yet the kick keeps its existing
    // bank; the problem is still reported, and no synth stands in.
    EXPECT_EQ (original.engine.slots[Inst::Kick].bank.load(), before);
    EXPECT_EQ (original.getSampleProblems (Inst::Kick).size(), 1u);
    EXPECT_FALSE (original.engine.slots[Inst::Kick].synthStandsIn.load());

    // Dropping new samples on the slot ends the stand-in and the report.
    ASSERT_TRUE (restored.setSlotSamples (Inst::Kick, { soft }));
    EXPECT_FALSE (restored.engine.slots[Inst::Kick].synthStandsIn.load());
    EXPECT_TRUE (restored.getSampleProblems (Inst::Kick).empty());
}

// States written before sample paths were saved load as they always did.
TEST_F (SlotSampleState, OldStateWithoutPathsLoadsAsBefore)
{
    juce::MemoryBlock old;
    // A saved state from the test data folder, written without a Samples element.
    ASSERT_TRUE (juce::File (DUVAK_TESTS_DIR "/data/state-without-sample-paths.bin").loadFileAsData (old));

    DuvaKAudioProcessor fresh;
    restore (fresh, old);
    // With no sample paths in the state, no background decode starts.
    EXPECT_FALSE (fresh.isRestoringSamples());
    ASSERT_EQ (fresh.result.hits.size(), 3u);
    EXPECT_EQ (fresh.result.loopBeats, 8.0);
    EXPECT_EQ (fresh.getSlotMix (Inst::Snare).mode, SlotMode::Sample);
    EXPECT_EQ (fresh.getSlotMix (Inst::Snare).gainDb, -2.0f);
    EXPECT_TRUE (fresh.engine.slots[Inst::Snare].extras[0].enabled.load());
    EXPECT_FALSE (fresh.lanes[Inst::HatC]);
    for (int i = 0; i < numInstruments; ++i)
    {
        EXPECT_TRUE (fresh.getSampleProblems (i).empty()) << i;
        EXPECT_FALSE (fresh.engine.slots[i].synthStandsIn.load()) << i;
    }
    // With no paths to save, a save writes no Samples element at all.
    EXPECT_EQ (samplesXmlOf (saveState (fresh)), juce::String()); // nothing to save, nothing written

    // An instance already playing samples keeps them.
    DuvaKAudioProcessor playing;
    ASSERT_TRUE (playing.setSlotSamples (Inst::Snare, { soft }));
    const auto bank = playing.engine.slots[Inst::Snare].bank.load();
    // A state with no Samples element does not clear a bank that is already playing, and the next
    // save still lists its file.
    restore (playing, old);
    EXPECT_EQ (playing.engine.slots[Inst::Snare].bank.load(), bank);
    EXPECT_FALSE (samplesXmlOf (saveState (playing)).isEmpty());
}

TEST_F (SlotSampleState, HostileSampleListsAreCheckedBeforeAnythingIsRead)
{
    const juce::String path = soft.getFullPathName();
    juce::String manyLayers;
    // Each layer holds five more copies of the path than a layer may keep, and there are ten more
    // layers than a bank may keep; the clap and low tom banks both use this block.
    for (int i = 0; i < maxStoredLayersPerBank + 10; ++i)
    {
        manyLayers << "<Layer lo=\"0\" hi=\"1\">";
        for (int k = 0; k < maxStoredFilesPerLayer + 5; ++k)
            manyLayers << "<File path=\"" << path << "\"/>";
        manyLayers << "</Layer>";
    }
    // Covers an unknown key, kick entries with extra indices 7, nan and 0.5, an upper-case key
    // with NaN and negative bounds, relative and empty paths, reversed bounds and an empty layer,
    // a second kick entry, a device and a folder for snare extra 2, and the oversized banks.
    const juce::String xml = "<Samples>"
                             "<Bank key=\"nothing\"><Layer><File path=\"" + path + "\"/></Layer></Bank>"
                             "<Bank key=\"kick\" extra=\"7\"><Layer><File path=\"" + path + "\"/></Layer></Bank>"
                             "<Bank key=\"kick\" extra=\"nan\"><Layer><File path=\"" + path + "\"/></Layer></Bank>"
                             "<Bank key=\"kick\" extra=\"0.5\"><Layer><File path=\"" + path + "\"/></Layer></Bank>"
                             "<Bank key=\"KICK\"><Layer lo=\"nan\" hi=\"-3\"><File path=\"relative/kick.wav\"/>"
                             "<File path=\"\"/><File path=\"" + path + "\"/></Layer>"
                             "<Layer lo=\"0.9\" hi=\"0.2\"><File path=\"" + path + "\"/></Layer><Layer/></Bank>"
                             "<Bank key=\"kick\"><Layer><File path=\"" + hard.getFullPathName() + "\"/></Layer></Bank>"
                             "<Bank key=\"snare\" extra=\"2\"><Layer><File path=\"/dev/zero\"/>"
                             "<File path=\"" + dir.getFullPathName() + "\"/></Layer></Bank>"
                             "<Bank key=\"clap\">" + manyLayers + "</Bank>"
                             "<Bank key=\"tomL\">" + manyLayers + "</Bank>"
                             "</Samples>";
    const auto parsed = juce::parseXML (xml);
    ASSERT_NE (parsed, nullptr);

    std::vector<bool> listed;
    // readSamplesXml fills `listed` with one flag per bank target, set for each target that an
    // accepted entry names.
    const auto banks = readSamplesXml (*parsed, listed);
    int files = 0;
    for (int t = 0; t < numBankTargets; ++t)
    {
        // Only four targets are accepted: the kick, snare extra 2, clap and low tom; the unknown
        // key and the kick entries with bad extra indices list nothing.
        const bool expectListed = t == bankTarget (Inst::Kick) || t == bankTarget (Inst::Snare, 2)
                                  || t == bankTarget (Inst::Clap) || t == bankTarget (Inst::TomL);
        EXPECT_EQ (listed[(size_t) t], expectListed) << t;
        for (const auto& layer : banks[(size_t) t])
        {
            EXPECT_LE (layer.paths.size(), maxStoredFilesPerLayer);
            // Every kept layer's bounds end up ordered within 0 to 1, whatever the XML gave.
            EXPECT_TRUE (layer.lo >= 0.0f && layer.lo <= layer.hi && layer.hi <= 1.0f);
            files += layer.paths.size();
        }
        EXPECT_LE ((int) banks[(size_t) t].size(), maxStoredLayersPerBank);
    }
    EXPECT_LE (files, maxStoredSampleFiles);

    // The first kick entry wins; its unusable paths and its empty layer are dropped.
    const auto& kickBank = banks[(size_t) bankTarget (Inst::Kick)];
    // The upper-case entry counts as the kick and is taken over the later one: NaN and −3 become 0
    // and 0, reversed bounds 0.9 and 0.2 become 0.2 to 0.9, the relative and empty paths are
    // dropped, and the empty layer is gone.
    ASSERT_EQ (kickBank.size(), 2u);
    EXPECT_EQ (kickBank[0].paths, juce::StringArray (path));
    EXPECT_EQ (kickBank[0].lo, 0.0f);
    EXPECT_EQ (kickBank[0].hi, 0.0f);
    EXPECT_EQ (kickBank[1].lo, 0.2f);
    EXPECT_EQ (kickBank[1].hi, 0.9f);

    // A device or a folder is never opened, and says why.
    DuvaKAudioProcessor p;
    // The same Samples XML is wrapped in a DuvaKState root and encoded with copyXmlToBinary to
    // make a state blob.
    restore (p, [&] {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<DuvaKState>" + xml + "</DuvaKState>"), block);
        return block;
    }());
    ASSERT_TRUE (finishRestore (p));
    const auto problems = p.getSampleProblems (Inst::Snare);
    // Snare extra 2's device and folder each give a problem; neither is decoded.
    ASSERT_EQ (problems.size(), 2u);
    EXPECT_EQ (problems[0].reason, "not a file");
    EXPECT_EQ (problems[1].reason, "not a file");
    // The kick still loads from the one usable path its entry kept.
    EXPECT_NE (p.engine.slots[Inst::Kick].bank.load(), nullptr);
}
