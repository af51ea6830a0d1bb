/*
 * Drives the drum Engine through its public slots and voice array, checking which voices a trigger
 * starts and what they render. The tests cover modes and their weights, mute and solo, velocity
 * and gain, voice stealing, hat choking, panning and channel routing, sample length and rate,
 * round robin, extra layers, timing within a block, and banks replaced on one thread while another
 * renders. Constant-valued samples in single-layer banks make rendered values exact multiples of
 * the gains. The fixture prepares a fresh engine at 44.1 kHz for each test, and tests read voice
 * state straight after triggerSlot or render.
 */
#include "engine/Engine.h"
#include "engine/FactoryPatches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
namespace P = SynthParam;

// A NaN right channel in constantSample marks a mono sample.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Every frame holds the same value, so any rendered sample equals that value times the voice's
// gains. This makes exact expectations possible.
std::shared_ptr<const SampleData> constantSample (int frames, float left, float right = nan, double rate = 44100.0)
{
    auto s = std::make_shared<SampleData>();
    const int channels = std::isnan (right) ? 1 : 2;
    s->buffer.setSize (channels, frames);
    s->buffer.clear();
    for (int i = 0; i < frames; ++i)
    {
        s->buffer.setSample (0, i, left);
        if (channels == 2)
            s->buffer.setSample (1, i, right);
    }
    s->sampleRate = rate;
    return s;
}

// The samples go into one velocity layer in the given order, which is the order round robin walks
// through them.
std::shared_ptr<const SampleBank> bankOf (std::vector<std::shared_ptr<const SampleData>> samples)
{
    VelocityLayer layer;
    layer.samples = std::move (samples);
    return std::make_shared<const SampleBank> (std::vector<VelocityLayer> { layer });
}

// A tone that rings for seconds: its voice outlives every test's renders.
SynthPatch longTone()
{
    SynthPatch p;
    p[P::TonLevel] = 1.0f;
    p[P::TonDecay] = 3000.0f;
    return p;
}

class EngineTest : public ::testing::Test
{
protected:
    // Each TEST_F starts from a prepared engine. Round-robin counters only exist once prepare has
    // run.
    void SetUp() override { engine->prepare (44100.0); }

    // A sample slot is set up by both its mode and a bank stored into the slot, which is what the
    // engine reads when it triggers.
    void setSampleSlot (int slot, std::shared_ptr<const SampleBank> bank)
    {
        engine->slots[slot].mode = SlotMode::Sample;
        engine->slots[slot].bank.store (std::move (bank));
    }

    // Pointers into the engine's own voice array are valid only until the next trigger or reset
    // changes it. A Hybrid slot can have more than one active voice.
    std::vector<const Engine::Voice*> activeVoicesOf (int slot) const
    {
        std::vector<const Engine::Voice*> found;
        for (const auto& v : engine->voices)
            if (v.active && v.slot == slot)
                found.push_back (&v);
        return found;
    }

    // Renders a block of silence plus whatever sounds.
    juce::AudioBuffer<float> render (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();
        // Voices add into the cleared buffer starting at sample 0, and voices that finish are
        // deactivated while rendering.
        engine->renderVoices (out, 0, numSamples);
        return out;
    }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F (EngineTest, ModesStartTheirVoicesWithTheirWeights)
{
    setSampleSlot (Inst::Snare, bankOf ({ constantSample (1000, 0.5f) }));
    Slot& s = engine->slots[Inst::Snare];
    s.patch.store (getFactoryPatch (Inst::Snare));

    struct Case
    {
        int mode;
        int synthVoices, sampleVoices;
        float synthWeight, sampleAmp;
    };

    // Hybrid starts a synth voice weighted 0.6 and a sample voice at 0.75.
    const Case cases[] = {
        { SlotMode::Synth, 1, 0, 1.0f, 0.0f },
        { SlotMode::Sample, 0, 1, 0.0f, 1.0f },
        { SlotMode::Hybrid, 1, 1, 0.6f, 0.75f },
        { 7, 0, 0, 0.0f, 0.0f }, // any other mode plays neither
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Voices are reset between cases, so each count sees only the voices started by that case.
        engine->resetVoices();
        s.mode = c.mode;
        engine->triggerSlot (Inst::Snare, 1.0f, 1);

        // A single voice could carry both flags, so synth and sample voices are counted separately
        // rather than by voice.
        int synth = 0, sample = 0;
        for (const auto* v : activeVoicesOf (Inst::Snare))
        {
            if (v->synthOn)
            {
                ++synth;
                EXPECT_FLOAT_EQ (v->synthWeight, c.synthWeight);
            }
            if (v->samplePlaying)
            {
                ++sample;
                EXPECT_FLOAT_EQ (v->sampleAmp, c.sampleAmp);
            }
        }
        EXPECT_EQ (synth, c.synthVoices);
        EXPECT_EQ (sample, c.sampleVoices);
    }

    // A patch whose four sources are all off starts nothing, even with the resonators up.
    SynthPatch silent;
    // Only the resonator mix is raised, so no source is on.
    silent[P::RsMix] = 1.0f;
    s.patch.store (silent);
    s.mode = SlotMode::Synth;
    engine->resetVoices();
    engine->triggerSlot (Inst::Snare, 1.0f, 1);
    EXPECT_EQ (engine->getNumActiveVoices(), 0);
}

TEST_F (EngineTest, MuteAndSoloDecideWhichSlotsPlay)
{
    struct Case
    {
        const char* name;
        std::vector<int> muted, soloed;
        int slot;
        bool plays;
    };

    // If any slot is soloed, only soloed slots play, and mute wins over solo. Slot numbers outside
    // the table start nothing.
    const Case cases[] = {
        { "plain", {}, {}, Inst::Kick, true },
        { "muted", { Inst::Kick }, {}, Inst::Kick, false },
        { "another slot soloed", {}, { Inst::Snare }, Inst::Kick, false },
        { "soloed itself", {}, { Inst::Snare, Inst::Kick }, Inst::Kick, true },
        { "soloed but muted", { Inst::Kick }, { Inst::Kick }, Inst::Kick, false },
        { "slot out of range", {}, {}, 20, false },
        { "negative slot", {}, {}, -1, false },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->resetVoices();
        // Every slot gets a long-sounding patch and cleared flags, so only this case's mute and
        // solo lists decide what plays.
        for (auto& s : engine->slots)
        {
            s.patch.store (longTone());
            s.mute = false;
            s.solo = false;
        }
        for (int m : c.muted)
            engine->slots[m].mute = true;
        for (int so : c.soloed)
            engine->slots[so].solo = true;

        // Exactly one voice is expected, because a Synth-mode slot with a tone patch starts one
        // voice.
        engine->triggerSlot (c.slot, 1.0f, 1);
        EXPECT_EQ (engine->getNumActiveVoices(), c.plays ? 1 : 0);
    }
}

TEST_F (EngineTest, VelocitySensitivityAndGainShapeTheVoice)
{
    setSampleSlot (Inst::Kick, bankOf ({ constantSample (1000, 0.5f) }));
    Slot& s = engine->slots[Inst::Kick];

    struct Case
    {
        float velSense, velocity, gainDb;
        float sampleAmp, gain;
    };

    // clang-format off
    const Case cases[] = {
        { 0.0f, 0.1f,  0.0f,    1.0f,    1.0f    }, // insensitive: every hit at full velocity
        { 1.0f, 0.1f,  0.0f,    0.1995f, 1.0f    }, // 0.1^0.7
        { 1.0f, 0.01f, 0.0f,    0.15f,   1.0f    }, // the quietest hit still plays
        { 1.0f, nan,   0.0f,    0.15f,   1.0f    }, // a NaN velocity plays as 0
        { nan,  0.1f,  0.0f,    0.1995f, 1.0f    }, // a NaN sensitivity as the default 1
        { 1.0f, 7.0f,  -6.0f,   1.0f,    0.5012f },
        { 1.0f, 1.0f,  -100.0f, 1.0f,    0.0f    }, // silenced, but the voice starts
        { 1.0f, 1.0f,  nan,     1.0f,    0.0f    },
        { 1.0f, 1.0f,  1000.0f, 1.0f,    15.85f  }, // held at +24 dB
    };
    // clang-format on

    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.velSense << " " << c.velocity << " " << c.gainDb);
        engine->resetVoices();
        s.velSense = c.velSense;
        s.gainDb = c.gainDb;
        engine->triggerSlot (Inst::Kick, c.velocity, 1);
        const auto voices = activeVoicesOf (Inst::Kick);
        ASSERT_EQ (voices.size(), 1u);
        EXPECT_NEAR (voices[0]->sampleAmp, c.sampleAmp, 1e-4f);
        // The tolerance is 1% of the expected gain plus a tiny absolute term, so the cases
        // expecting a gain of exactly 0 can still compare.
        EXPECT_NEAR (voices[0]->gain, c.gain, 1e-2f * c.gain + 1e-6f);
    }
}

TEST_F (EngineTest, TheOldestVoiceIsStolenWhenAllAreBusy)
{
    engine->slots[Inst::TomL].patch.store (longTone());
    // The third argument to triggerSlot is the voice's seed. The engine numbers each started voice
    // itself from 1 upward, so filling all voices leaves ids 1 to 96.
    for (int i = 0; i < Engine::numVoices; ++i)
        engine->triggerSlot (Inst::TomL, 1.0f, i);
    EXPECT_EQ (engine->getNumActiveVoices(), 96);

    // With every voice busy, the oldest (voices[0], id 1) is reused, and the 97th start gets id
    // 97.
    engine->triggerSlot (Inst::TomL, 1.0f, 96); // the 97th hit takes over the 1st one's voice
    EXPECT_EQ (engine->voices[0].id, 97);
    engine->triggerSlot (Inst::TomL, 1.0f, 97);
    EXPECT_EQ (engine->voices[1].id, 98);

    // A free voice is taken before any is stolen, the first free one in index order.
    engine->voices[40].active = false;
    // Two voices are freed out of order, and the lower index (12) is reused first.
    engine->voices[12].active = false;
    engine->triggerSlot (Inst::TomL, 1.0f, 98);
    EXPECT_EQ (engine->voices[12].id, 99);
    // 96 active, minus the 2 freed, plus 1 restarted gives 95.
    EXPECT_EQ (engine->getNumActiveVoices(), 95);
}

TEST_F (EngineTest, AHatChokesEveryHatAndNothingElse)
{
    // Hybrid with a sample bank and a tone patch starts two HatO voices, one synth and one sample.
    setSampleSlot (Inst::HatO, bankOf ({ constantSample (44100, 0.5f) }));
    engine->slots[Inst::HatO].mode = SlotMode::Hybrid;
    engine->slots[Inst::HatO].patch.store (longTone());
    engine->slots[Inst::HatC].patch.store (longTone());
    engine->slots[Inst::Snare].patch.store (longTone());

    engine->triggerSlot (Inst::HatO, 1.0f, 1);
    engine->triggerSlot (Inst::Snare, 1.0f, 2);
    render (100);
    ASSERT_EQ (activeVoicesOf (Inst::HatO).size(), 2u);

    // A closed hat chokes the open hat. Its sample voice stops at once while its synth voice fades
    // out.
    engine->triggerSlot (Inst::HatC, 1.0f, 3);
    const auto open = activeVoicesOf (Inst::HatO);
    ASSERT_EQ (open.size(), 1u) << "the sample voice stops at once";
    EXPECT_TRUE (open[0]->synthOn);
    EXPECT_FALSE (open[0]->samplePlaying);

    render (132); // 3 ms at 44.1 kHz: the fade ends on the 133rd sample
    EXPECT_EQ (activeVoicesOf (Inst::HatO).size(), 1u);
    render (1);
    EXPECT_EQ (activeVoicesOf (Inst::HatO).size(), 0u);

    // The choking hat's own voice keeps playing.
    EXPECT_EQ (activeVoicesOf (Inst::HatC).size(), 1u);
    EXPECT_EQ (activeVoicesOf (Inst::Snare).size(), 1u) << "other instruments never choke";
    // Both hats share choke group 1, and the ride belongs to no group (-1).
    EXPECT_EQ (Engine::chokeGroupForSlot (Inst::HatC), 1);
    EXPECT_EQ (Engine::chokeGroupForSlot (Inst::Ride), -1);
}

TEST_F (EngineTest, PanLawAndChannelRouting)
{
    struct Case
    {
        const char* name;
        float left, right; // the sample's channels (right NaN: mono)
        float pan;
        int outputChannels;
        float expectLeft, expectRight;
    };

    // clang-format off
    const Case cases[] = {
        { "mono hard left",      0.5f,  nan,   -1.0f, 2, 0.5f,            0.0f            },
        { "mono centre",         0.5f,  nan,    0.0f, 2, 0.5f * 0.70711f, 0.5f * 0.70711f },
        { "mono hard right",     0.5f,  nan,    1.0f, 2, 0.0f,            0.5f            },
        { "mono, NaN pan",       0.5f,  nan,    nan,  2, 0.5f * 0.70711f, 0.5f * 0.70711f },
        { "stereo ignores pan",  0.25f, 0.75f, -1.0f, 2, 0.25f,           0.75f           },
        { "mono into mono out",  0.5f,  nan,    1.0f, 1, 0.5f,            0.0f            },
        { "stereo into mono out",0.25f, 0.75f,  0.0f, 1, 1.0f,            0.0f            },
    };
    // clang-format on

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->resetVoices();
        setSampleSlot (Inst::Clap, bankOf ({ constantSample (100, c.left, c.right) }));
        engine->slots[Inst::Clap].pan = c.pan;
        engine->triggerSlot (Inst::Clap, 1.0f, 1);

        const auto out = render (8, c.outputChannels);
        // Sample 5 lies well inside the 100-frame sample, so the voice is still at its constant
        // level.
        EXPECT_NEAR (out.getSample (0, 5), c.expectLeft, 1e-5f);
        if (c.outputChannels > 1)
        {
            EXPECT_NEAR (out.getSample (1, 5), c.expectRight, 1e-5f);
        }
    }
}

TEST_F (EngineTest, SampleLengthAndPlaybackRate)
{
    // n frames play n - 1 output samples at rate 1; one frame plays none.
    for (int frames : { 1, 2, 10 })
    {
        SCOPED_TRACE (frames);
        engine->resetVoices();
        setSampleSlot (Inst::Rim, bankOf ({ constantSample (frames, 0.5f) }));
        engine->triggerSlot (Inst::Rim, 1.0f, 1);
        const auto out = render (16);
        int sounding = 0;
        for (int i = 0; i < 16; ++i)
            sounding += out.getSample (0, i) != 0.0f ? 1 : 0;
        // 1 frame gives 0 sounding samples, 2 give 1, and 10 give 9. Each voice also ends inside
        // the 16-sample block.
        EXPECT_EQ (sounding, frames - 1);
        EXPECT_EQ (engine->getNumActiveVoices(), 0);
    }

    engine->resetVoices();
    setSampleSlot (Inst::Rim, bankOf ({ constantSample (100, 0.5f, nan, 48000.0) }));
    engine->triggerSlot (Inst::Rim, 1.0f, 1);
    // The playback rate is the sample's rate over the engine's rate, so a 48 kHz sample plays
    // 48000 / 44100 frames per output sample.
    EXPECT_NEAR (activeVoicesOf (Inst::Rim)[0]->rate, 48000.0 / 44100.0, 1e-12);

    // An octave up on a sample layer doubles the rate; an absurd tune is held at four octaves.
    Slot& s = engine->slots[Inst::Rim];
    // Mode 7 starts nothing for the slot itself, so the only Rim voice comes from the extra sample
    // layer.
    s.mode = 7;
    s.extras[0].enabled = true;
    s.extras[0].kind = 1;
    s.extras[0].bank.store (bankOf ({ constantSample (100, 0.5f) }));
    // The rate is 2^(tune/12): 12 semitones gives 2, and 1000 is held at 48 semitones, giving 2^4
    // = 16. A NaN tune plays as 0, giving 1.
    for (const auto& [tune, rate] : { std::pair { 12.0f, 2.0 }, { 1000.0f, 16.0 }, { nan, 1.0 } })
    {
        engine->resetVoices();
        s.extras[0].tune = tune;
        engine->triggerSlot (Inst::Rim, 1.0f, 1);
        EXPECT_NEAR (activeVoicesOf (Inst::Rim)[0]->rate, rate, 1e-12) << tune;
    }
}

TEST (EngineRoundRobin, CountersStartAtPrepare)
{
    auto engine = std::make_unique<Engine>();
    const auto a = constantSample (10, 0.1f), b = constantSample (10, 0.2f), c = constantSample (10, 0.3f);
    engine->slots[Inst::Conga].mode = SlotMode::Sample;
    engine->slots[Inst::Conga].bank.store (bankOf ({ a, b, c }));

    const auto playedByHits = [&] (int hits)
    {
        std::vector<const SampleData*> played;
        for (int i = 0; i < hits; ++i)
        {
            engine->resetVoices();
            engine->triggerSlot (Inst::Conga, 1.0f, i);
            // After resetVoices the first free voice is voices[0], so that is where each hit
            // lands.
            played.push_back (engine->voices[0].sample);
        }
        return played;
    };

    // Before prepare there are no counters: every hit plays the first sample.
    EXPECT_EQ (playedByHits (3), (std::vector<const SampleData*> { a.get(), a.get(), a.get() }));

    engine->prepare (44100.0);
    EXPECT_EQ (playedByHits (4), (std::vector<const SampleData*> { a.get(), b.get(), c.get(), a.get() }));
}

TEST_F (EngineTest, ExtraLayersAreSeededPannedAndWeighted)
{
    // The Doum factory patch supplies the sound that is checked sample by sample.
    const SynthPatch patch = getFactoryPatch (Inst::Doum);
    Slot& s = engine->slots[Inst::Doum];
    s.mode = 7; // the layers play whatever the mode
    s.pan = 0.1f;
    // A layer's seed and pan offset come from its position among enabled layers. The silent layer
    // 0 still takes a place, so layer 1 gets seed 41 + 2.
    s.extras[0].enabled = true; // a silent synth layer: starts nothing, still counts
    s.extras[1].enabled = true;
    s.extras[1].patch.store (patch);
    s.extras[1].gain = 0.5f;
    s.extras[1].pan = 0.2f;
    s.extras[2].enabled = false;

    engine->triggerSlot (Inst::Doum, 0.8f, 41);
    const auto out = render (2000);

    // The second enabled layer plays with seed 41 + 2, at pan 0.1 + 0.2.
    const auto expected = renderPatch (patch, 44100.0, 2000, 0.8f, 0.0f, 1.0f, 43);
    // The pans add: 0.1 + 0.2 = 0.3. Equal-power gains are sqrt((1 ∓ 0.3) / 2), each times the
    // layer gain 0.5.
    const float left = std::sqrt ((1.0f - 0.3f) / 2.0f) * 0.5f, right = std::sqrt ((1.0f + 0.3f) / 2.0f) * 0.5f;
    for (int i : { 10, 300, 1999 })
    {
        EXPECT_NEAR (out.getSample (0, i), expected[(size_t) i] * left, 1e-6f);
        EXPECT_NEAR (out.getSample (1, i), expected[(size_t) i] * right, 1e-6f);
    }

    // Hostile layer settings are tamed where the voice starts.
    engine->resetVoices();
    // NaN gain, infinite pan and NaN tune have to be brought back to finite values before the
    // voice renders.
    s.extras[1].gain = nan;
    s.extras[1].pan = std::numeric_limits<float>::infinity();
    s.extras[1].tune = nan;
    engine->triggerSlot (Inst::Doum, 0.8f, 41);
    const auto tamed = render (512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (tamed.getSample (ch, i)));
}

TEST_F (EngineTest, EventsTriggerAtTheirSampleInStableOrder)
{
    for (int slot : { Inst::Kick, Inst::Snare, Inst::Clap, Inst::Rim, Inst::TomL })
        setSampleSlot (slot, bankOf ({ constantSample (2000, 0.25f) }));

    // The events are out of order on purpose: two share offset 300, one is negative, and one falls
    // exactly at the block end.
    std::vector<TriggerEvent> events = {
        { 300, Inst::Snare, 1.0f, 1 }, { 100, Inst::Kick, 1.0f, 2 }, { 300, Inst::Clap, 1.0f, 3 },
        { -5, Inst::Rim, 1.0f, 4 },    { 512, Inst::TomL, 1.0f, 5 },
    };
    juce::AudioBuffer<float> out (1, 512);
    out.clear();
    // A one-channel output, so each 0.25 voice adds unpanned.
    engine->renderWithEvents (out, 512, events);

    // Voices take ids in trigger order: sorted by offset, ties in list order.
    const int expectedOrder[] = { Inst::Rim, Inst::Kick, Inst::Snare, Inst::Clap, Inst::TomL };
    for (int id = 1; id <= 5; ++id)
        for (const auto& v : engine->voices)
        {
            if (v.id == id)
            {
                EXPECT_EQ (v.slot, expectedOrder[id - 1]) << "id " << id;
            }
        }

    // The output steps up at exactly the trigger samples; the event at the block end sounds later.
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (0, 99), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (0, 100), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 299), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 300), 1.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 511), 1.0f);
    EXPECT_EQ (activeVoicesOf (Inst::TomL).size(), 1u);
}

// Replaces a playing slot's bank thousands of times while another thread triggers and renders
// it: no sample is read after it is freed, and no bank is ever freed on the rendering thread.
TEST (EngineBankLifetime, SwappingBanksWhilePlayingIsSafe)
{
    // The banks' deleters count into these, so they must outlive the engine that holds the banks.
    std::atomic<std::thread::id> renderThread {};
    // The counters are atomics because the deleters can run on either thread.
    std::atomic<int> freedOnRenderThread { 0 }, freed { 0 };

    auto engine = std::make_unique<Engine>();
    engine->prepare (44100.0);
    Slot& slot = engine->slots[Inst::Kick];
    slot.mode = SlotMode::Hybrid;
    slot.extras[0].enabled = true;
    slot.extras[0].kind = 1;

    const auto makeBank = [&] (int n)
    {
        auto* data = new SampleData();
        // Channel counts alternate between 1 and 2, and lengths range from 500 to 2313 frames.
        // This way each swap changes the buffer a voice might be reading.
        data->buffer.setSize (1 + n % 2, 500 + 37 * (n % 50));
        for (int ch = 0; ch < data->buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (data->buffer.getWritePointer (ch), 0.1f, data->buffer.getNumSamples());
        // The custom deleter records which thread frees each sample, so frees on the render thread
        // can be counted.
        std::shared_ptr<const SampleData> sample (data, [&] (const SampleData* d)
                                                  {
                                                      if (std::this_thread::get_id() == renderThread.load())
                                                          ++freedOnRenderThread;
                                                      ++freed;
                                                      delete d;
                                                  });
        return bankOf ({ sample });
    };

    slot.bank.store (makeBank (0));
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

    std::thread renderer ([&]
                          {
                              renderThread = std::this_thread::get_id();
                              juce::AudioBuffer<float> out (2, 64);
                              for (int n = 0; ! stop; ++n)
                              {
                                  out.clear();
                                  // One kick per block, at an offset that walks through the block,
                                  // keeps voices starting on whichever bank is current.
                                  std::vector<TriggerEvent> events { { n % 64, Inst::Kick, 0.9f, n } };
                                  engine->renderWithEvents (out, 64, events);
                                  // getMagnitude is the block's peak, so a non-finite value
                                  // anywhere in the block trips the flag.
                                  if (! std::isfinite (out.getMagnitude (0, 64)))
                                      finite = false;
                                  ++blocks;
                              }
                          });

    constexpr int swaps = 4000;
    for (int n = 1; n <= swaps; ++n)
    {
        while (blocks.load() < n) // a swap per rendered block at most: the two threads interleave
            std::this_thread::yield();
        slot.bank.store (makeBank (n));
        // The layer's bank is replaced every second swap, giving 2000 layer stores in all.
        if (n % 2 == 0)
            slot.extras[0].bank.store (makeBank (n + swaps));
        if (n % 16 == 0)
            engine->releaseRetired();
    }

    stop = true;
    renderer.join();

    EXPECT_TRUE (finite);
    EXPECT_EQ (freedOnRenderThread.load(), 0);

    // Once no voice plays them, every replaced bank is freed on this thread.
    engine->resetVoices();
    EXPECT_EQ (engine->releaseRetired(), 0);
    // Main banks 0..3999 are replaced and freed (4000), while bank 4000 stays in the slot. Of the
    // 2000 counted layer banks the last one stays, so 1999 are freed. That makes 5999 in all.
    EXPECT_EQ (freed.load(), swaps + swaps / 2 - 1); // all but the first layer store's empty bank
}
} // namespace
