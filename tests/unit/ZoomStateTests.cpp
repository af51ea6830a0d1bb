// The editor's zoom as the processor keeps it: an atomic, saved and restored as the "uiScale"
// attribute of the parameters, so a host saving state on its own thread never races the editor.

#include "core/DuvaKAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
juce::MemoryBlock save (DuvaKAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// The "uiScale" attribute of the saved parameters; empty when absent.
juce::String savedUiScale (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return "<no state>";
    const auto* params = xml->getChildByName ("PARAMS");
    return params == nullptr ? "<no params>" : params->getStringAttribute ("uiScale");
}

void restoreParams (DuvaKAudioProcessor& processor, const juce::String& paramsXml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<DuvaKState>" + paramsXml + "</DuvaKState>"), blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}
} // namespace

TEST (ZoomState, SavedAsUiScaleAndRestored)
{
    DuvaKAudioProcessor processor;
    EXPECT_EQ (savedUiScale (save (processor)), ""); // no zoom yet: no attribute

    processor.uiScalePercent.store (135);
    const auto blob = save (processor);
    EXPECT_EQ (savedUiScale (blob), "135");

    DuvaKAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (restored.uiScalePercent.load(), 135);
    // The live parameter tree never holds a copy that could go stale.
    EXPECT_FALSE (restored.parameters.state.hasProperty ("uiScale"));
    EXPECT_EQ (savedUiScale (save (restored)), "135");

    // A state saved without a zoom clears the one held.
    restoreParams (restored, "<PARAMS/>");
    EXPECT_EQ (restored.uiScalePercent.load(), 0);
}

TEST (ZoomState, HostileUiScaleValues)
{
    struct Case
    {
        const char* value;
        int expected;
    };
    // Out-of-range zooms are kept for the editor to clamp, but bounded to fit an int.
    const Case cases[] = { { "150", 150 }, { "78.6", 79 }, { "30", 30 },    { "0", 0 },       { "-5", 0 },
                           { "nan", 0 },   { "inf", 0 },   { "1e300", 1000 }, { "abc", 0 },   { "", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        DuvaKAudioProcessor processor;
        processor.uiScalePercent.store (90);
        restoreParams (processor, juce::String ("<PARAMS uiScale=\"") + c.value + "\"/>");
        EXPECT_EQ (processor.uiScalePercent.load(), c.expected);
        EXPECT_FALSE (processor.parameters.state.hasProperty ("uiScale"));
    }
}

TEST (ZoomState, ZoomChangesConcurrentlyWithStateSaves)
{
    DuvaKAudioProcessor processor;
    processor.uiScalePercent.store (100);
    std::atomic<bool> done { false };
    std::set<juce::String> seen;
    std::thread host ([&] {
        while (! done.load())
            seen.insert (savedUiScale (save (processor)));
    });
    for (int i = 0; i < 2000; ++i)
        processor.uiScalePercent.store (i % 2 == 0 ? 125 : 100);
    done.store (true);
    host.join();
    for (const auto& value : seen)
        EXPECT_TRUE (value == "100" || value == "125") << value;
}
