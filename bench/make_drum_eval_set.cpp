// Builds the recorded-drum evaluation set from drum kits that Debian packages ship.
//
//   make_drum_eval_set midi OUTDIR [PROGRAM...]
//       writes OUTDIR/render/kit-<program>.mid (programs 0, 8, 16 and 32 when none are given):
//       every drum note of the set at five velocities, one every three seconds, for fluidsynth
//       to render with the sound-font drum kit of that program
//   make_drum_eval_set oneshots OUTDIR NAME
//       the one-shots alone, from OUTDIR/render/NAME-44100.wav (no 48 kHz render, no loops): what
//       scripts/make-recorded-hit-table.sh measures
//   make_drum_eval_set kit OUTDIR NAME [FREEPATS_DRUM_FOLDER]
//       slices the renders OUTDIR/render/NAME-<rate>.wav (44100 and 48000) into one-shots, or
//       reads the freepats drum patches (GUS .pat) when the folder is given, and writes that
//       kit's OUTDIR/oneshots/NAME-*.wav with oneshots/NAME.txt and OUTDIR/loops/NAME-*.wav with
//       one truth file each; the mono loops also as stems, OUTDIR/stems/<loop>/<instrument
//       key>.wav, one per drum under the same room, level and noise as the loop (their truth is
//       the loop's). A kit's loops are drawn from a generator seeded by its name alone, so they
//       stay the same whichever other kits the set holds.
//
// scripts/make-drum-eval-set.sh runs both steps with fluidsynth in between, one kit at a time.
// The audio never enters git; recorded_drum_eval reads the folder.
//
// Truth file of a loop (loops/<name>.txt), one record a line:
//   loop <bpm> <beats> <durationSec> <sampleRate> <channels>
//   kit <kit name>
//   hit <timeSec> <instrument key> <velocity or -1 when not comparable>

#include "analysis/RoomReverb.h"
#include "core/FactoryGrooves.h"
#include "dsp/DspRoutines.h"
#include "dsp/XorshiftRng.h"
#include "model/InstrumentTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace
{
// General MIDI drum notes standing for each instrument; Darbuka doum and tek have none.
const std::vector<std::pair<int, std::vector<int>>>& instrumentNotes()
{
    static const std::vector<std::pair<int, std::vector<int>>> table {
        { Inst::Kick, { 36, 35 } },      { Inst::Snare, { 38, 40 } },   { Inst::Clap, { 39 } },
        { Inst::Rim, { 37 } },           { Inst::TomL, { 41, 43 } },    { Inst::TomM, { 45, 47 } },
        { Inst::TomH, { 48, 50 } },      { Inst::HatC, { 42, 44 } },    { Inst::HatO, { 46 } },
        { Inst::Ride, { 51, 59, 53 } },  { Inst::Crash, { 49, 57 } },   { Inst::Shaker, { 70, 82 } },
        { Inst::Tamb, { 54 } },          { Inst::Cowbell, { 56 } },     { Inst::Clave, { 75 } },
        { Inst::Conga, { 63, 62, 64 } }, { Inst::Bongo, { 60, 61 } },
    };
    return table;
}

std::vector<int> allNotes()
{
    std::vector<int> notes;
    for (const auto& [inst, list] : instrumentNotes())
        notes.insert (notes.end(), list.begin(), list.end());
    return notes;
}

const int velocityLayers[] = { 32, 56, 80, 104, 127 };
constexpr int numLayers = 5;
constexpr double slotSeconds = 3.0;
constexpr double firstSlot = 0.5;
const int soundFontPrograms[] = { 0, 8, 16, 32 }; // Standard, Room, Power, Jazz

struct OneShot
{
    int inst = Inst::Other;
    int note = 0;
    int layer = 0;                       // index into velocityLayers
    std::vector<float> samples;          // mono, starting at the attack
};

struct Kit
{
    juce::String name;
    double sampleRate = 44100.0;
    std::vector<OneShot> shots;

    const OneShot* find (int note, int layer) const
    {
        for (const auto& s : shots)
            if (s.note == note && s.layer == layer && ! s.samples.empty())
                return &s;
        return nullptr;
    }
};

int instOfNote (int note)
{
    for (const auto& [inst, list] : instrumentNotes())
        if (std::find (list.begin(), list.end(), note) != list.end())
            return inst;
    return Inst::Other;
}

// Cuts everything before the attack (the first sample at 2 % of the peak, less 1 ms) and the
// silent tail, so that a hit placed at t starts sounding at t.
std::vector<float> trimToAttack (const float* x, int n, double rate)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    if (peak < 1.0e-5f)
        return {};
    int first = 0;
    while (first < n && std::abs (x[first]) < 0.02f * peak)
        ++first;
    first = std::max (0, first - (int) (0.001 * rate));
    int last = n - 1;
    while (last > first && std::abs (x[last]) < 1.0e-4f * peak)
        --last;
    return std::vector<float> (x + first, x + last + 1);
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

int writeMidi (const juce::File& outDir, std::vector<int> programs)
{
    const auto renderDir = outDir.getChildFile ("render");
    renderDir.createDirectory();
    const auto notes = allNotes();
    if (programs.empty())
        programs.assign (std::begin (soundFontPrograms), std::end (soundFontPrograms));
    for (int program : programs)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0); // 120 BPM: 960 ticks a second
        track.addEvent (juce::MidiMessage::programChange (10, program), 0.0);
        int slot = 0;
        for (int note : notes)
            for (int layer = 0; layer < numLayers; ++layer, ++slot)
            {
                const double t = (firstSlot + slotSeconds * slot) * 960.0;
                track.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) velocityLayers[layer]), t);
                track.addEvent (juce::MidiMessage::noteOff (10, note), t + 2.2 * 960.0);
            }
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        const auto target = renderDir.getChildFile ("kit-" + juce::String (program) + ".mid");
        target.deleteFile();
        juce::FileOutputStream out (target);
        if (! out.openedOk() || ! file.writeTo (out))
        {
            std::fprintf (stderr, "cannot write %s\n", target.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    std::printf ("%d notes x %d velocities per kit\n", (int) notes.size(), numLayers);
    return 0;
}

bool readSoundFontKit (juce::AudioFormatManager& formats, const juce::File& file, Kit& kit)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, n);
    reader->read (&audio, 0, n, 0, true, true);
    kit.sampleRate = reader->sampleRate;
    std::vector<float> mono ((size_t) n);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += audio.getSample (c, i) / (float) audio.getNumChannels();

    int slot = 0;
    for (int note : allNotes())
        for (int layer = 0; layer < numLayers; ++layer, ++slot)
        {
            const int begin = (int) std::lround ((firstSlot + slotSeconds * slot - 0.02) * kit.sampleRate);
            const int end = std::min (n, begin + (int) ((slotSeconds - 0.1) * kit.sampleRate));
            OneShot shot;
            shot.inst = instOfNote (note);
            shot.note = note;
            shot.layer = layer;
            if (begin >= 0 && end > begin)
                shot.samples = trimToAttack (mono.data() + begin, end - begin, kit.sampleRate);
            kit.shots.push_back (std::move (shot));
        }
    return true;
}

// A GUS patch: its first wave, played once at its own rate (drum patches are not pitched),
// resampled to the kit's rate by linear interpolation.
std::vector<float> readGusPatch (const juce::File& file, double targetRate)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 335)
        return {};
    const auto* b = static_cast<const unsigned char*> (data.getData());
    if (std::memcmp (b, "GF1PATCH1", 9) != 0)
        return {};
    auto u32 = [b] (size_t at) { return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8)
                                        | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24); };
    auto u16 = [b] (size_t at) { return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8); };
    const size_t header = 239; // file, instrument and layer headers
    const std::uint32_t bytes = u32 (header + 8);
    const double rate = (double) u16 (header + 20);
    const int modes = b[header + 55];
    const size_t start = header + 96;
    if (rate < 4000.0 || start + bytes > data.getSize())
        return {};
    const bool wide = (modes & 1) != 0, isUnsigned = (modes & 2) != 0;
    const int count = (int) (wide ? bytes / 2 : bytes);
    std::vector<float> raw ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        float v;
        if (wide)
        {
            const auto w = (std::uint16_t) u16 (start + 2 * (size_t) i);
            v = isUnsigned ? ((float) w - 32768.0f) / 32768.0f : (float) (std::int16_t) w / 32768.0f;
        }
        else
        {
            const auto w = b[start + (size_t) i];
            v = isUnsigned ? ((float) w - 128.0f) / 128.0f : (float) (std::int8_t) w / 128.0f;
        }
        raw[(size_t) i] = v;
    }
    const int outLength = (int) ((double) count * targetRate / rate);
    std::vector<float> out ((size_t) std::max (0, outLength));
    for (int i = 0; i < outLength; ++i)
    {
        const double pos = i * rate / targetRate;
        const int k = (int) pos;
        const float f = (float) (pos - k);
        const float a = raw[(size_t) k], c = k + 1 < count ? raw[(size_t) k + 1] : 0.0f;
        out[(size_t) i] = a + f * (c - a);
    }
    return trimToAttack (out.data(), (int) out.size(), targetRate);
}

bool readFreepatsKit (const juce::File& folder, double rate, Kit& kit)
{
    kit.sampleRate = rate;
    for (int note : allNotes())
    {
        const auto matches = folder.findChildFiles (juce::File::findFiles, false,
                                                    juce::String (note).paddedLeft ('0', 3) + "_*.pat");
        if (matches.isEmpty())
            continue;
        OneShot shot;
        shot.inst = instOfNote (note);
        shot.note = note;
        shot.layer = numLayers - 1; // one layer: velocities are gains on the loudest
        shot.samples = readGusPatch (matches.getFirst(), rate);
        if (! shot.samples.empty())
            kit.shots.push_back (std::move (shot));
    }
    return ! kit.shots.empty();
}

// The loudest layer at or below the velocity (the quietest when none), and the gain that
// brings it to the velocity under the usual General MIDI curve (level in dB = 40 log10 v).
const OneShot* pickShot (const Kit& kit, int note, float velocity, float& gain)
{
    const int midi = std::clamp ((int) std::lround (velocity * 127.0f), 1, 127);
    for (int layer = numLayers - 1; layer >= 0; --layer)
        if (velocityLayers[layer] <= midi || layer == 0)
            for (int l = layer; l < numLayers; ++l)
                if (const auto* s = kit.find (note, l))
                {
                    const float ratio = (float) midi / (float) velocityLayers[l];
                    gain = ratio * ratio;
                    return s;
                }
    return nullptr;
}

struct LoopHit
{
    double time;
    int inst;
    float velocity;
};

struct LoopPlan
{
    juce::String name;
    const Groove* groove = nullptr;
    double bpm = 120.0;
    double beats = 8.0;
    double rate = 44100.0;
    int channels = 1;
    bool room = false;
    bool noise = false;
    bool softHats = false;
    bool ghosts = false;
    bool stems = false; // also write one file per drum (mono loops only)
};

float panOf (int inst)
{
    switch (inst)
    {
        case Inst::HatC: case Inst::HatO: case Inst::Shaker: return -0.35f;
        case Inst::Ride: case Inst::Cowbell: return 0.4f;
        case Inst::TomH: return -0.25f;
        case Inst::TomL: return 0.3f;
        case Inst::Crash: return 0.25f;
        case Inst::Conga: case Inst::Bongo: return -0.2f;
        default: return 0.0f;
    }
}

bool isSoftHat (int inst)
{
    return inst == Inst::HatC || inst == Inst::Shaker || inst == Inst::Tamb;
}

bool renderLoop (const Kit& kit, int kitIndex, const LoopPlan& plan, XorshiftRng& rng, const juce::File& dir)
{
    const double grooveScale = plan.groove->bpm / plan.bpm;
    const double loopSec = plan.beats * 60.0 / plan.bpm;
    const int n = (int) std::lround (loopSec * plan.rate);

    std::vector<LoopHit> hits;
    for (const auto& h : plan.groove->hits)
    {
        const double beat = h.time * plan.groove->bpm / 60.0;
        if (beat < plan.beats - 1.0e-6)
            hits.push_back ({ h.time * grooveScale, h.inst, h.velocity });
    }
    if (plan.ghosts)
        for (double beat = 0.0; beat < plan.beats; beat += 4.0)
            for (double step : { 7.0, 15.0 })
            {
                const double t = (beat + step * 0.25) * 60.0 / plan.bpm;
                bool busy = false;
                for (const auto& h : hits)
                    busy = busy || (std::abs (h.time - t) < 0.08 && h.inst == Inst::Snare);
                if (! busy && t < loopSec)
                    hits.push_back ({ t, Inst::Snare, 0.2f + 0.05f * rng.nextFloat() });
            }
    std::stable_sort (hits.begin(), hits.end(), [] (const LoopHit& a, const LoopHit& b) { return a.time < b.time; });

    // A quiet hat peaks 30 to 40 dB under the loop's loudest peak: quiet strokes go to a
    // buffer of their own, each at that peak, and join the loop once its loudest peak is known.
    const float softDb = 30.0f + 10.0f * rng.nextFloat();

    std::vector<std::vector<float>> out ((size_t) plan.channels, std::vector<float> ((size_t) n));
    std::vector<std::vector<float>> quiet ((size_t) plan.channels, std::vector<float> ((size_t) n));
    std::map<int, std::vector<float>> stemLoud, stemQuiet; // by instrument, mono
    std::vector<LoopHit> truth;
    int kept = 0;
    for (int cycle = -1; cycle <= 0; ++cycle) // the cycle before rings into the loop's start
        for (size_t i = 0; i < hits.size(); ++i)
        {
            const auto& h = hits[i];
            const auto& list = [&]() -> const std::vector<int>& {
                for (const auto& [inst, notes] : instrumentNotes())
                    if (inst == h.inst)
                        return notes;
                static const std::vector<int> none;
                return none;
            }();
            if (list.empty())
                continue;
            const int note = list[(size_t) kitIndex % list.size()];
            float gain = 1.0f;
            const OneShot* shot = pickShot (kit, note, h.velocity, gain);
            if (shot == nullptr)
                continue;
            const bool soft = plan.softHats && isSoftHat (h.inst);
            if (soft)
            {
                float shotPeak = 1.0e-6f;
                for (float v : shot->samples)
                    shotPeak = std::max (shotPeak, std::abs (v));
                gain = std::pow (10.0f, -(softDb + 4.0f * (1.0f - h.velocity)) / 20.0f) / shotPeak;
            }

            // An open hat is choked by the next hat.
            int length = (int) shot->samples.size();
            if (h.inst == Inst::HatO)
                for (size_t j = i + 1; j < hits.size(); ++j)
                    if (hits[j].inst == Inst::HatC || hits[j].inst == Inst::HatO)
                    {
                        length = std::min (length, (int) ((hits[j].time - h.time) * plan.rate));
                        break;
                    }
            const int fade = std::min (length, (int) (0.01 * plan.rate));

            const double start = h.time + cycle * loopSec;
            const int s0 = (int) std::lround (start * plan.rate);
            const float pan = panOf (h.inst);
            for (int c = 0; c < plan.channels; ++c)
            {
                const float panGain = plan.channels == 1 ? 1.0f
                                      : std::cos ((pan + 1.0f) * 0.25f * juce::MathConstants<float>::pi + (c == 0 ? 0.0f : -juce::MathConstants<float>::halfPi))
                                            * 1.41421356f;
                const float g = gain * std::abs (panGain);
                for (int k = 0; k < length; ++k)
                {
                    const int at = s0 + k;
                    if (at < 0 || at >= n)
                        continue;
                    const float env = k >= length - fade ? (float) (length - k) / (float) std::max (1, fade) : 1.0f;
                    (soft ? quiet : out)[(size_t) c][(size_t) at] += g * env * shot->samples[(size_t) k];
                }
            }
            if (plan.stems)
            {
                auto& stem = (soft ? stemQuiet : stemLoud)[h.inst];
                (soft ? stemLoud : stemQuiet)[h.inst].resize ((size_t) n); // both exist for every drum
                stem.resize ((size_t) n);
                for (int k = 0; k < length; ++k)
                {
                    const int at = s0 + k;
                    if (at < 0 || at >= n)
                        continue;
                    const float env = k >= length - fade ? (float) (length - k) / (float) std::max (1, fade) : 1.0f;
                    stem[(size_t) at] += gain * env * shot->samples[(size_t) k];
                }
            }
            if (cycle == 0 && start < loopSec)
            {
                truth.push_back ({ start, h.inst, soft ? -1.0f : h.velocity });
                ++kept;
            }
        }
    if (kept < 4)
        return false;

    float loudPeak = 0.0f;
    for (const auto& ch : out)
        for (float v : ch)
            loudPeak = std::max (loudPeak, std::abs (v));
    // A loop of quiet strokes alone has no loud hit to sit under: its strokes keep their own
    // level (the loop is normalised below), rather than vanishing under the noise.
    if (! (loudPeak > 0.0f))
        loudPeak = std::pow (10.0f, softDb / 20.0f);
    for (size_t c = 0; c < out.size(); ++c)
        for (size_t i = 0; i < out[c].size(); ++i)
            out[c][i] += loudPeak * quiet[c][i];

    for (auto& [inst, stem] : stemLoud)
        for (size_t i = 0; i < stem.size(); ++i)
            stem[i] += loudPeak * stemQuiet[inst][i];

    float roomDecay = 0.0f, roomWet = 0.0f;
    const auto addRoom = [&] (std::vector<float>& x) {
        XorshiftRng roomRng;
        roomRng.state = 0x5EED0001ULL + (std::uint64_t) kitIndex; // the same room on every channel and stem
        applyRoomReverb (x, roomDecay, roomWet, roomRng, plan.rate);
    };
    if (plan.room)
    {
        roomDecay = 0.2f + 0.4f * rng.nextFloat();
        roomWet = -20.0f + 8.0f * rng.nextFloat();
        for (auto& ch : out)
            addRoom (ch);
        for (auto& [inst, stem] : stemLoud)
            addRoom (stem);
    }
    float peak = 0.0f;
    for (const auto& ch : out)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    const float norm = peak > 0.0f ? 0.89f / peak : 1.0f;
    const float noiseAmp = plan.noise ? std::pow (10.0f, -(56.0f + 10.0f * rng.nextFloat()) / 20.0f) : 0.0f;
    juce::AudioBuffer<float> audio (plan.channels, n);
    for (int c = 0; c < plan.channels; ++c)
        for (int i = 0; i < n; ++i)
            audio.setSample (c, i, out[(size_t) c][(size_t) i] * norm + noiseAmp * (2.0f * rng.nextFloat() - 1.0f));

    if (! writeWav (dir.getChildFile (plan.name + ".wav"), audio, plan.rate, 24))
        return false;

    if (plan.stems)
    {
        // Each stem carries a recording's noise of its own, from a generator of its own so that
        // the loops stay as they were without stems.
        const auto stemDir = dir.getParentDirectory().getChildFile ("stems").getChildFile (plan.name);
        stemDir.createDirectory();
        XorshiftRng noiseRng;
        noiseRng.state = 0x57E3500ULL + (std::uint64_t) n;
        for (const auto& [inst, stem] : stemLoud)
        {
            juce::AudioBuffer<float> s (1, n);
            for (int i = 0; i < n; ++i)
                s.setSample (0, i, stem[(size_t) i] * norm + noiseAmp * (2.0f * noiseRng.nextFloat() - 1.0f));
            if (! writeWav (stemDir.getChildFile (juce::String (getInstInfo (inst).key) + ".wav"), s, plan.rate, 24))
                return false;
        }
    }
    juce::String text;
    text << "loop " << juce::String (plan.bpm, 3) << " " << juce::String (plan.beats, 3) << " "
         << juce::String (loopSec, 6) << " " << juce::String ((int) plan.rate) << " " << plan.channels << "\n";
    text << "kit " << kit.name << "\n";
    for (const auto& h : truth)
        text << "hit " << juce::String (h.time, 6) << " " << getInstInfo (h.inst).key << " "
             << juce::String (h.velocity, 3) << "\n";
    return dir.getChildFile (plan.name + ".txt").replaceWithText (text);
}

std::uint64_t hashOf (const juce::String& name)
{
    std::uint64_t h = 0xCBF29CE484222325ULL; // FNV-1a
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        h ^= (std::uint64_t) *p;
        h *= 0x100000001B3ULL;
    }
    return h;
}

int buildKit (const juce::File& outDir, const juce::String& kitName, const juce::String& freepatsFolder, bool oneShotsOnly)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // pair[0] at 44.1 kHz, pair[1] at 48 kHz
    std::array<Kit, 2> pair;
    pair[0].name = pair[1].name = kitName;
    if (freepatsFolder.isNotEmpty())
    {
        if (! readFreepatsKit (juce::File (freepatsFolder), 44100.0, pair[0])
            || ! readFreepatsKit (juce::File (freepatsFolder), 48000.0, pair[1]))
        {
            std::fprintf (stderr, "no freepats drum patches in %s\n", freepatsFolder.toRawUTF8());
            return 1;
        }
    }
    else
        for (int r = 0; r < (oneShotsOnly ? 1 : 2); ++r)
        {
            const auto file = outDir.getChildFile ("render/" + kitName + "-" + (r == 0 ? "44100" : "48000") + ".wav");
            if (! readSoundFontKit (formats, file, pair[(size_t) r]))
            {
                std::fprintf (stderr, "missing render %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
        }

    // A drum kit has a kick and a snare; a bank of effects or marching drums is no kit.
    bool hasKick = false, hasSnare = false;
    for (const auto& s : pair[0].shots)
    {
        hasKick = hasKick || (s.inst == Inst::Kick && ! s.samples.empty());
        hasSnare = hasSnare || (s.inst == Inst::Snare && ! s.samples.empty());
    }
    if (! hasKick || ! hasSnare)
    {
        std::fprintf (stderr, "%s has no kick or no snare: not a drum kit, skipped\n", kitName.toRawUTF8());
        return 0;
    }

    // One-shots: every note and three layers at 44.1 kHz, 100 ms of silence ahead.
    const auto shotDir = outDir.getChildFile ("oneshots");
    shotDir.createDirectory();
    for (const auto& old : shotDir.findChildFiles (juce::File::findFiles, false, kitName + "-*.wav"))
        old.deleteFile();
    juce::String shotList;
    int shots = 0;
    for (const auto& s : pair[0].shots)
    {
        if (s.samples.empty() || (s.layer != 1 && s.layer != 3 && s.layer != 4))
            continue;
        const int lead = 4410;
        const int length = std::min ((int) s.samples.size(), 2 * 44100);
        juce::AudioBuffer<float> audio (1, lead + length);
        audio.clear();
        audio.copyFrom (0, lead, s.samples.data(), length);
        const juce::String name = kitName + "-" + juce::String (s.note) + "-v" + juce::String (velocityLayers[s.layer]);
        if (writeWav (shotDir.getChildFile (name + ".wav"), audio, 44100.0, 24))
        {
            shotList << name << ".wav " << getInstInfo (s.inst).key << " " << kitName << "\n";
            ++shots;
        }
    }
    shotDir.getChildFile (kitName + ".txt").replaceWithText (shotList);
    if (oneShotsOnly)
    {
        std::printf ("%s: %d one-shots in %s\n", kitName.toRawUTF8(), shots, outDir.getFullPathName().toRawUTF8());
        return 0;
    }

    // Loops: grooves cycled through tempos and recording conditions.
    const auto grooves = createFactoryGrooves();
    const double tempos[] = { 70, 84, 96, 108, 120, 132, 146, 160, 172, 180, 90, 126, 176, 150 };
    const auto loopDir = outDir.getChildFile ("loops");
    loopDir.createDirectory();
    for (const auto& old : loopDir.findChildFiles (juce::File::findFiles, false, kitName + "-*"))
        old.deleteFile();
    const auto stemRoot = outDir.getChildFile ("stems");
    stemRoot.createDirectory();
    for (const auto& old : stemRoot.findChildFiles (juce::File::findDirectories, false, kitName + "-*"))
        old.deleteRecursively();
    const std::uint64_t h = hashOf (kitName);
    const int k = (int) (h % 997);
    XorshiftRng rng;
    rng.state = 0xD2E7A11CULL ^ (h | 1u);
    rng.step();
    int loops = 0;
    constexpr int loopsPerKit = 14;
    for (int j = 0; j < loopsPerKit; ++j)
    {
        LoopPlan plan;
        const size_t g = ((size_t) j * 5 + (size_t) k * 7) % grooves.size();
        plan.groove = &grooves[g];
        if (plan.groove->name.contains ("Chaos"))
            plan.groove = &grooves[(g + 1) % grooves.size()];
        plan.bpm = tempos[(size_t) (j + k * 3) % 14];
        plan.beats = std::min (plan.groove->loopBeats, plan.bpm < 120.0 ? 8.0 : 16.0);
        const int r = (j % 3 == 1) ? 1 : 0;
        plan.rate = r == 0 ? 44100.0 : 48000.0;
        plan.channels = (j % 2 == 0) ? 2 : 1;
        plan.room = (j % 4 == 1 || j % 4 == 2);
        plan.noise = (j % 3 != 0);
        plan.softHats = (j % 5 == 3);
        plan.ghosts = (j % 4 == 0);
        plan.stems = plan.channels == 1;
        plan.name = kitName + "-" + juce::String (j).paddedLeft ('0', 2) + "-"
                    + plan.groove->name.replaceCharacters (" /", "__") + "-" + juce::String ((int) plan.bpm);
        if (renderLoop (pair[(size_t) r], k, plan, rng, loopDir))
            ++loops;
    }
    std::printf ("%s: %d one-shots, %d loops in %s\n", kitName.toRawUTF8(), shots, loops,
                 outDir.getFullPathName().toRawUTF8());
    return loops > 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: make_drum_eval_set midi OUTDIR [PROGRAM...]\n"
                              "       make_drum_eval_set oneshots OUTDIR NAME\n"
                              "       make_drum_eval_set kit OUTDIR NAME [FREEPATS_DRUM_FOLDER]\n");
        return 2;
    }
    const juce::String mode (argv[1]);
    const juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    outDir.createDirectory();
    if (mode == "midi")
    {
        std::vector<int> programs;
        for (int i = 3; i < argc; ++i)
            programs.push_back (std::clamp (std::atoi (argv[i]), 0, 127));
        return writeMidi (outDir, programs);
    }
    if (mode == "kit" && argc > 3)
        return buildKit (outDir, juce::String (argv[3]), argc > 4 ? juce::String (argv[4]) : juce::String(), false);
    if (mode == "oneshots" && argc > 3)
        return buildKit (outDir, juce::String (argv[3]), {}, true);
    std::fprintf (stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
