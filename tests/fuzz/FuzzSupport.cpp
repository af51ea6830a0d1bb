/*
 * Sets up the fuzz targets' shared environment and checks a processor after a read. initialise
 * builds JUCE once (kept on the heap for the whole run) and makes a per-process scratch folder
 * that becomes the user data root, so it must run before any processor loads or saves user files.
 * checkProcessor walks every slot, its extra layers and their patches, the note map, the host
 * parameters, the zoom, the quantize settings and each hit, calling fail on the first value out of
 * range or not finite. checkRender then plays every mapped note through processBlock and checks
 * the output the same way.
 */
#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace fuzz
{
namespace
{
// A function-local static, so the folder exists on first use; initialise, getScratchFolder and the
// exit handler all share it.
juce::File& scratch()
{
    static juce::File folder;
    return folder;
}

void expect (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

// Bounds are inclusive. A NaN fails std::isfinite and so is rejected here, as is an infinity.
bool within (double v, double lo, double hi)
{
    return std::isfinite (v) && v >= lo && v <= hi;
}

// Each patch value is held to its own spec row's range, and the row id becomes the failure
// message, naming the parameter that broke.
void checkPatch (const SynthPatch& patch)
{
    for (int k = 0; k < numSynthParams; ++k)
    {
        const auto& row = getSynthParamSpec (k);
        expect (within (patch[k], row.minValue, row.maxValue), row.id);
    }
}
} // namespace

void fail (const char* what)
{
    std::fprintf (stderr, "\n*** fuzz check failed: %s\n", what);
    std::fflush (stderr);
    // std::abort raises SIGABRT, which the fuzzer reports as a crash on the current input; the
    // atexit cleanup does not run on this path.
    std::abort();
}

void initialise()
{
    // Kept for the whole run, as in a host.
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
    // The process id in the name keeps fuzzing processes running side by side out of each other's
    // folders.
    scratch() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("duvak-fuzz-" + juce::String ((int) getpid()));
    scratch().createDirectory();
    // From here on, kit, groove and preset files are read and written in the scratch folder, never
    // in the real user's folder.
    platform::setUserDataRootForTesting (scratch());
    std::atexit ([] { scratch().deleteRecursively(); });
}

juce::File getScratchFolder()
{
    return scratch();
}

void writeFile (const juce::File& file, const std::uint8_t* data, size_t size)
{
    // A failed scratch write aborts too, so an input is never judged on a file that was not
    // written.
    if (! file.replaceWithData (data, size))
        fail ("could not write the scratch file");
}

void checkProcessor (const DuvaKAudioProcessor& p)
{
    for (int i = 0; i < numInstruments; ++i)
    {
        const Slot& s = p.engine.slots[i];
        expect (s.mode.load() >= 0 && s.mode.load() <= 2, "slot mode");
        expect (within (s.hybSynth.load(), 0, 1), "slot hybSynth");
        expect (within (s.hybSample.load(), 0, 1), "slot hybSample");
        expect (within (s.velSense.load(), 0, 1), "slot velSense");
        expect (within (s.gainDb.load(), -24, 12), "slot gainDb");
        expect (within (s.pan.load(), -1, 1), "slot pan");
        checkPatch (s.patch.load());
        for (const auto& layer : s.extras)
        {
            expect (layer.kind.load() == 0 || layer.kind.load() == 1, "layer kind");
            expect (within (layer.gain.load(), 0, 4), "layer gain");
            expect (within (layer.pan.load(), -1, 1), "layer pan");
            expect (within (layer.tune.load(), -48, 48), "layer tune");
            checkPatch (layer.patch.load());
        }
        // MIDI notes span 0 to 127.
        const int note = p.noteMap[(size_t) i].load();
        expect (note >= 0 && note <= 127, "note map");
    }
    // Host parameters are normalised, so each must lie in 0 to 1.
    for (auto* param : p.getParameters())
        expect (within (param->getValue(), 0, 1), "host parameter");
    // The zoom is kept on the processor, never in the live parameter tree.
    expect (! p.parameters.state.hasProperty ("uiScale"), "uiScale in the tree");
    expect (p.uiScalePercent.load() >= 0 && p.uiScalePercent.load() <= 1000, "uiScale");

    const auto& q = p.quantize;
    expect (q.division == 0 || q.division == 4 || q.division == 8 || q.division == 16 || q.division == 32, "division");
    expect (within (q.strength, 0, 1) && within (q.swingAmount, 0, 0.5), "quantize amounts");

    const auto& r = p.result;
    expect (within (r.bpm, 1, 1000), "bpm");
    expect (within (r.loopBeats, 0.25, 1024), "loop beats");
    expect (within (r.durationSec, 0, 3600), "duration");
    for (const Hit& h : r.hits)
    {
        expect (within (h.time, 0, 3600), "hit time");
        expect (within (h.velocity, 0, 1), "hit velocity");
        expect (within (h.confidence, 0, 1), "hit confidence");
        // Both must name a real instrument, so Inst::None (20) fails here as well as any negative
        // value.
        expect (h.inst >= 0 && h.inst < numInstruments, "hit instrument");
        expect (h.suggestion >= 0 && h.suggestion < numInstruments, "hit suggestion");
    }
    for (float v : r.analysisAudio)
        expect (std::isfinite (v), "analysis audio");
}

void checkRender (DuvaKAudioProcessor& p)
{
    constexpr int blockSize = 512;
    // The rate and block size are set on the processor before prepareToPlay, as a host does.
    p.setRateAndBufferSizeDetails (44100.0, blockSize);
    p.prepareToPlay (44100.0, blockSize);
    p.setPlaying (true); // the restored hits play through the preview too
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Four blocks of 512 make 2048 samples, about 46 ms at 44.1 kHz.
    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer midi;
        // Only the first block gets notes: one note-on per instrument at velocity 127 and sample
        // offset i (0 to 19), on the note its map holds. The later blocks let the voices ring on.
        if (block == 0)
            for (int i = 0; i < numInstruments; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1, p.noteMap[(size_t) i].load(), (juce::uint8) 127), i);
        // Cleared before each block, so the finite check sees only what this block's processBlock
        // left in the buffer.
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int n = 0; n < blockSize; ++n)
                expect (std::isfinite (buffer.getSample (ch, n)), "rendered audio");
    }
}
} // namespace fuzz
