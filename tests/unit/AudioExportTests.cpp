/*
 * Tests for the offline resynth bounce and its export paths: how its length follows the loop's
 * duration and rate within bounds, that it equals an engine rendered straight from the trigger
 * events the hits turn into, how one gain keeps loud mixes below full scale, how mute and solo
 * apply, how slot settings are copied, and how 24-bit WAV and MIDI files are written or left alone
 * on failure. Before each test the fixture gives its source engine the factory patches and makes a
 * temporary folder of its own. TearDown deletes that folder and everything written into it.
 */
#include "core/AudioExport.h"
#include "core/DragFileFolder.h"
#include "core/DuvaKAudioProcessor.h"
#include "engine/FactoryPatches.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace
{
// NaN marks an unknown duration, rate or hit time in the cases below.
constexpr double nanTime = std::numeric_limits<double>::quiet_NaN();

// Only time, velocity, inst and suggestion are set. The suggestion defaults to Inst::Other, so a
// hit keeps the instrument it was given unless a test passes another suggestion.
Hit makeHit (double time, float velocity, int inst, int suggestion = Inst::Other)
{
    Hit h;
    h.time = time;
    h.velocity = velocity;
    h.inst = inst;
    h.suggestion = suggestion;
    return h;
}

// Stores getFactoryPatch (i) in every slot, so each instrument the tests strike has a known sound.
void giveFactoryPatches (Engine& engine)
{
    for (int i = 0; i < Engine::numSlots; ++i)
        engine.slots[i].patch.store (getFactoryPatch (i));
}

// The engine rendered straight from explicit events: what the bounce must equal.
juce::AudioBuffer<float> directRender (const Engine& source, double rate, int frames, std::vector<TriggerEvent> events)
{
    // A separate engine, prepared at the rate and given the source's slot settings, starts with no
    // voices and leaves the source untouched.
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);
    for (int i = 0; i < Engine::numSlots; ++i)
        copySlotSettings (source.slots[i], engine->slots[i]);
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    engine->renderWithEvents (out, frames, events);
    return out;
}

// Compares bits with memcmp rather than within a tolerance, because the bounce must equal the
// reference sample for sample. For example, -0.0f and 0.0f count as different.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// getMagnitude gives the largest absolute sample over every channel, and 0 for silence.
float peak (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

class AudioExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The patches must be in place before any test renders from source.
        giveFactoryPatches (*source);
        // ctest runs the tests of this file in parallel processes: each gets its own folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("duvak-audio-export-test-" + juce::Uuid().toString());
        // If the folder cannot be made, the assert in SetUp stops the test before it writes
        // anywhere.
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The engine the bounce reads from, standing for the live one; MuteAndSoloActAsInPlayback
    // changes its slots.
    std::unique_ptr<Engine> source = std::make_unique<Engine>();
    juce::File folder;
};

TEST_F (AudioExport, LengthFollowsTheLoopWithinBounds)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Duration times rate gives the frame count, e.g. 2 s at 48000 Hz gives 96000. A duration that
    // is zero, negative or NaN counts as 4 s, and a rate that is zero or NaN counts as 44100.
    // Anything shorter than one sample still gives one frame (1e-9 s gives 4.41e-5 frames, so 1).
    // Huge products, including 30 s at 1e12 Hz (3e13 frames), clamp to maxBounceFrames.
    const struct { double duration, rate; std::int64_t expected; } cases[] = {
        { 2.0, 48000.0, 96000 },
        { 0.0, 44100.0, 176400 },          // no length: 4 s
        { nanTime, 44100.0, 176400 },
        { -3.0, 44100.0, 176400 },
        { 1.0e-9, 44100.0, 1 },            // shorter than one sample
        { 1.0, 0.0, 44100 },               // no rate yet: 44100
        { 1.0, nanTime, 44100 },
        { 1.0e12, 44100.0, maxBounceFrames },
        { inf, 44100.0, maxBounceFrames },
        { 30.0, 1.0e12, maxBounceFrames }, // beyond int before the cap
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.duration) + " s at " + juce::String (c.rate));
        EXPECT_EQ (bounceLengthFrames (c.duration, c.rate), c.expected);
    }

    // An empty hit list still gives a stereo buffer of the full loop length.
    const auto bounce = renderResynthBounce (*source, {}, 2.0, 48000.0);
    EXPECT_EQ (bounce.getNumChannels(), 2);
    EXPECT_EQ (bounce.getNumSamples(), 96000);
    EXPECT_EQ (peak (bounce), 0.0f); // no hits: silence of the loop's length
}

TEST_F (AudioExport, BounceMatchesADirectRenderOfItsEvents)
{
    const double rate = 48000.0;
    // Each hit's time times 48000 gives its frame: 0.25 s gives 12000 and 0.5 s gives 24000. Times
    // before 0 land on frame 0, and times at or past the 1 s end land on frame 47999. A hit whose
    // inst and suggestion are both Other, a NaN time and inst 40 produce no event.
    const std::vector<Hit> hits = {
        makeHit (-1.0, 0.7f, Inst::Kick),                    // before the start: first sample
        makeHit (0.25, 1.0f, Inst::Snare),
        makeHit (0.5, 0.8f, Inst::Other, Inst::HatC),   // sounds as its suggestion
        makeHit (0.6, 1.0f, Inst::Other, Inst::Other),       // silent
        makeHit (nanTime, 1.0f, Inst::Snare),                // unplayable
        makeHit (0.75, 0.5f, 40),                            // not an instrument
        makeHit (1.0, 0.9f, Inst::Kick),                     // at the end: last sample
        makeHit (50.0, 0.9f, Inst::Snare),                   // after the end: last sample
    };
    const int frames = 48000;
    // The expected events keep the hits' order, and their last field counts up from 1 over the
    // hits that remain, so the three dropped hits take no number.
    const std::vector<TriggerEvent> events = {
        { 0, Inst::Kick, 0.7f, 1 },          { 12000, Inst::Snare, 1.0f, 2 },
        { 24000, Inst::HatC, 0.8f, 3 }, { frames - 1, Inst::Kick, 0.9f, 4 },
        { frames - 1, Inst::Snare, 0.9f, 5 },
    };

    // Equal to directRender bit for bit, so the bounce adds nothing beyond the engine's own render
    // of these events, at least while the peak stays within full scale.
    const auto bounce = renderResynthBounce (*source, hits, 1.0, rate);
    EXPECT_GT (peak (bounce), 0.01f);
    EXPECT_TRUE (identical (bounce, directRender (*source, rate, frames, events)));
    // A second bounce of the same hits must be identical, so no state carries over from the first.
    EXPECT_TRUE (identical (bounce, renderResynthBounce (*source, hits, 1.0, rate))); // repeatable

    // The live engine is only read.
    EXPECT_EQ (source->getNumActiveVoices(), 0);
    // Both still zero, so the bounce started no voice on source and took no voice id from it.
    EXPECT_EQ (source->nextVoiceId, 0);
}

TEST_F (AudioExport, LoudBouncesAreScaledBelowFullScaleByOneGain)
{
    const float ceiling = juce::Decibels::decibelsToGain (bounceCeilingDb);
    // A peak up to 1.0 leaves the buffer unchanged. A higher peak is scaled down so it lands
    // exactly on the ceiling.
    const struct { float peak; float expectedPeak; } cases[] = {
        { 0.5f, 0.5f },       // fits: untouched
        { 1.0f, 1.0f },       // exactly full scale still fits
        { 1.7f, ceiling },
        { 40.0f, ceiling },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        juce::AudioBuffer<float> audio (2, 4);
        // The left channel holds -peak, so the largest magnitude is c.peak, reached on the
        // negative side. The right channel's values never exceed it.
        const float left[] = { 0.1f, -c.peak, 0.2f, 0.0f };
        const float right[] = { 0.3f, 0.25f, c.peak * 0.5f, -0.1f };
        audio.copyFrom (0, 0, left, 4);
        audio.copyFrom (1, 0, right, 4);
        fitBouncePeak (audio);
        EXPECT_FLOAT_EQ (peak (audio), c.expectedPeak);
        // One gain for both channels and every sample: the balance of the mix is kept.
        const float gain = c.expectedPeak / c.peak;
        EXPECT_FLOAT_EQ (audio.getSample (0, 0), 0.1f * gain);
        EXPECT_FLOAT_EQ (audio.getSample (1, 0), 0.3f * gain);
        EXPECT_FLOAT_EQ (audio.getSample (1, 3), -0.1f * gain);
    }
}

TEST_F (AudioExport, CoincidentFullVelocityHitsDoNotClipTheWav)
{
    // Four drums struck together at full velocity, twice: their sum passes full scale.
    std::vector<Hit> hits;
    std::vector<TriggerEvent> events;
    int variation = 0;
    // Each time t becomes frame llround (t * 44100), so 0.1 s gives 4410 and 0.6 s gives 26460.
    // The eight events are numbered 1 to 8 in the order they are pushed.
    for (double t : { 0.1, 0.6 })
        for (int inst : { Inst::Kick, Inst::Snare, Inst::Clap, Inst::Crash })
        {
            hits.push_back (makeHit (t, 1.0f, inst));
            events.push_back ({ (int) std::llround (t * 44100.0), inst, 1.0f, ++variation });
        }

    const auto raw = directRender (*source, 44100.0, 44100, events);
    const float rawPeak = peak (raw);
    // Without a raw peak above 1 the test would prove nothing about clipping, so it stops here.
    ASSERT_GT (rawPeak, 1.0f) << "the pattern must be loud enough to clip unscaled";

    const auto bounce = renderResynthBounce (*source, hits, 1.0, 44100.0);
    EXPECT_NEAR (peak (bounce), juce::Decibels::decibelsToGain (bounceCeilingDb), 1.0e-6f);
    // Checking every 97th sample on both channels shows that the whole bounce is the raw render
    // times this single gain.
    const float gain = peak (bounce) / rawPeak;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bounce.getNumSamples(); i += 97)
            ASSERT_NEAR (bounce.getSample (c, i), raw.getSample (c, i) * gain, 1.0e-6f) << c << " " << i;

    // The same hits exported through the processor, to show that the written WAV keeps the
    // headroom.
    DuvaKAudioProcessor processor;
    giveFactoryPatches (processor.engine);
    processor.result.durationSec = 1.0;
    processor.result.hits = hits;
    const juce::File target = folder.getChildFile ("loud.wav");
    ASSERT_TRUE (processor.exportAudio (target));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> back (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&back, 0, back.getNumSamples(), 0, true, true));
    // 1 / 8388608 is 2 to the power -23, one step of a 24-bit sample. The peak read back must stay
    // below full scale minus that step, yet above 0.9, so it was scaled down without being
    // crushed.
    const float fullScaleStep = 1.0f / 8388608.0f;
    EXPECT_LT (peak (back), 1.0f - fullScaleStep);
    EXPECT_GT (peak (back), 0.9f);
}

TEST_F (AudioExport, MuteAndSoloActAsInPlayback)
{
    const std::vector<Hit> kicks = { makeHit (0.1, 1.0f, Inst::Kick) };
    const std::vector<Hit> snares = { makeHit (0.1, 1.0f, Inst::Snare) };

    // A muted kick renders as silence while an unmuted snare still sounds.
    source->slots[Inst::Kick].mute = true;
    EXPECT_EQ (peak (renderResynthBounce (*source, kicks, 0.5, 44100.0)), 0.0f);
    EXPECT_GT (peak (renderResynthBounce (*source, snares, 0.5, 44100.0)), 0.01f);

    source->slots[Inst::Kick].mute = false;
    // Once the snare is soloed, the kick, neither muted nor soloed, is silent as well.
    source->slots[Inst::Snare].solo = true;
    EXPECT_EQ (peak (renderResynthBounce (*source, kicks, 0.5, 44100.0)), 0.0f);
    EXPECT_GT (peak (renderResynthBounce (*source, snares, 0.5, 44100.0)), 0.01f);
}

TEST_F (AudioExport, CopySlotSettingsCopiesEveryFieldAndSharesBanks)
{
    Slot from;
    from.mode = SlotMode::Hybrid;
    from.patch.store (getFactoryPatch (Inst::Snare));
    // A bank with no layers is enough here: the test compares pointers, so copying must share the
    // bank, not duplicate it.
    auto bank = std::make_shared<const SampleBank> (std::vector<VelocityLayer> {});
    from.bank.store (bank);
    from.hybSynth = 0.1f;
    from.hybSample = 0.2f;
    from.gainDb = -3.0f;
    from.pan = 0.4f;
    from.mute = true;
    from.solo = true;
    from.velSense = 0.3f;
    // Each extra gets values that differ with k, so an extra copied from the wrong index would
    // fail.
    for (int k = 0; k < 3; ++k)
    {
        from.extras[k].enabled = true;
        from.extras[k].kind = k;
        from.extras[k].gain = 0.1f * (float) k;
        from.extras[k].pan = -0.2f;
        from.extras[k].tune = 2.0f + (float) k;
        from.extras[k].patch.store (getFactoryPatch (k));
        from.extras[k].bank.store (bank);
    }

    Slot to;
    copySlotSettings (from, to);
    EXPECT_EQ (to.mode.load(), SlotMode::Hybrid);
    for (int i = 0; i < numSynthParams; ++i)
        EXPECT_EQ (to.patch.get (i), from.patch.get (i));
    EXPECT_EQ (to.bank.load(), bank); // shared, not duplicated
    EXPECT_EQ (to.hybSynth.load(), 0.1f);
    EXPECT_EQ (to.hybSample.load(), 0.2f);
    EXPECT_EQ (to.gainDb.load(), -3.0f);
    EXPECT_EQ (to.pan.load(), 0.4f);
    EXPECT_TRUE (to.mute.load());
    EXPECT_TRUE (to.solo.load());
    EXPECT_EQ (to.velSense.load(), 0.3f);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_TRUE (to.extras[k].enabled.load());
        EXPECT_EQ (to.extras[k].kind.load(), k);
        EXPECT_EQ (to.extras[k].gain.load(), 0.1f * (float) k);
        EXPECT_EQ (to.extras[k].pan.load(), -0.2f);
        EXPECT_EQ (to.extras[k].tune.load(), 2.0f + (float) k);
        for (int i = 0; i < numSynthParams; ++i)
            EXPECT_EQ (to.extras[k].patch.get (i), from.extras[k].patch.get (i));
        EXPECT_EQ (to.extras[k].bank.load(), bank);
    }
}

TEST_F (AudioExport, WavIsTwentyFourBitAndReadsBack)
{
    juce::AudioBuffer<float> audio (2, 1000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // A 0.9 sine and a ramp from -0.5 upwards both stay within ±1, so no sample clips when
        // written at 24 bits.
        audio.setSample (0, i, 0.9f * std::sin (0.05f * (float) i));
        audio.setSample (1, i, -0.5f + 0.001f * (float) i);
    }
    const juce::File target = folder.getChildFile ("bounce.wav");
    ASSERT_TRUE (writeWavFile (audio, 48000.0, target));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    ASSERT_EQ (reader->lengthInSamples, 1000);
    EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty());

    juce::AudioBuffer<float> back (2, 1000);
    ASSERT_TRUE (reader->read (&back, 0, 1000, 0, true, true));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (back.getSample (c, i), audio.getSample (c, i), 1.0e-6f) << c << " " << i;
}

TEST_F (AudioExport, FailedWavWritesLeaveTheTargetUntouched)
{
    const juce::File target = folder.getChildFile ("old.wav");
    ASSERT_TRUE (target.replaceWithText ("old content"));
    const juce::AudioBuffer<float> stereo (2, 10);

    // Every case must return false: a buffer with no channels, a rate that is zero, NaN or too
    // large for the header, and a target whose parent is a file, not a folder.
    EXPECT_FALSE (writeWavFile (juce::AudioBuffer<float>(), 44100.0, target)); // no channels: no writer
    EXPECT_FALSE (writeWavFile (stereo, 0.0, target));
    EXPECT_FALSE (writeWavFile (stereo, nanTime, target));
    EXPECT_FALSE (writeWavFile (stereo, 1.0e12, target));                      // beyond the header's field
    EXPECT_FALSE (writeWavFile (stereo, 44100.0, target.getChildFile ("below-a-file.wav")));
    // After every failed write the old content is still there.
    EXPECT_EQ (target.loadFileAsString(), "old content");
    // Only old.wav remains, so a failed write leaves no other file behind in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left
}

TEST_F (AudioExport, ProcessorExportsTheDocument)
{
    // Unprepared, this processor writes its export at 44100 Hz, giving 22050 frames for 0.5 s.
    // renderResynth uses whatever rate it is given, giving 24000 frames at 48000 Hz.
    DuvaKAudioProcessor processor; // never prepared: no host rate yet
    processor.result.durationSec = 0.5;
    processor.result.hits = { makeHit (0.1, 1.0f, Inst::Kick), makeHit (0.2, 1.0f, Inst::Snare) };
    const juce::File loop = folder.getChildFile ("My Loop.wav");
    // The source file must exist: once it is deleted below, the dragged names fall back to "DUVA-K
    // Export_".
    ASSERT_TRUE (loop.replaceWithText ("x"));
    processor.sourceFile = loop;

    const auto bounce = processor.renderResynth (48000.0);
    EXPECT_EQ (bounce.getNumSamples(), 24000);
    EXPECT_GT (peak (bounce), 0.01f);

    const juce::File target = folder.getChildFile ("export.wav");
    ASSERT_TRUE (processor.exportAudio (target));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 22050);

    const juce::File dragged (processor.exportAudioForDrag());
    EXPECT_TRUE (dragged.existsAsFile());
    EXPECT_EQ (dragged.getParentDirectory(), getDragFileFolder());
    EXPECT_TRUE (dragged.getFileName().startsWith ("My Loop (resynth)_"));
    EXPECT_TRUE (dragged.hasFileExtension ("wav"));
    // At 24 bits, two channels take 6 bytes per frame, so the file must be larger than its 22050
    // frames of sample data alone.
    EXPECT_GT (dragged.getSize(), 22050 * 6);
    dragged.deleteFile();

    const juce::File midiTarget = folder.getChildFile ("export.mid");
    ASSERT_TRUE (processor.exportMidi (midiTarget, processor.quantize));
    juce::MidiFile midi;
    juce::FileInputStream in (midiTarget);
    ASSERT_TRUE (midi.readFrom (in));
    int noteOns = 0;
    for (int i = 0; i < midi.getTrack (0)->getNumEvents(); ++i)
        noteOns += midi.getTrack (0)->getEventPointer (i)->message.isNoteOn() ? 1 : 0;
    // One note-on for each of the two hits.
    EXPECT_EQ (noteOns, 2);

    const juce::File midiDragged (processor.exportMidiForDrag (processor.quantize));
    EXPECT_TRUE (midiDragged.existsAsFile());
    EXPECT_TRUE (midiDragged.getFileName().startsWith ("My Loop_"));
    midiDragged.deleteFile();

    loop.deleteFile();
    const juce::File unnamed (processor.exportMidiForDrag (processor.quantize));
    EXPECT_TRUE (unnamed.getFileName().startsWith ("DUVA-K Export_"));
    unnamed.deleteFile();
}
} // namespace
