/*
 * Tests the processor's host-facing shell: the order and ids of its flat parameter list, the
 * value-to-text formatters, how slot parameters snap to their range, and the defaults a host or
 * editor reads at startup. Each test builds its own processor, so no state passes between them.
 * The parameter list is two global parameters followed by every instrument's slot parameters,
 * instrument by instrument in `ParamIds::slotSuffixes` order.
 */
#include "core/DuvaKAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, ParameterIdsInLayoutOrder)
{
    DuvaKAudioProcessor processor;
    const auto& params = processor.getParameters();
    // The total is the two globals plus one block of slot parameters per instrument, so adding a
    // suffix or an instrument changes this count.
    ASSERT_EQ (params.size(), 162);

    auto idOf = [&] (int index) {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index])->paramID;
    };
    EXPECT_EQ (idOf (0), "masterGainDb");
    EXPECT_EQ (idOf (1), "syncToHost");
    EXPECT_EQ (idOf (2), "kick.mode");
    EXPECT_EQ (idOf (161), "other.hybSample");

    // Index 2 is the first slot parameter after the two globals; the nested loop walks
    // instrument-major and suffix-minor, so reordering either list fails here.
    int index = 2;
    for (int inst = 0; inst < numInstruments; ++inst)
        for (const char* suffix : ParamIds::slotSuffixes)
            EXPECT_EQ (idOf (index++), makeSlotParamId (inst, suffix));

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (params[2]);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices.size(), 3);
    EXPECT_EQ (mode->getIndex(), 1);
    // A generous length of 100 lets the full display name come back unshortened.
    EXPECT_EQ (mode->getName (100), "Kick Mode");
    EXPECT_FLOAT_EQ (processor.getSlotParameterRaw (Inst::Other, ParamIds::hybSample), 0.75f);
}

TEST (ProcessorShell, ValueTexts)
{
    const struct
    {
        juce::String (*fn) (float, int);
        float value;
        const char* text;
    } cases[] = {
        { slotGainText, 0.1f, "+0.1 dB" },   { slotGainText, 0.0f, "0.0 dB" },     { slotGainText, -0.1f, "-0.1 dB" },
        { masterGainText, 3.5f, "+3.5 dB" }, { masterGainText, -24.0f, "-24.0 dB" }, { velSenseText, 0.004f, "0%" },
        { velSenseText, 0.995f, "100%" },    { velSenseText, 0.5f, "50%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each formatter is given a maximum length of 3. The cases pin the sign rule: a positive
        // gain gets "+", zero gets none. The velocity sense rounds to whole percent, so 0.004
        // gives 0% and 0.995 gives 100%.
        EXPECT_EQ (c.fn (c.value, 3), c.text);
    }
    // Instrument indices out of range clamp to the ends of the table: -3 names the kick and 25
    // names "other".
    EXPECT_EQ (makeSlotParamId (-3, "gain"), "kick.gain");
    EXPECT_EQ (makeSlotParamId (25, "gain"), "other.gain");
}

TEST (ProcessorShell, SetSlotParameterSnapsToRange)
{
    DuvaKAudioProcessor processor;
    processor.setSlotParameter (Inst::Snare, ParamIds::gain, 40.0f);
    // 40 dB is above the gain range and is stored as its top, 12.
    EXPECT_FLOAT_EQ (processor.getSlotParameterRaw (Inst::Snare, ParamIds::gain), 12.0f);
    processor.setSlotParameter (Inst::Snare, ParamIds::pan, -0.503f);
    // -0.503 is stored as the nearest step, -0.5, so the raw value is never off-grid.
    EXPECT_NEAR (processor.getSlotParameterRaw (Inst::Snare, ParamIds::pan), -0.5f, 1e-6f);
    processor.setSlotParameter (Inst::Snare, ParamIds::mode, 2.0f);
    EXPECT_FLOAT_EQ (processor.getSlotParameterRaw (Inst::Snare, ParamIds::mode), 2.0f);
    // An unknown id must be ignored without a crash; there is nothing to read back.
    processor.setSlotParameter (Inst::Snare, "noSuchParameter", 1.0f); // ignored
}

TEST (ProcessorShell, DefaultsAndHostFacingAnswers)
{
    DuvaKAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "DUVA-K");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getTailLengthSeconds(), 4.0);
    EXPECT_EQ (processor.noteMap[Inst::Kick].load(), 36);
    EXPECT_EQ (processor.noteMap[Inst::Other].load(), 27);
    EXPECT_EQ (processor.quantize.ticksPerQuarter, 960);
    EXPECT_EQ (processor.nextHitId, 1);
    EXPECT_EQ (processor.previewOriginal.load(), 1);
    for (bool lane : processor.lanes)
        EXPECT_TRUE (lane);
    EXPECT_EQ (processor.factoryGrooves.size(), 36u);

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // A mono output is accepted and a 5.1 output refused.
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
}
