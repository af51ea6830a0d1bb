// The host's saved state: the parameters, the sound setup of the twenty slots, the quantize
// settings, the lanes, the hits with the path of their loop and the paths of the slots' sample
// files. No audio is stored; the loop and the samples are read again from their paths. Everything read is untrusted: a hostile or damaged blob must never
// put a value outside its range (or a NaN) into the engine, the parameters or the document.

#include "core/DuvaKAudioProcessor.h"

#include "analysis/AnalysisPipeline.h"
#include "core/FileProblems.h"
#include "core/NumberText.h"
#include "core/StateFormat.h"
#include "engine/FactoryPatches.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds of the stored numbers. The mix ranges are those of the host parameters.
constexpr double maxTimeSec = 3600.0;
constexpr double minBpm = 1.0, maxBpm = 1000.0;
constexpr double minLoopBeats = 0.25, maxLoopBeats = 1024.0;
constexpr float maxLayerGain = 4.0f;   // linear, +12 dB
constexpr float maxLayerTune = 48.0f;  // semitones either way
constexpr int gridDivisions[] = { 0, 4, 8, 16, 32 };

const char* flag (bool b) { return b ? "1" : "0"; }

const char* keyOf (int inst) { return getInstInfo (clampInst (inst)).key; }

// An unknown or absent key would index past every per-instrument table.
int instOrOther (const juce::String& key)
{
    const int inst = instFromKey (key);
    return inst == Inst::None ? Inst::Other : inst;
}

// Non-finite parameter values would reach the audio thread unchecked (the parameter's own
// clamp lets NaN through); they are dropped so the parameter keeps its default. A value kept is
// written back as plain digits: the value tree parses it again with JUCE's own reader, which
// overflows on an exponent with many digits.
juce::ValueTree sanitisedParameterState (const juce::XmlElement& xml, const juce::Identifier& type)
{
    juce::XmlElement copy (xml);
    auto keepTheFirstFiniteValue = [] (juce::XmlElement& e, const char* name) {
        // A name may stand twice: the first finite value counts, the others go.
        std::optional<double> kept;
        while (e.hasAttribute (name))
        {
            const auto v = parseLeadingNumber (e.getStringAttribute (name));
            if (! kept && v && std::isfinite (*v))
                kept = v;
            e.removeAttribute (name);
        }
        if (kept)
            e.setAttribute (name, *kept);
    };
    keepTheFirstFiniteValue (copy, "uiScale");
    for (auto* child : copy.getChildIterator())
        keepTheFirstFiniteValue (*child, "value");

    // The tree keeps the processor's own type, whatever letter case the blob used.
    juce::ValueTree tree (type);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (copy), nullptr);
    return tree;
}

void readQuantize (const juce::XmlElement& e, QuantizeSettings& q, bool& autoQuantize)
{
    if (e.hasAttribute ("division"))
    {
        const auto d = parseLeadingNumber (e.getStringAttribute ("division"));
        for (int grid : gridDivisions)
            if (d == (double) grid)
                q.division = grid;
    }
    q.strength = readFloat (e, "strength", q.strength, 0.0f, 1.0f);
    q.swing = readFlag (e, "swing", q.swing);
    q.swingAmount = readFloat (e, "swingAmount", q.swingAmount, 0.0f, 0.5f);
    autoQuantize = readFlag (e, "auto", autoQuantize);
}

Hit readHit (const juce::XmlElement& e)
{
    Hit h;
    h.time = readNumber (e, "t", 0.0, 0.0, maxTimeSec);
    h.velocity = readFloat (e, "v", 0.0f, 0.0f, 1.0f);
    h.inst = instOrOther (e.getStringAttribute ("inst"));
    h.suggestion = instOrOther (e.getStringAttribute ("sug"));
    h.confidence = readFloat (e, "conf", 0.0f, 0.0f, 1.0f);
    h.flagged = readFlag (e, "flag", false);
    h.userEdited = readFlag (e, "user", false);
    h.runnerUp = Inst::Other;
    h.runnerUpScore = 0.0f;
    h.onsetScore = 1.0f;
    h.onsetStrength = 1.0f;
    return h;
}

// The mono 44.1 kHz audio the views and the preview show, levelled exactly as an analysis
// levels its own audio, so a reload shows and plays the loop as loud as before.
std::vector<float> makeAnalysisAudio (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    std::vector<float> mono = prepareMonoAudio (buffer, sampleRate);
    const float gain = 0.9f / std::max (1.0e-6f, peakAbs (mono));
    for (float& v : mono)
        v *= gain;
    return mono;
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> DuvaKAudioProcessor::createEngineXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("DuvaKEngine");
    for (int i = 0; i < numInstruments; ++i)
    {
        // The mix comes from the host parameters, which the audio thread copies into the slot
        // only with its next block: a change the host made since then would otherwise be lost,
        // since on restore the slot's values override the parameters.
        const Slot& s = engine.slots[i];
        auto* slot = root->createNewChildElement ("Slot");
        slot->setAttribute ("key", keyOf (i));
        slot->setAttribute ("mode", (int) std::lround (getSlotParameterRaw (i, ParamIds::mode)));
        slot->setAttribute ("hybSynth", (double) getSlotParameterRaw (i, ParamIds::hybSynth));
        slot->setAttribute ("hybSample", (double) getSlotParameterRaw (i, ParamIds::hybSample));
        slot->setAttribute ("gainDb", (double) getSlotParameterRaw (i, ParamIds::gain));
        slot->setAttribute ("pan", (double) getSlotParameterRaw (i, ParamIds::pan));
        slot->setAttribute ("velSense", (double) getSlotParameterRaw (i, ParamIds::velSense));
        slot->setAttribute ("mute", flag (getSlotParameterRaw (i, ParamIds::mute) > 0.5f));
        slot->setAttribute ("solo", flag (getSlotParameterRaw (i, ParamIds::solo) > 0.5f));
        writePatchXml (*slot->createNewChildElement ("Patch"), s.patch.load());

        for (const ExtraLayer& layer : s.extras)
        {
            auto* extra = slot->createNewChildElement ("Extra");
            extra->setAttribute ("enabled", flag (layer.enabled.load()));
            extra->setAttribute ("kind", layer.kind.load());
            extra->setAttribute ("gain", (double) layer.gain.load());
            extra->setAttribute ("pan", (double) layer.pan.load());
            extra->setAttribute ("tune", (double) layer.tune.load());
            writePatchXml (*extra->createNewChildElement ("Patch"), layer.patch.load());
        }
    }

    auto* notes = root->createNewChildElement ("NoteMap");
    for (int i = 0; i < numInstruments; ++i)
        notes->setAttribute (keyOf (i), noteMap[(size_t) i].load());
    return root;
}

void DuvaKAudioProcessor::readEngineXml (const juce::XmlElement& element)
{
    if (const auto* notes = element.getChildByName ("NoteMap"))
        for (int i = 0; i < numInstruments; ++i)
            noteMap[(size_t) i].store (readInteger (*notes, keyOf (i), noteMap[(size_t) i].load(), 0, 127));

    for (const auto* slotXml : element.getChildIterator())
    {
        if (slotXml->getTagName() != "Slot")
            continue;
        const int inst = instFromKey (slotXml->getStringAttribute ("key"));
        if (inst == Inst::None)
            continue;
        Slot& slot = engine.slots[inst];

        SlotMix mix;
        mix.mode = readInteger (*slotXml, "mode", SlotMode::Synth, SlotMode::Sample, SlotMode::Hybrid);
        mix.hybSynth = readFloat (*slotXml, "hybSynth", 0.6f, 0.0f, 1.0f);
        mix.hybSample = readFloat (*slotXml, "hybSample", 0.75f, 0.0f, 1.0f);
        mix.gainDb = readFloat (*slotXml, "gainDb", 0.0f, -24.0f, 12.0f);
        mix.velSense = readFloat (*slotXml, "velSense", 1.0f, 0.0f, 1.0f);
        mix.pan = readFloat (*slotXml, "pan", 0.0f, -1.0f, 1.0f);
        mix.mute = readFlag (*slotXml, "mute", false);
        mix.solo = readFlag (*slotXml, "solo", false);

        if (const auto* patch = slotXml->getChildByName ("Patch"))
            slot.patch.store (readPatchXml (*patch, getFactoryPatch (inst)));

        int layerIndex = 0;
        for (const auto* extraXml : slotXml->getChildIterator())
        {
            if (extraXml->getTagName() != "Extra")
                continue;
            if (layerIndex >= 3)
                break;
            ExtraLayer& layer = slot.extras[layerIndex++];
            layer.enabled.store (readFlag (*extraXml, "enabled", false));
            layer.kind.store (readInteger (*extraXml, "kind", 0, 0, 1));
            layer.gain.store (readFloat (*extraXml, "gain", 0.8f, 0.0f, maxLayerGain));
            layer.pan.store (readFloat (*extraXml, "pan", 0.0f, -1.0f, 1.0f));
            layer.tune.store (readFloat (*extraXml, "tune", 0.0f, -maxLayerTune, maxLayerTune));
            if (const auto* patch = extraXml->getChildByName ("Patch"))
                layer.patch.store (readPatchXml (*patch, SynthPatch()));
        }

        // The restored values themselves go to the parameters: the audio thread copies the
        // parameters into the slots every block, so reading the slot back could see old values.
        setSlotMix (inst, mix);
    }
}

//==============================================================================
void DuvaKAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("DuvaKState");

    auto paramState = parameters.copyState();
    paramState.removeProperty ("uiScale", nullptr);
    if (const int zoom = uiScalePercent.load(); zoom > 0)
        paramState.setProperty ("uiScale", zoom, nullptr);
    if (auto xml = paramState.createXml())
        root.addChildElement (xml.release());

    root.addChildElement (createEngineXml().release());

    auto* q = root.createNewChildElement ("Quantize");
    q->setAttribute ("division", quantize.division);
    q->setAttribute ("strength", (double) quantize.strength);
    q->setAttribute ("swing", flag (quantize.swing));
    q->setAttribute ("swingAmount", (double) quantize.swingAmount);
    q->setAttribute ("auto", flag (autoQuantize));

    auto* lanesXml = root.createNewChildElement ("Lanes");
    for (int i = 0; i < numInstruments; ++i)
        lanesXml->setAttribute (keyOf (i), flag (lanes[i]));

    auto* hits = root.createNewChildElement ("Hits");
    hits->setAttribute ("bpm", result.bpm);
    hits->setAttribute ("loopBeats", result.loopBeats);
    hits->setAttribute ("duration", result.durationSec);
    hits->setAttribute ("sourceFile", sourceFile == juce::File() ? juce::String() : sourceFile.getFullPathName());
    for (const Hit& h : result.hits)
    {
        auto* e = hits->createNewChildElement ("H");
        e->setAttribute ("t", h.time);
        e->setAttribute ("v", (double) h.velocity);
        e->setAttribute ("inst", keyOf (h.inst));
        e->setAttribute ("sug", keyOf (h.suggestion));
        e->setAttribute ("conf", (double) h.confidence);
        e->setAttribute ("flag", flag (h.flagged));
        e->setAttribute ("user", flag (h.userEdited));
    }

    // Only when some bank has files: a state without samples stays as it always was.
    if (std::any_of (sampleSources.begin(), sampleSources.end(), [] (const auto& b) { return ! b.empty(); }))
        writeSamplesXml (*root.createNewChildElement ("Samples"), sampleSources);

    copyXmlToBinary (root, destData);
}

void DuvaKAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = parseStateBlob (data, sizeInBytes);
    if (root == nullptr)
        return;

    // A running analysis reads the input that is about to be replaced, and its result would
    // replace the restored hits when it is adopted.
    stopAnalysis();
    resultReady.store (false);

    if (const auto* paramsXml = root->getChildByName (parameters.state.getType().toString()))
    {
        auto tree = sanitisedParameterState (*paramsXml, parameters.state.getType());
        // The zoom is kept apart from the tree (see uiScalePercent); 0 or less means none.
        const double zoom = tree.getProperty ("uiScale", 0.0);
        uiScalePercent.store (zoom > 0.0 ? (int) std::lround (std::min (zoom, 1000.0)) : 0);
        tree.removeProperty ("uiScale", nullptr);
        parameters.replaceState (tree);
    }

    if (const auto* engineXml = root->getChildByName ("DuvaKEngine"))
        readEngineXml (*engineXml);

    if (const auto* q = root->getChildByName ("Quantize"))
        readQuantize (*q, quantize, autoQuantize);

    if (const auto* lanesXml = root->getChildByName ("Lanes"))
        for (int i = 0; i < numInstruments; ++i)
            lanes[i] = readFlag (*lanesXml, keyOf (i), true);

    if (const auto* hitsXml = root->getChildByName ("Hits"))
    {
        AnalysisResult r;
        r.bpm = readNumber (*hitsXml, "bpm", 120.0, minBpm, maxBpm);
        r.loopBeats = readNumber (*hitsXml, "loopBeats", 4.0, minLoopBeats, maxLoopBeats);
        r.durationSec = readNumber (*hitsXml, "duration", 4.0, 0.0, maxTimeSec);

        const juce::String path = hitsXml->getStringAttribute ("sourceFile");
        // A relative path would resolve against whatever the host's working folder happens to be.
        sourceFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

        for (const auto* e : hitsXml->getChildIterator())
        {
            if (e->getTagName() != "H")
                continue;
            Hit h = readHit (*e);
            h.id = nextHitId++;
            r.hits.push_back (h);
        }

        // Without the stored loop, the previous loop and stems go too: a later re-analysis must
        // not analyse a different loop under the restored hits.
        const auto data = isRegularFile (sourceFile) ? Engine::loadSampleFile (sourceFile) : nullptr;
        if (data != nullptr && data->buffer.getNumSamples() > 0)
        {
            analysisInput.mix.makeCopyOf (data->buffer);
            analysisInput.sampleRate = data->sampleRate;
            r.analysisAudio = makeAnalysisAudio (data->buffer, data->sampleRate);
        }
        else
        {
            analysisInput.mix.setSize (0, 0);
        }
        loadNote = describeCutFiles (data != nullptr && data->cutShort ? juce::StringArray (sourceFile.getFileName())
                                                                      : juce::StringArray());
        analysisInput.stems.clear();
        result = std::move (r);
        // The state keeps no record of hand edits beyond each hit's flag: a restored hit
        // marked edited counts, so a groove does not silently replace restored work.
        hitsEditedByHand = std::any_of (result.hits.begin(), result.hits.end(), [] (const Hit& h) { return h.userEdited; });
    }

    if (const auto* samplesXml = root->getChildByName ("Samples"))
        restoreSampleBanks (*samplesXml);

    viewZoom = 1.0;
    viewOffset = 0.0;
    rebuildPreviewAudioSet();
    rebuildPreviewSet();
    notifyListeners();
}
