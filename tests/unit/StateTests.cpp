/*
 * Tests that a processor's state survives the trip through a host blob and that damaged or hostile
 * blobs do no harm. Each fixture test builds XML text, wraps it as the host would with blobOf, and
 * hands it to setStateInformation through restore. It then checks what the processor kept, what it
 * reset and how often it told its listener. expectSane gives the range each stored value must
 * respect after any input. The last test checks the guard that refuses deep or entity-bearing XML
 * before the parser runs.
 */
#include "core/DuvaKAudioProcessor.h"
#include "core/StateFormat.h"
#include "engine/FactoryPatches.h"

#include "StateBlobs.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace
{
// Counts processorChanged notifications, so a test can tell whether a restore changed anything
// (one call) or was refused whole (no call).
struct CountingListener : DuvaKAudioProcessor::Listener
{
    int calls = 0;
    void processorChanged() override { ++calls; }
};

// Wraps XML text in the same binary form getStateInformation produces, so tests can feed
// hand-written documents through the host path. The text must be well-formed, since the parsed
// element is dereferenced without a check.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}


std::vector<float> decayingTone (int n, float peak)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = peak * std::exp (-(float) (i % 11025) / 2000.0f) * std::sin (0.05f * (float) i);
    return s;
}

// Every value the engine, the parameters or the document carry is finite and in range.
void expectSane (const DuvaKAudioProcessor& p)
{
    // Each slot's mix must sit in the range its host parameter allows: mode 0 to 2, the three
    // blend amounts 0 to 1, gain -24 to +12 dB, pan within ±1, and a MIDI note 0 to 127.
    for (int i = 0; i < numInstruments; ++i)
    {
        SCOPED_TRACE (i);
        const Slot& s = p.engine.slots[i];
        EXPECT_GE (s.mode.load(), 0);
        EXPECT_LE (s.mode.load(), 2);
        for (float v : { s.hybSynth.load(), s.hybSample.load(), s.velSense.load() })
        {
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
        }
        EXPECT_TRUE (s.gainDb.load() >= -24.0f && s.gainDb.load() <= 12.0f);
        EXPECT_TRUE (std::abs (s.pan.load()) <= 1.0f);
        const int note = p.noteMap[(size_t) i].load();
        EXPECT_TRUE (note >= 0 && note <= 127);
        // Checks every synth parameter against the minimum and maximum of its own spec row, for
        // the main patch and each extra layer's patch alike.
        auto saneSynthPatch = [] (const SynthPatch& patch) {
            for (int k = 0; k < numSynthParams; ++k)
            {
                const auto& row = getSynthParamSpec (k);
                EXPECT_TRUE (patch[k] >= row.minValue && patch[k] <= row.maxValue) << row.id << " " << patch[k];
            }
        };
        saneSynthPatch (s.patch.load());
        for (const auto& layer : s.extras)
        {
            saneSynthPatch (layer.patch.load());
            EXPECT_TRUE (layer.gain.load() >= 0.0f && layer.gain.load() <= 4.0f);
            EXPECT_TRUE (std::abs (layer.pan.load()) <= 1.0f);
            EXPECT_TRUE (std::abs (layer.tune.load()) <= 48.0f);
            EXPECT_TRUE (layer.kind.load() == 0 || layer.kind.load() == 1);
        }
    }
    // A NaN reaching a host parameter would show as its value, so every parameter's normalised
    // value must be finite.
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
    // The analysis result needs a positive tempo and loop length, and each hit a valid instrument
    // and suggestion index, or later timing and playback maths would divide by zero or index out
    // of range.
    const auto& r = p.result;
    EXPECT_TRUE (std::isfinite (r.bpm) && r.bpm > 0.0);
    EXPECT_TRUE (std::isfinite (r.loopBeats) && r.loopBeats > 0.0);
    EXPECT_TRUE (std::isfinite (r.durationSec) && r.durationSec >= 0.0);
    for (const Hit& h : r.hits)
    {
        EXPECT_TRUE (std::isfinite (h.time) && h.time >= 0.0);
        EXPECT_TRUE (h.velocity >= 0.0f && h.velocity <= 1.0f);
        EXPECT_TRUE (h.confidence >= 0.0f && h.confidence <= 1.0f);
        EXPECT_TRUE (h.inst >= 0 && h.inst < numInstruments);
        EXPECT_TRUE (h.suggestion >= 0 && h.suggestion < numInstruments);
    }
    EXPECT_TRUE (p.quantize.strength >= 0.0f && p.quantize.strength <= 1.0f);
    EXPECT_TRUE (p.quantize.swingAmount >= 0.0f && p.quantize.swingAmount <= 0.5f);
}

// The listener is registered in SetUp and removed in TearDown. Being declared after the processor,
// it is destroyed first, so removing it keeps the processor from holding a dangling pointer.
class State : public ::testing::Test
{
protected:
    void SetUp() override { processor.addListener (&listener); }
    void TearDown() override { processor.removeListener (&listener); }

    // A state of the given children inside "DuvaKState".
    void apply (const juce::String& children) { restore (processor, blobOf ("<DuvaKState>" + children + "</DuvaKState>")); }

    DuvaKAudioProcessor processor;
    CountingListener listener;
};
} // namespace

// Sets a value in every part of the document (note map, slot mix, patch, an extra layer, quantize,
// a host parameter, hits, lanes), saves, and restores into a fresh processor.
TEST_F (State, RoundTripGivesTheSameDocumentWithNewHitIds)
{
    DuvaKAudioProcessor& a = processor;
    a.noteMap[Inst::Snare].store (40);
    SlotMix mix;
    mix.mode = SlotMode::Hybrid;
    mix.gainDb = -6.5f;
    mix.pan = 0.25f;
    mix.mute = true;
    mix.hybSynth = 0.3f;
    mix.hybSample = 0.9f;
    mix.velSense = 0.4f;
    a.setSlotMix (Inst::Clap, mix);
    SynthPatch patch = getFactoryPatch (Inst::Clap);
    patch[SynthParam::NzDecay] = 123.456f;
    a.engine.slots[Inst::Clap].patch.store (patch);
    auto& layer = a.engine.slots[Inst::Clap].extras[1];
    layer.enabled.store (true);
    layer.kind.store (1);
    layer.gain.store (0.5f);
    layer.pan.store (-0.3f);
    layer.tune.store (-7.0f);
    SynthPatch layerPatch;
    layerPatch[SynthParam::TonLevel] = 0.7f;
    layer.patch.store (layerPatch);
    a.quantize.division = 16;
    a.quantize.strength = 0.6f;
    a.quantize.swing = true;
    a.quantize.swingAmount = 0.2f;
    a.autoQuantize = true;
    a.parameters.getParameter ("masterGainDb")->setValueNotifyingHost (0.25f);

    Groove g ("G", "User", 97.5, 8.0);
    g.addStep (0, Inst::Kick, 0.9f);
    g.addStep (3, Inst::HatO, 0.45f);
    a.applyGroove (g);
    // Sending a hit to Other leaves its suggestion in place, so the round trip must carry a hit
    // whose inst and suggestion differ.
    a.relabelHit (a.result.hits[1].id, Inst::Other); // unassigned, suggestion kept
    a.result.hits[0].flagged = true;
    a.result.hits[0].confidence = 0.33f;
    a.lanes[Inst::Tamb] = true;

    const juce::MemoryBlock saved = saveState (a);

    // Setting nextHitId to 500 before the restore shows that hit ids are handed out anew by the
    // receiving processor, not read from the blob: the two hits become 500 and 501, and the
    // counter ends at 502.
    DuvaKAudioProcessor b;
    b.nextHitId = 500;
    restore (b, saved);

    for (int i = 0; i < numInstruments; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (b.noteMap[(size_t) i].load(), a.noteMap[(size_t) i].load());
        EXPECT_EQ (b.lanes[i], a.lanes[i]);
        const Slot& x = a.engine.slots[i];
        const Slot& y = b.engine.slots[i];
        EXPECT_EQ (y.mode.load(), x.mode.load());
        EXPECT_FLOAT_EQ (y.gainDb.load(), x.gainDb.load()); // as the parameter snapped it
        EXPECT_FLOAT_EQ (y.pan.load(), x.pan.load()); // as the parameter snapped it
        EXPECT_EQ (y.mute.load(), x.mute.load());
        EXPECT_FLOAT_EQ (y.hybSynth.load(), x.hybSynth.load()); // as the parameter snapped it
        EXPECT_FLOAT_EQ (y.hybSample.load(), x.hybSample.load()); // as the parameter snapped it
        EXPECT_FLOAT_EQ (y.velSense.load(), x.velSense.load()); // as the parameter snapped it
        EXPECT_TRUE (y.patch.load() == x.patch.load());
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (y.extras[k].enabled.load(), x.extras[k].enabled.load());
            EXPECT_EQ (y.extras[k].kind.load(), x.extras[k].kind.load());
            EXPECT_EQ (y.extras[k].gain.load(), x.extras[k].gain.load());
            EXPECT_EQ (y.extras[k].pan.load(), x.extras[k].pan.load());
            EXPECT_EQ (y.extras[k].tune.load(), x.extras[k].tune.load());
            EXPECT_TRUE (y.extras[k].patch.load() == x.extras[k].patch.load());
        }
    }
    // The restored mix reached the host parameters.
    EXPECT_FLOAT_EQ (b.getSlotParameterRaw (Inst::Clap, ParamIds::gain), -6.5f);
    EXPECT_FLOAT_EQ (b.getSlotParameterRaw (Inst::Clap, ParamIds::mode), 2.0f);
    EXPECT_FLOAT_EQ (b.getSlotParameterRaw (Inst::Clap, ParamIds::velSense), 0.4f);
    EXPECT_FLOAT_EQ (b.parameters.getParameter ("masterGainDb")->getValue(), 0.25f);

    EXPECT_EQ (b.quantize.division, 16);
    EXPECT_EQ (b.quantize.strength, 0.6f);
    EXPECT_TRUE (b.quantize.swing);
    EXPECT_EQ (b.quantize.swingAmount, 0.2f);
    EXPECT_TRUE (b.autoQuantize);

    EXPECT_EQ (b.result.bpm, 97.5);
    EXPECT_EQ (b.result.loopBeats, 8.0);
    EXPECT_EQ (b.result.durationSec, a.result.durationSec);
    ASSERT_EQ (b.result.hits.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const Hit& x = a.result.hits[i];
        const Hit& y = b.result.hits[i];
        EXPECT_EQ (y.id, 500 + (int) i);
        EXPECT_NEAR (y.time, x.time, 1e-12); // doubles are written with 16 significant digits
        EXPECT_EQ (y.velocity, x.velocity);
        EXPECT_EQ (y.inst, x.inst);
        EXPECT_EQ (y.suggestion, x.suggestion);
        EXPECT_EQ (y.confidence, x.confidence);
        EXPECT_EQ (y.flagged, x.flagged);
        EXPECT_EQ (y.userEdited, x.userEdited);
    }
    EXPECT_EQ (b.nextHitId, 502);
    // The preview is rebuilt from the restored hits, one note for each of the two.
    ASSERT_NE (b.previewSet.load(), nullptr);
    EXPECT_EQ (b.previewSet.load()->notes.size(), 2u);

    // Saving again gives the same blob: nothing is lost or reformatted on the way.
    EXPECT_EQ (saveState (b), saved);
}

// Each blob is damaged in its wrapper; none may touch the note map or notify the listener.
TEST_F (State, BrokenWrappersChangeNothing)
{
    processor.noteMap[0].store (50);
    const juce::MemoryBlock valid = blobOf ("<DuvaKState><DuvaKEngine><NoteMap kick=\"60\"/></DuvaKEngine></DuvaKState>");
    // Overwrites bytes 4 to 7, the length field after the four-byte magic, in host byte order. A
    // length of 0, or one with the top bit set (negative as a signed 32-bit value), must be
    // refused.
    auto withLength = [&] (std::uint32_t length) {
        juce::MemoryBlock b (valid);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4);
        return b;
    };
    juce::MemoryBlock wrongMagic (valid);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // The first case keeps only the eight header bytes, so no XML follows at all.
    const juce::MemoryBlock cases[] = { juce::MemoryBlock (valid.getData(), 8), wrongMagic, withLength (0),
                                        withLength (0x80000000u | 20u) };
    for (const auto& blob : cases)
    {
        restore (processor, blob);
        EXPECT_EQ (processor.noteMap[0].load(), 50);
    }
    // A null pointer with size zero must be ignored, not read.
    processor.setStateInformation (nullptr, 0);
    // A valid wrapper around text that cannot parse is also refused without notifying.
    juce::MemoryBlock notXml (valid);
    std::memcpy (static_cast<char*> (notXml.getData()) + 8, "<<<<", 4);
    restore (processor, notXml);
    EXPECT_EQ (listener.calls, 0);

    // A length beyond the data: the bytes present are parsed.
    restore (processor, withLength (1000000));
    EXPECT_EQ (processor.noteMap[0].load(), 60);
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (State, SlotElementsAsTheyCome)
{
    SynthPatch custom = getFactoryPatch (Inst::Snare);
    custom[SynthParam::TonDecay] = 777.0f;
    processor.engine.slots[Inst::Snare].patch.store (custom);
    processor.engine.slots[Inst::Clap].patch.store (custom);

    // An unknown key ("cymbal") is skipped; keys match without regard to case ("KICK"). A Patch
    // clamps out-of-range values (ton.pitch 99999 to 8000), rounds a count (mt.oscs 3.5 to 4), and
    // gives every attribute it lacks the factory value. A Slot without a Patch keeps its current
    // patch.
    apply ("<DuvaKEngine>"
           "<Slot key=\"cymbal\" mode=\"0\"/>"
           "<Slot key=\"KICK\" gainDb=\"3\"><Patch ton.pitch=\"99999\" mt.oscs=\"3.5\"/></Slot>"
           "<Slot key=\"snare\" mode=\"2\"/>"
           "<Slot key=\"clap\"><Patch/></Slot>"
           "</DuvaKEngine>");

    const Slot* slots = processor.engine.slots;
    // All slots from Rim on are still in Synth mode, which shows the "cymbal" element was ignored,
    // not applied to some slot.
    for (int i = Inst::Rim; i < numInstruments; ++i)
        EXPECT_EQ (slots[i].mode.load(), SlotMode::Synth) << i; // the unknown key changed nothing
    EXPECT_EQ (slots[Inst::Kick].gainDb.load(), 3.0f);
    EXPECT_EQ (processor.getSlotParameterRaw (Inst::Kick, ParamIds::gain), 3.0f);
    const SynthPatch kick = slots[Inst::Kick].patch.load();
    EXPECT_EQ (kick[SynthParam::TonPitch], 8000.0f);
    EXPECT_EQ (kick[SynthParam::MtOscs], 4.0f);
    EXPECT_EQ (kick[SynthParam::TonDecay], getFactoryPatch (Inst::Kick)[SynthParam::TonDecay]);
    EXPECT_EQ (slots[Inst::Snare].mode.load(), SlotMode::Hybrid);
    EXPECT_TRUE (slots[Inst::Snare].patch.load() == custom);                 // no "Patch": kept
    EXPECT_TRUE (slots[Inst::Clap].patch.load() == getFactoryPatch (Inst::Clap)); // empty: factory
    // The whole document, four slots included, gives one notification.
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (State, LanesAndHitsWhenAbsentOrEmpty)
{
    processor.addHit (0.5, Inst::Kick, 0.5f);
    processor.lanes[Inst::Snare] = false;
    processor.viewZoom = 4.0;

    // Two calls so far, from addHit and this apply. Absent Lanes and Hits leave lanes and hits as
    // they were, while the view zoom returns to 1.0 even though no element names it.
    apply ("<Quantize/>");
    EXPECT_FALSE (processor.lanes[Inst::Snare]); // no "Lanes": kept
    ASSERT_EQ (processor.result.hits.size(), 1u); // no "Hits": kept
    EXPECT_EQ (processor.viewZoom, 1.0);
    EXPECT_EQ (listener.calls, 2);

    // An empty Lanes turns every lane on. A Hits element without attributes falls back to 120 bpm,
    // 4 beats and 4 seconds. A hit with no attributes, or an instrument name that matches none,
    // goes to Other with velocity 0, while a valid suggestion is still taken.
    apply ("<Lanes/><Hits><H/><H inst=\"bogus\" sug=\"KICK\" v=\"0.5\"/></Hits>");
    for (bool lane : processor.lanes)
        EXPECT_TRUE (lane);
    const auto& r = processor.result;
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.loopBeats, 4.0);
    EXPECT_EQ (r.durationSec, 4.0);
    ASSERT_EQ (r.hits.size(), 2u);
    EXPECT_EQ (r.hits[0].inst, Inst::Other);      // absent
    EXPECT_EQ (r.hits[0].suggestion, Inst::Other);
    EXPECT_EQ (r.hits[1].inst, Inst::Other);      // names no instrument
    EXPECT_EQ (r.hits[1].suggestion, Inst::Kick);
    EXPECT_EQ (r.hits[0].velocity, 0.0f);
    // Only the second hit has a velocity, so the preview holds one note.
    EXPECT_EQ (processor.previewSet.load()->notes.size(), 1u); // the silent hit plays nothing
}

TEST_F (State, HostileNumbersStayFiniteAndInRange)
{
    // Exponents of many digits overflowed JUCE's own number reader.
    const juce::String bad[] = { "nan", "inf", "-inf", "1e308", "-1e308", "-5", "99999999999", "-2147483648",
                                 "1e99999999999", "-7e-99999999999", "not a number" };
    // Each value is written into every attribute the state reader parses, including all synth
    // parameters and note-map entries, and the processor must stay sane after each one.
    for (const auto& v : bad)
    {
        SCOPED_TRACE (v.toStdString());
        juce::String patch = "<Patch";
        for (int k = 0; k < numSynthParams; ++k)
            patch << " " << getSynthParamSpec (k).id << "=\"" << v << "\"";
        patch << "/>";
        juce::String notes = "<NoteMap";
        for (int i = 0; i < numInstruments; ++i)
            notes << " " << getInstInfo (i).key << "=\"" << v << "\"";
        notes << "/>";
        const juce::String a = "=\"" + v + "\"";
        apply ("<PARAMS uiScale" + a + "><PARAM id=\"kick.gain\" value" + a + "/><PARAM id=\"masterGainDb\" value" + a
               + "/></PARAMS>"
               "<DuvaKEngine><Slot key=\"kick\" mode" + a + " hybSynth" + a + " hybSample" + a + " gainDb" + a
               + " pan" + a + " velSense" + a + ">" + patch + "<Extra enabled=\"1\" kind" + a + " gain" + a + " pan" + a
               + " tune" + a + ">" + patch + "</Extra></Slot>" + notes + "</DuvaKEngine>"
               "<Quantize division" + a + " strength" + a + " swingAmount" + a + "/>"
               "<Hits bpm" + a + " loopBeats" + a + " duration" + a + "><H t" + a + " v" + a + " conf" + a
               + " inst=\"kick\"/></Hits>");
        expectSane (processor);
    }
    // Non-finite values keep the defaults rather than a clamped end of the range.
    apply ("<DuvaKEngine><Slot key=\"kick\" gainDb=\"nan\" pan=\"inf\"/></DuvaKEngine><Hits bpm=\"nan\"/>");
    EXPECT_EQ (processor.engine.slots[Inst::Kick].gainDb.load(), 0.0f);
    EXPECT_EQ (processor.engine.slots[Inst::Kick].pan.load(), 0.0f);
    EXPECT_EQ (processor.result.bpm, 120.0);

    // A value attribute given twice: neither NaN may reach the parameter.
    apply ("<PARAMS><PARAM id=\"masterGainDb\" value=\"nan\" value=\"nan\"/></PARAMS>");
    EXPECT_TRUE (std::isfinite (processor.parameters.getRawParameterValue ("masterGainDb")->load()));

    // Division 7 is not among the accepted grid divisions, so the previous 8 is kept rather than
    // snapped to a neighbour.
    processor.quantize.division = 8;
    apply ("<Quantize division=\"7\"/>"); // not a grid value: kept
    EXPECT_EQ (processor.quantize.division, 8);
}

TEST_F (State, LoopIsReadAgainFromItsPathAndLevelledAsAnAnalysisWould)
{
    // createTempFile gives a unique path that does not exist yet; creating a directory there gives
    // the test a private folder.
    const juce::File folder = juce::File::createTempFile ("duvak-state");
    ASSERT_TRUE (folder.createDirectory());
    const juce::File loop = writeMonoWav (folder.getChildFile ("loop.wav"), decayingTone (48000, 0.3f), 48000.0);

    // Restoring hits that name a readable file reloads its audio but does not start an analysis:
    // the stored hits stand. The 48 kHz input is kept as read, while the analysis copy is brought
    // to about 44100 samples and its peak levelled from 0.3 to 0.9.
    apply ("<Hits sourceFile=\"" + loop.getFullPathName() + "\"><H t=\"0.1\" inst=\"kick\"/></Hits>");
    EXPECT_FALSE (processor.analysing.load()); // the stored hits stay as they are
    EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 48000);
    EXPECT_EQ (processor.analysisInput.sampleRate, 48000.0);
    EXPECT_EQ (processor.sourceFile, loop);
    const auto& audio = processor.result.analysisAudio;
    EXPECT_NEAR ((double) audio.size(), 44100.0, 2.0);
    float peak = 0.0f;
    for (float v : audio)
        peak = std::max (peak, std::abs (v));
    EXPECT_FLOAT_EQ (peak, 0.9f);
    ASSERT_NE (processor.previewAudio.load(), nullptr);

    // A folder, a missing file, a relative path or a pipe: the hits come back without audio, and the
    // previous loop does not linger under them.
    std::vector<juce::String> paths { folder.getFullPathName(), folder.getChildFile ("gone.wav").getFullPathName(),
                                      juce::String ("loop.wav") };
#if ! JUCE_WINDOWS
    // A pipe named like a loop would block the reader for ever (Windows has no such files).
    const juce::File pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    paths.push_back (pipe.getFullPathName());
#endif
    // Each round first loads the good loop, which starts an analysis. The restore then names a
    // path that cannot be read as a regular file, and must stop that analysis and clear both the
    // input and the analysis audio while keeping the one restored hit.
    for (const juce::String& path : paths)
    {
        SCOPED_TRACE (path.toStdString());
        processor.loadLoop (loop);
        apply ("<Hits sourceFile=\"" + path + "\"><H t=\"0.2\" inst=\"snare\"/></Hits>");
        EXPECT_FALSE (processor.analysing.load()); // the analysis loadLoop started was stopped
        EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 0);
        EXPECT_TRUE (processor.result.analysisAudio.empty());
        ASSERT_EQ (processor.result.hits.size(), 1u);
        EXPECT_EQ (processor.result.hits[0].inst, Inst::Snare);
    }
    // The stopped analysis never replaces the restored hits.
    juce::Thread::sleep (50);
    // Sleeping and then running the message loop for 100 ms lets anything the stopped analysis
    // posted arrive, so the check below would see it overwrite the hits.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_EQ (processor.result.hits.size(), 1u);
    EXPECT_EQ (processor.result.hits[0].inst, Inst::Snare);
    folder.deleteRecursively();
}

TEST (StateFormat, DangerousXmlIsRefusedBeforeParsing)
{
    // The "/>" inside a quoted attribute, the comment and the CDATA section open no element, so
    // the depth is 2: a holds c, and b closes itself.
    EXPECT_EQ (estimateXmlNesting ("<a><b x=\"/>\"/><c><!-- <d> --><![CDATA[<e>]]></c></a>"), 2);
    // Every way the parser opens an element counts: names starting with a digit, '-' or '.',
    // and blanks after '<'.
    for (const char* open : { "<a>", "<1>", "<->", "<.>", "< a>" })
    {
        SCOPED_TRACE (open);
        juce::String deep ("<r>");
        for (int i = 0; i < 5000; ++i)
            deep << open;
        // 5000 nested openings are refused for each spelling the parser treats as an element
        // start, so none can slip past the depth count.
        EXPECT_EQ (parseXmlText (deep), nullptr);
    }
    juce::String ok;
    for (int i = 0; i < 10; ++i)
        ok << "<a>";
    for (int i = 0; i < 10; ++i)
        ok << "</a>";
    EXPECT_NE (parseXmlText (ok), nullptr);
    // A document type with a self-referring entity is refused, and so is a processing instruction
    // inside the root. A leading blank, an XML declaration and CRLF line ends are accepted.
    EXPECT_EQ (parseXmlText ("<!DOCTYPE a [<!ENTITY x \"&x;\">]><a>&x;</a>"), nullptr);
    EXPECT_EQ (parseXmlText ("<a><?pi?>text</a>"), nullptr);
    EXPECT_NE (parseXmlText (" <?xml version=\"1.0\"?>\r\n<a>text</a>"), nullptr);
}
