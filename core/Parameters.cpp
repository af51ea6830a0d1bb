/*
 * Builds the host parameter layout and looks up each parameter's raw value pointer once.
 * createParameterLayout adds the two global parameters, then eight slot parameters for each
 * instrument in table order. The slot IDs come from makeSlotParamId, so ParameterPointers finds
 * each parameter again by the very same string. Every ID carries version 1. The value-to-text
 * functions produce the dB and percent readouts the host shows.
 */
#include "core/Parameters.h"

#include "model/InstrumentTable.h"

#include <cmath>
#include <locale>
#include <memory>
#include <sstream>

namespace
{
juce::String dbText (float value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.setf (std::ios::fixed);
    out.precision (1);
    if (value > 0.05f)
        out << '+';
    out << value << " dB";
    return juce::String (out.str());
}

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Attributes = juce::AudioParameterFloatAttributes;

// The range is linear (skew 1) with the given step; a null toText leaves JUCE's default value
// text.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      float lo, float hi, float step, float def,
                                                      juce::String (*toText) (float, int) = nullptr)
{
    Attributes attributes;
    if (toText != nullptr)
        attributes = attributes.withStringFromValueFunction (toText);
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (lo, hi, step, 1.0f),
                                                        def, attributes);
}

// Every switch starts off.
std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
}
} // namespace

juce::String makeSlotParamId (int inst, const char* suffix)
{
    return juce::String (getInstInfo (inst).key) + "." + suffix;
}

juce::String masterGainText (float value, int)
{
    return dbText (value);
}

juce::String slotGainText (float value, int)
{
    return dbText (value);
}

juce::String velSenseText (float value, int)
{
    // 0..1 shown as a whole percentage, so 0.5 reads "50%".
    return juce::String (std::lroundf (value * 100.0f)) + "%";
}

Layout createParameterLayout()
{
    Layout layout;
    // The host lists the parameters in the order they are added here.
    layout.add (makeFloat (ParamIds::masterGainDb, "Master Gain", -24.0f, 12.0f, 0.1f, 0.0f, masterGainText));
    layout.add (makeBool (ParamIds::syncToHost, "Sync To Host"));

    for (int i = 0; i < numInstruments; ++i)
    {
        const juce::String name (getInstInfo (i).name);
        auto id = [i] (const char* suffix) { return makeSlotParamId (i, suffix); };

        // Choice index 1 makes Synth the default mode. copyParametersIntoSlots stores this index
        // as the slot mode as is, so the order of the three names matters.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id (ParamIds::mode), 1 },
                                                                  name + " Mode",
                                                                  juce::StringArray { "Sample", "Synth", "Hybrid" }, 1));
        layout.add (makeFloat (id (ParamIds::gain), name + " Gain", -24.0f, 12.0f, 0.1f, 0.0f, slotGainText));
        layout.add (makeFloat (id (ParamIds::pan), name + " Pan", -1.0f, 1.0f, 0.01f, 0.0f));
        // The default sense is 1, shown as 100%.
        layout.add (makeFloat (id (ParamIds::velSense), name + " Velocity Sense", 0.0f, 1.0f, 0.001f, 1.0f, velSenseText));
        layout.add (makeBool (id (ParamIds::mute), name + " Mute"));
        layout.add (makeBool (id (ParamIds::solo), name + " Solo"));
        layout.add (makeFloat (id (ParamIds::hybSynth), name + " Hybrid Synth", 0.0f, 1.0f, 0.001f, 0.6f));
        layout.add (makeFloat (id (ParamIds::hybSample), name + " Hybrid Sample", 0.0f, 1.0f, 0.001f, 0.75f));
    }
    return layout;
}

// The tree must have been built from createParameterLayout. An ID it lacks gives a null pointer,
// which the assertion reports in debug builds.
ParameterPointers::ParameterPointers (juce::AudioProcessorValueTreeState& tree)
{
    masterGainDb = tree.getRawParameterValue (ParamIds::masterGainDb);
    syncToHost = tree.getRawParameterValue (ParamIds::syncToHost);
    for (int i = 0; i < numInstruments; ++i)
    {
        auto raw = [&] (const char* suffix) { return tree.getRawParameterValue (makeSlotParamId (i, suffix)); };
        auto& s = slots[(size_t) i];
        s.mode = raw (ParamIds::mode);
        s.gain = raw (ParamIds::gain);
        s.pan = raw (ParamIds::pan);
        s.velSense = raw (ParamIds::velSense);
        s.mute = raw (ParamIds::mute);
        s.solo = raw (ParamIds::solo);
        s.hybSynth = raw (ParamIds::hybSynth);
        s.hybSample = raw (ParamIds::hybSample);
        jassert (s.mode && s.gain && s.pan && s.velSense && s.mute && s.solo && s.hybSynth && s.hybSample);
    }
}
