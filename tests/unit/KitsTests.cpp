/*
 * Tests the patch macros, the factory kits and applying a kit to an engine. applyPatchMacros is
 * run on a mid-range patch, and each macro must scale only its own group of parameters by an exact
 * factor; it must also clamp its result. The factory kit list is checked row by row against a
 * table of instrument, tune, decay and tone per slot, rebuilt through makeKitPatch, along with a
 * few hand-worked values. A fixture fills every engine slot with values unlike applyKit's, so
 * written, reset and untouched fields can each be told apart.
 */
#include "model/InstrumentTable.h"
#include "engine/Engine.h"
#include "engine/FactoryPatches.h"
#include "engine/Kit.h"
#include "engine/PatchMacros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace P = SynthParam;

// The argument order tune, decay, tone is the order the macroCases table is written in.
PatchMacros macros (float tune, float decay, float tone)
{
    PatchMacros m;
    m.tune = tune;
    m.decay = decay;
    m.tone = tone;
    return m;
}

// Every component on and every scaled value well inside its range, so no factor is clamped.
SynthPatch midPatch()
{
    // Parameters not set here keep SynthPatch's defaults, and no case lists them, so each must
    // come out unchanged under every macro.
    SynthPatch p;
    // Levels of 0.5 stay under the ceiling of 1.0 that the clamp test shows, even after tone's
    // largest factor: 0.5 × 1.8 = 0.9.
    p[P::TonLevel] = 0.5f;
    // A TonPitch of 200 becomes 400 at +12 and 100 at -12, far from the 8000 top the clamp test
    // reaches.
    p[P::TonPitch] = 200.0f;
    p[P::TonEnvTime] = 40.0f;
    p[P::TonDecay] = 150.0f;
    p[P::NzLevel] = 0.5f;
    p[P::NzAttack] = 4.0f;
    p[P::NzDecay] = 60.0f;
    p[P::MtLevel] = 0.5f;
    p[P::MtFreq] = 300.0f;
    p[P::MtDecay] = 90.0f;
    p[P::BsLevel] = 0.5f;
    p[P::BsSpacing] = 6.0f;
    p[P::BsBurstDecay] = 10.0f;
    p[P::BsTail] = 100.0f;
    p[P::RsMix] = 0.3f;
    p[P::RsF1] = 400.0f;
    p[P::RsF2] = 900.0f;
    return p;
}

// One parameter's expected multiplier under a macro case.
struct Scale
{
    int param;
    float factor;
};

struct MacroCase
{
    const char* name;
    PatchMacros macros;
    std::initializer_list<Scale> scaled; // every other value must stay as it was
};

// Twelve semitones of tune double every pitch, 2^(12/12) = 2; the -12 rows write the reciprocal,
// 0.5, directly.
const float octave = 2.0f;

// clang-format off
const MacroCase macroCases[] = {
    { "neutral",    macros (0.0f, 1.0f, 0.0f),  {} },
    { "tune +12",   macros (12.0f, 1.0f, 0.0f), { { P::TonPitch, octave }, { P::MtFreq, octave }, { P::RsF1, octave }, { P::RsF2, octave } } },
    { "tune -12",   macros (-12.0f, 1.0f, 0.0f), { { P::TonPitch, 0.5f }, { P::MtFreq, 0.5f }, { P::RsF1, 0.5f }, { P::RsF2, 0.5f } } },
    { "decay 2",    macros (0.0f, 2.0f, 0.0f),  { { P::TonDecay, 2.0f }, { P::TonEnvTime, 2.0f }, { P::NzDecay, 2.0f },
                                                   { P::MtDecay, 2.0f }, { P::BsBurstDecay, 2.0f }, { P::BsTail, 2.0f } } },
    { "tone +1",    macros (0.0f, 1.0f, 1.0f),  { { P::NzLevel, 1.8f }, { P::TonLevel, 0.5f }, { P::MtLevel, 0.5f } } },
    { "tone -1",    macros (0.0f, 1.0f, -1.0f), { { P::NzLevel, 0.2f }, { P::TonLevel, 1.5f }, { P::MtLevel, 1.5f } } },
    { "tone +0.5",  macros (0.0f, 1.0f, 0.5f),  { { P::NzLevel, 1.4f }, { P::TonLevel, 0.75f }, { P::MtLevel, 0.75f } } },
    { "tone +3 is held to +1", macros (0.0f, 1.0f, 3.0f), { { P::NzLevel, 1.8f }, { P::TonLevel, 0.5f }, { P::MtLevel, 0.5f } } },
    { "NaN macros are neutral",
      macros (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()), {} },
};
// clang-format on

TEST (PatchMacros, ScaleTheirParameterGroupsAndNothingElse)
{
    // The tone rows follow NzLevel × (1 + 0.8·tone) and TonLevel, MtLevel × (1 − 0.5·tone). At
    // tone 0.5 that gives 1.4 and 0.75. Tone is held to [−1, 1], so 3 acts as 1, and NaN or
    // infinite macros act as neutral.
    const SynthPatch base = midPatch();
    for (const MacroCase& c : macroCases)
    {
        SCOPED_TRACE (c.name);
        const SynthPatch out = applyPatchMacros (base, c.macros);
        for (int i = 0; i < numSynthParams; ++i)
        {
            SCOPED_TRACE (getSynthParamSpec (i).id);
            float factor = 1.0f;
            for (const Scale& s : c.scaled)
                if (s.param == i)
                    factor = s.factor;
            // The tolerance is relative, 1e-4 of the expected value, so it fits both small levels
            // and pitches in the hundreds; an expected zero must come out exactly zero.
            EXPECT_NEAR (out[i], base[i] * factor, 1e-4f * std::abs (base[i] * factor));
        }
    }
}

TEST (PatchMacros, ClampTheResultAndLeaveSilentComponentsSilent)
{
    SynthPatch wild = midPatch();
    wild[P::OutGain] = 40.0f;
    wild[P::MtOscs] = 4.6f;
    SynthPatch clamped = wild;
    clampPatch (clamped);
    // With neutral macros the result must equal clampPatch's own output, so applyPatchMacros
    // clamps even when it scales nothing.
    EXPECT_EQ (applyPatchMacros (wild, PatchMacros()), clamped);

    SynthPatch p = midPatch();
    p[P::TonPitch] = 5000.0f;
    p[P::TonLevel] = 0.9f;
    p[P::NzLevel] = 0.0f;
    // Tune +24 is ×4, so 5000 Hz would reach 20000 and is held to 8000. Decay ×100 would take a
    // TonDecay of 150 to 15000 and is held to 3000. Tone −1 would take a TonLevel of 0.9 to 1.35,
    // held to 1.0. A noise level of 0 stays 0, and NzAttack and BsSpacing belong to no group.
    const SynthPatch out = applyPatchMacros (p, macros (24.0f, 100.0f, -1.0f));
    EXPECT_EQ (out[P::TonPitch], 8000.0f);
    EXPECT_EQ (out[P::TonDecay], 3000.0f);
    EXPECT_EQ (out[P::TonLevel], 1.0f);
    EXPECT_EQ (out[P::NzLevel], 0.0f);
    EXPECT_EQ (out[P::NzAttack], p[P::NzAttack]);
    EXPECT_EQ (out[P::BsSpacing], p[P::BsSpacing]);
}

// One expected factory slot: the instrument and the tune, decay and tone that makeKitPatch is
// given for it.
struct KitSlotFacts
{
    int inst;
    float tune, decay, tone;
};

struct KitFacts
{
    const char* name;
    const char* genre;
    // Any instrument not listed must have no patch, a default SynthPatch and mode 0.
    std::initializer_list<KitSlotFacts> slots;
};

// clang-format off
const KitFacts expectedKits[] = {
    { "808 Sub Trap", "Trap / Hip-Hop", { { Inst::Kick, -5, 2.4f, -0.4f }, { Inst::Snare, 2, 0.7f, 0.3f }, { Inst::HatC, 3, 0.5f, 0.1f },
                                          { Inst::HatO, 3, 0.7f, 0.1f }, { Inst::Clap, 0, 1.3f, 0.1f } } },
    { "Boom Bap Dusty", "Trap / Hip-Hop", { { Inst::Kick, -1, 0.9f, 0.15f }, { Inst::Snare, -2, 1.1f, 0.35f }, { Inst::HatC, -4, 1.4f, 0.25f },
                                            { Inst::Rim, -3, 1.2f, 0.2f } } },
    { "Warehouse Techno", "Techno / House", { { Inst::Kick, -2, 1.4f, -0.2f }, { Inst::HatC, 6, 0.6f, 0.2f }, { Inst::Ride, 2, 1.6f, 0 },
                                              { Inst::Clap, 4, 0.8f, -0.1f } } },
    { "Deep House Snap", "Techno / House", { { Inst::Kick, 1, 1.1f, 0 }, { Inst::Clap, -2, 1.4f, 0.2f }, { Inst::Shaker, 2, 0.9f, 0 },
                                             { Inst::HatO, 0, 1.6f, 0 } } },
    { "Amen Chop", "Breaks / Jungle", { { Inst::Kick, 2, 0.55f, 0.2f }, { Inst::Snare, -1, 0.8f, 0.4f }, { Inst::Ride, -2, 0.7f, 0.3f },
                                        { Inst::Crash, -2, 0.8f, 0.2f }, { Inst::TomL, -1, 0.8f, 0 }, { Inst::TomM, -1, 0.8f, 0 },
                                        { Inst::TomH, -1, 0.8f, 0 } } },
    { "Jungle Sub Pressure", "Breaks / Jungle", { { Inst::Kick, -6, 2.8f, -0.5f }, { Inst::Snare, 3, 0.6f, 0.35f }, { Inst::HatC, 5, 0.4f, 0.15f } } },
    { "Maqsum Darbuka", "Arabic", { { Inst::Doum, 0, 1, 0 }, { Inst::Tek, 1, 0.9f, 0.1f }, { Inst::Tamb, 0, 1, 0 }, { Inst::Shaker, -1, 1.2f, 0 } } },
    { "Deep Doum Ceremony", "Arabic", { { Inst::Doum, -4, 1.8f, -0.2f }, { Inst::Tek, -2, 1.3f, 0 } } },
    { "Son Clave Combo", "Latin", { { Inst::Clave, 0, 1, 0 }, { Inst::Cowbell, 2, 0.9f, 0 }, { Inst::Conga, 0, 1.1f, -0.1f },
                                    { Inst::Bongo, 1, 0.9f, 0 }, { Inst::Tamb, 2, 0.8f, 0 } } },
    { "Detuned Metal Chaos", "Experimental", { { Inst::HatC, -8, 3, 0.3f }, { Inst::Ride, -6, 4, 0.3f }, { Inst::Cowbell, -5, 3.5f, 0.2f } } },
    { "Sub Bass Kit", "Experimental", { { Inst::Kick, -12, 3.5f, -0.6f }, { Inst::TomL, -8, 2.5f, -0.4f }, { Inst::Doum, -8, 2.5f, -0.4f } } },
};
// clang-format on

TEST (Kits, GenresAreTheSixMenuEntries)
{
    const std::vector<juce::String> expected { "Trap / Hip-Hop", "Techno / House", "Breaks / Jungle",
                                               "Arabic",         "Latin",          "Experimental" };
    // The whole vector is compared, so order matters as well as content.
    EXPECT_EQ (getKitGenres(), expected);
}

TEST (Kits, FactoryKitsMatchTheirTable)
{
    const auto kits = createFactoryKits();
    // Kits are matched to expectedKits by index, so the factory order must follow the table; the
    // exact-value test below also picks kits by this order.
    ASSERT_EQ (kits.size(), std::size (expectedKits));
    const auto genres = getKitGenres();
    for (size_t k = 0; k < kits.size(); ++k)
    {
        const Kit& kit = kits[k];
        const KitFacts& facts = expectedKits[k];
        SCOPED_TRACE (facts.name);
        EXPECT_EQ (kit.name, facts.name);
        EXPECT_EQ (kit.genre, facts.genre);
        // A kit's genre must be one of the menu entries, not just equal to the table.
        EXPECT_NE (std::find (genres.begin(), genres.end(), kit.genre), genres.end());

        for (int i = 0; i < numInstruments; ++i)
        {
            SCOPED_TRACE (getInstInfo (i).key);
            const KitSlotFacts* slot = nullptr;
            // A search over the listed slots; if an instrument were listed twice, the last entry
            // would win.
            for (const KitSlotFacts& s : facts.slots)
                if (s.inst == i)
                    slot = &s;
            // ASSERT ends the test at the first wrong flag, since the patch checks below depend on
            // it.
            ASSERT_EQ (kit.hasPatch[(size_t) i], slot != nullptr);
            if (slot == nullptr)
            {
                // A fresh kit per entry: nothing leaks in from the kit before.
                EXPECT_EQ (kit.patch[(size_t) i], SynthPatch());
                EXPECT_EQ (kit.slotMode[(size_t) i], 0);
                continue;
            }
            EXPECT_EQ (kit.slotMode[(size_t) i], SlotMode::Synth);
            // A listed slot plays in Synth mode and holds exactly makeKitPatch of its instrument
            // with the table's three values.
            EXPECT_EQ (kit.patch[(size_t) i], makeKitPatch (i, slot->tune, slot->decay, slot->tone));
        }
    }
}

TEST (Kits, ExactValuesOfSomeKitPatches)
{
    const auto kits = createFactoryKits();
    // Sub Bass Kit's kick uses tune −12, decay 3.5 and tone −0.6. Halving gives 25 Hz, and decay
    // ×3.5 gives TonDecay 420, TonEnvTime 112 and NzDecay 17.5. Tone gives NzLevel × (1 − 0.48) =
    // × 0.52 and TonLevel × 1.3.
    const SynthPatch& subKick = kits[10].patch[Inst::Kick];
    EXPECT_NEAR (subKick[P::TonPitch], 25.0f, 1e-4f);
    EXPECT_NEAR (subKick[P::TonDecay], 420.0f, 1e-3f);
    EXPECT_NEAR (subKick[P::TonEnvTime], 112.0f, 1e-3f);
    EXPECT_NEAR (subKick[P::NzLevel], 0.1144f, 1e-6f);
    EXPECT_EQ (subKick[P::TonLevel], 1.0f); // 1.3, clamped
    EXPECT_EQ (subKick[P::NzDecay], 17.5f);
    EXPECT_EQ (subKick[P::OutGain], getFactoryPatch (Inst::Kick)[P::OutGain]); // loudness not redone

    const SynthPatch& trapHat = kits[0].patch[Inst::HatC];
    // The trap kit's closed hat uses tune +3, so MtFreq is multiplied by 2^(3/12). Decay 0.5
    // halves MtDecay to 11, and tone 0.1 gives NzLevel × 1.08 and MtLevel × 0.95.
    EXPECT_NEAR (trapHat[P::MtFreq], 205.0f * std::pow (2.0f, 3.0f / 12.0f), 1e-3f);
    EXPECT_NEAR (trapHat[P::MtDecay], 11.0f, 1e-4f);
    EXPECT_NEAR (trapHat[P::NzLevel], 0.35f * 1.08f, 1e-6f);
    EXPECT_NEAR (trapHat[P::MtLevel], 0.95f, 1e-6f);

    // The metal chaos ride decays four times as long: 380 ms to 1520 ms.
    EXPECT_NEAR (kits[9].patch[Inst::Ride][P::MtDecay], 1520.0f, 1e-2f);
}

// SetUp gives every slot and extra layer values applyKit never writes. The snare also gets a
// sample bank on itself and on its second extra, plus round-robin position 5, so the test can show
// that applyKit keeps these.
class ApplyKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine->prepare (44100.0);
        for (int i = 0; i < numInstruments; ++i)
        {
            Slot& s = engine->slots[i];
            s.mode = SlotMode::Hybrid;
            s.patch.store (customPatch());
            s.hybSynth = 0.1f;
            s.hybSample = 0.2f;
            s.gainDb = -9.0f;
            s.pan = 0.4f;
            s.mute = true;
            s.solo = true;
            s.velSense = 0.3f;
            for (ExtraLayer& e : s.extras)
            {
                e.enabled = true;
                e.kind = 1;
                e.gain = 0.1f;
                e.pan = -0.5f;
                e.tune = 7.0f;
                e.patch.store (customPatch());
            }
        }
        // An empty bank with no velocity layers; only its pointer identity is checked later.
        bank = std::make_shared<const SampleBank> (std::vector<VelocityLayer>());
        engine->slots[Inst::Snare].bank.store (bank);
        engine->slots[Inst::Snare].extras[1].bank.store (bank);
        engine->slots[Inst::Snare].roundRobin[0] = 5u;
    }

    // Two values moved off SynthPatch's default, so a slot or layer still holding this patch was
    // not written.
    static SynthPatch customPatch()
    {
        SynthPatch p;
        p[P::TonLevel] = 0.42f;
        p[P::TonPitch] = 333.0f;
        return p;
    }

    // gtest builds a new fixture per test, so each test starts with a fresh engine.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::shared_ptr<const SampleBank> bank;
};

TEST_F (ApplyKitTest, SetsPatchesAndModesAndResetsTheMix)
{
    // Only the snare and conga get kit patches; every other slot must fall back to its factory
    // patch.
    Kit kit ("Test", "Latin");
    SynthPatch snare = makeKitPatch (Inst::Snare, 3.0f, 0.5f, 0.2f);
    kit.hasPatch[Inst::Snare] = true;
    kit.patch[Inst::Snare] = snare;
    kit.slotMode[Inst::Snare] = SlotMode::Sample;
    kit.hasPatch[Inst::Conga] = true;
    kit.patch[Inst::Conga] = makeKitPatch (Inst::Conga, -2.0f, 1.0f, 0.0f);
    kit.slotMode[Inst::Conga] = 9; // not a mode: the slot plays its synth

    // The returned mix mirrors, slot by slot, what applyKit wrote.
    const KitMix written = applyKit (*engine, kit);

    for (int i = 0; i < numInstruments; ++i)
    {
        SCOPED_TRACE (getInstInfo (i).key);
        const Slot& s = engine->slots[i];
        // The snare keeps Sample mode, the conga's invalid 9 becomes Synth, and slots with no kit
        // patch also play Synth.
        const int expectedMode = i == Inst::Snare ? SlotMode::Sample : SlotMode::Synth;
        const SynthPatch expectedPatch = kit.hasPatch[(size_t) i] ? kit.patch[(size_t) i] : getFactoryPatch (i);
        EXPECT_EQ (s.mode.load(), expectedMode);
        EXPECT_EQ (s.patch.load(), expectedPatch);
        // The mix is reset to fixed values: hybrid blend 0.6 and 0.75, 0 dB, centre pan, unmuted
        // and unsoloed. Every extra is disabled, with kind 0, gain 0.8, centre pan and no tune.
        EXPECT_EQ (s.hybSynth.load(), 0.6f);
        EXPECT_EQ (s.hybSample.load(), 0.75f);
        EXPECT_EQ (s.gainDb.load(), 0.0f);
        EXPECT_EQ (s.pan.load(), 0.0f);
        EXPECT_FALSE (s.mute.load());
        EXPECT_FALSE (s.solo.load());
        for (const ExtraLayer& e : s.extras)
        {
            EXPECT_FALSE (e.enabled.load());
            EXPECT_EQ (e.kind.load(), 0);
            EXPECT_EQ (e.gain.load(), 0.8f);
            EXPECT_EQ (e.pan.load(), 0.0f);
            EXPECT_EQ (e.tune.load(), 0.0f);
            EXPECT_EQ (e.patch.load(), customPatch()); // left alone
        }
        EXPECT_EQ (s.velSense.load(), 0.3f); // left alone

        // What it reports is what the slot holds, for the host parameters to follow.
        const SlotMix& mix = written[(size_t) i];
        EXPECT_EQ (mix.mode, s.mode.load());
        EXPECT_EQ (mix.gainDb, s.gainDb.load());
        EXPECT_EQ (mix.pan, s.pan.load());
        EXPECT_EQ (mix.mute, s.mute.load());
        EXPECT_EQ (mix.solo, s.solo.load());
        EXPECT_EQ (mix.hybSynth, s.hybSynth.load());
        EXPECT_EQ (mix.hybSample, s.hybSample.load());
    }

    // The sample-mode slot keeps its samples and its round-robin position.
    EXPECT_EQ (engine->slots[Inst::Snare].bank.load(), bank);
    EXPECT_EQ (engine->slots[Inst::Snare].extras[1].bank.load(), bank);
    EXPECT_EQ (engine->slots[Inst::Snare].roundRobin[0].load(), 5u);
}

TEST_F (ApplyKitTest, HoldsAHostileKitPatchToItsRanges)
{
    // Apart from the pitch, gain and mode set here, the kick patch stays at its defaults.
    Kit kit ("Hostile", "User");
    kit.hasPatch[Inst::Kick] = true;
    kit.patch[Inst::Kick][P::TonPitch] = std::numeric_limits<float>::quiet_NaN();
    kit.patch[Inst::Kick][P::OutGain] = 1e9f;
    kit.slotMode[Inst::Kick] = -3;
    const KitMix written = applyKit (*engine, kit);

    const SynthPatch p = engine->slots[Inst::Kick].patch.load();
    // A NaN is replaced by the parameter's default rather than moved to an end of its range, while
    // 1e9 is held to OutGain's top of 12. The invalid mode −3 becomes Synth in both the slot and
    // the returned mix.
    EXPECT_EQ (p[P::TonPitch], getSynthParamSpec (P::TonPitch).defaultValue);
    EXPECT_EQ (p[P::OutGain], 12.0f);
    EXPECT_EQ (engine->slots[Inst::Kick].mode.load(), SlotMode::Synth);
    EXPECT_EQ (written[Inst::Kick].mode, SlotMode::Synth);
}
} // namespace
