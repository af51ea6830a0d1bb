// make_recorded_hit_table: measures recorded drum one-shots the way the training measures its
// synthesized hits and writes the feature table the classifier can learn from (features, no
// audio). scripts/make-recorded-hit-table.sh renders the one-shots and runs it.
//
//   make_recorded_hit_table OUT SET_DIR FAMILY KIT_PREFIX... [--windows W,W...] [--augment N] [--threads N]
//
// SET_DIR holds one-shots as bench/make_drum_eval_set writes them: oneshots/<kit>.txt, one
// "<file> <instrument key> <kit>" a line, each file mono at 44100 Hz with its attack after a
// silent lead. Every kit whose name is a KIT_PREFIX followed by its number joins, tagged
// FAMILY/<kit>; each one-shot is measured with every window given (samples, default 11025) at
// the full band and after the round trip through each classifier band. A one-shot whose rows
// equal an earlier one's (kits of one font share samples) is written once. --augment adds N
// measurements of each one-shot as a loop disturbs it, drawn as the training draws its
// synthesized examples' disturbances (another one-shot ringing in, one struck with it, a later
// one cutting the window short, a room, a noise floor), from a generator seeded by the
// one-shot's place in the table. The output depends on nothing but the files and the arguments.

#include "analysis/ParallelWork.h"
#include "analysis/RoomReverb.h"
#include "dsp/Decibels.h"
#include "dsp/XorshiftRng.h"
#include "training/SyntheticTrainingSet.h"
#include "training/RecordedHitTable.h"
#include "training/SharedClassifier.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Shot
{
    juce::File file;
    int label = Inst::Other;
    std::string kit;
    std::vector<RecordedHit> rows; // band by band, window by window, then the disturbed ones band by band
    std::string key;               // its rows without the tag, to find repeats
};

// The kit's number after the prefix, or -1 when the name is not the prefix and a number.
int kitNumber (const juce::String& kit, const juce::String& prefix)
{
    if (! kit.startsWith (prefix))
        return -1;
    const auto rest = kit.substring (prefix.length());
    return rest.isNotEmpty() && rest.containsOnly ("0123456789") ? rest.getIntValue() : -1;
}

// The one-shot from its attack on (the first sample at 2 % of the peak, less 1 ms, as the set
// cut it), its peak brought to 0.5; empty when it cannot be read or is silent.
std::vector<float> readOneShot (juce::AudioFormatManager& formats, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || std::abs (reader->sampleRate - 44100.0) > 0.5 || reader->lengthInSamples <= 0
        || reader->lengthInSamples > 10 * 44100)
        return {};
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, n);
    if (! reader->read (&audio, 0, n, 0, true, true))
        return {};
    std::vector<float> mono ((size_t) n);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += audio.getSample (c, i) / (float) audio.getNumChannels();
    float peak = 0.0f;
    for (float v : mono)
        peak = std::max (peak, std::abs (v));
    if (! (peak > 1.0e-5f))
        return {};
    int first = 0;
    while (first < n && std::abs (mono[(size_t) first]) < 0.02f * peak)
        ++first;
    first = std::max (0, first - 44);
    std::vector<float> shot (mono.begin() + first, mono.end());
    for (float& v : shot)
        v *= 0.5f / peak;
    return shot;
}
constexpr int hitStart = 10584; // where a synthesized example's hit starts (before its jitter)

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// One disturbed example of the one-shot main, its partners drawn from pool (the kept one-shots
// with their labels), every draw from rng in a fixed order.
SyntheticExample disturb (const std::vector<float>& main, int label, const std::vector<const std::vector<float>*>& pool,
                          const std::vector<int>& poolLabels, XorshiftRng& rng)
{
    SyntheticExample e;
    e.samples.assign ((size_t) SyntheticExample::length, 0.0f);
    e.hitStart = hitStart + (int) (rng.nextFloat() * 0.008f * 44100.0f);
    e.label = label;
    const float mainPeak = std::max (1.0e-4f, peakOf (main));
    e.mixIn (main, e.hitStart, 1.0f);
    const auto add = [&] (const std::vector<float>& hit, float dB, int offset) {
        e.mixIn (hit, offset, dbToGain (dB) * mainPeak / std::max (1.0e-4f, peakOf (hit)));
    };
    const auto partner = [&] (bool otherGroup) -> int {
        for (int n = 0;; ++n)
        {
            const int k = rng.nextInt ((int) pool.size());
            if (! otherGroup || n >= 8
                || std::strcmp (getInstInfo (poolLabels[(size_t) k]).group, getInstInfo (label).group) != 0)
                return k;
        }
    };
    if (rng.nextFloat() < 0.45f)
    {
        const int k = partner (false);
        const float dB = rng.uniform (-12.0f, 8.0f);
        add (*pool[(size_t) k], dB, e.hitStart - (int) (rng.uniform (0.03f, 0.22f) * 44100.0f));
    }
    if (rng.nextFloat() < 0.35f)
    {
        const int k = partner (true);
        const float dB = -rng.uniform (6.0f, 20.0f);
        add (*pool[(size_t) k], dB, e.hitStart + (int) (rng.uniform (-0.015f, 0.008f) * 44100.0f));
    }
    if (rng.nextFloat() < 0.4f)
    {
        const int t = (int) (rng.uniform (0.045f, 0.24f) * 44100.0f);
        const int k = partner (false);
        const float dB = rng.uniform (-10.0f, 3.0f);
        add (*pool[(size_t) k], dB, e.hitStart + t);
        e.windowLength = std::max (882, t - 44);
    }
    if (rng.nextFloat() < 0.3f)
    {
        const float decay = rng.uniform (0.08f, 0.45f);
        const float dB = rng.uniform (-16.0f, -7.0f);
        applyRoomReverb (e.samples, decay, dB, rng, 44100.0);
    }
    if (rng.nextFloat() < 0.5f)
    {
        const float g = dbToGain (-rng.uniform (32.0f, 55.0f)) * mainPeak;
        float s = 0.0f;
        for (float& x : e.samples)
        {
            s = (2.0f * rng.nextFloat() - 1.0f) * 0.03f + 0.97f * s;
            x += g * ((2.0f * rng.nextFloat() - 1.0f) * 0.5f + 8.0f * s);
        }
    }
    return e;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> positional;
    std::vector<int> windows;
    int threads = 0;
    int augment = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--windows" && i + 1 < argc)
        {
            juce::StringArray list;
            list.addTokens (argv[++i], ",", "");
            for (const auto& w : list)
                windows.push_back (std::clamp (w.getIntValue(), 882, 11025));
        }
        else if (a == "--augment" && i + 1 < argc)
            augment = std::clamp (std::atoi (argv[++i]), 0, 16);
        else if (a == "--threads" && i + 1 < argc)
            threads = std::atoi (argv[++i]);
        else
            positional.push_back (argv[i]);
    }
    if (positional.size() < 4)
    {
        std::fprintf (stderr, "usage: make_recorded_hit_table OUT SET_DIR FAMILY KIT_PREFIX... [--windows W,W...]"
                              " [--augment N] [--threads N]\n");
        return 2;
    }
    if (windows.empty())
        windows.push_back (11025);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File out = cwd.getChildFile (positional[0]);
    const juce::File setDir = cwd.getChildFile (positional[1]);
    const std::string family = positional[2];
    const std::vector<std::string> prefixes (positional.begin() + 3, positional.end());

    // The kits in prefix order, then by number; their one-shots in list order.
    std::vector<std::pair<std::pair<int, int>, juce::File>> lists;
    for (const auto& list : setDir.getChildFile ("oneshots").findChildFiles (juce::File::findFiles, false, "*.txt"))
        for (size_t p = 0; p < prefixes.size(); ++p)
        {
            const int number = kitNumber (list.getFileNameWithoutExtension(), prefixes[p]);
            if (number >= 0)
                lists.push_back ({ { (int) p, number }, list });
        }
    std::sort (lists.begin(), lists.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Shot> shots;
    for (const auto& [order, list] : lists)
    {
        juce::StringArray lines;
        list.readLines (lines);
        for (const auto& line : lines)
        {
            juce::StringArray f;
            f.addTokens (line, " ", "");
            if (f.size() < 3)
                continue;
            Shot shot;
            shot.file = list.getParentDirectory().getChildFile (f[0]);
            shot.label = instFromKey (f[1]);
            shot.kit = list.getFileNameWithoutExtension().toStdString();
            if (shot.label >= 0 && shot.label < Inst::Other)
                shots.push_back (std::move (shot));
        }
    }
    if (shots.empty())
    {
        std::fprintf (stderr, "no one-shots of the kits asked for in %s\n", setDir.getFullPathName().toRawUTF8());
        return 1;
    }

    std::vector<double> bands { 0.0 };
    for (double rate : classifierBandRates())
        bands.push_back (rate);

    parallelFor ((int) shots.size(), threads, [&] (int i) {
        auto& shot = shots[(size_t) i];
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto samples = readOneShot (formats, shot.file);
        if (samples.empty())
            return;
        for (double band : bands)
            for (int window : windows)
            {
                RecordedHit row;
                row.features = measureRecordedHit (samples.data(), (int) samples.size(), window, band);
                row.label = shot.label;
                row.bandRate = band;
                row.windowLength = window;
                row.family = family;
                row.kit = shot.kit;
                shot.rows.push_back (row);
                if (band == 0.0)
                {
                    row.family = row.kit = "-";
                    shot.key += formatRecordedHit (row);
                }
            }
    });

    // Repeats leave; a row whose values are not finite would be skipped by the reader anyway.
    std::set<std::string> seen;
    std::vector<Shot*> kept;
    int unreadable = 0;
    for (auto& shot : shots)
    {
        if (shot.rows.empty())
        {
            ++unreadable;
            std::fprintf (stderr, "cannot read %s\n", shot.file.getFullPathName().toRawUTF8());
            continue;
        }
        if (seen.insert (shot.key).second)
            kept.push_back (&shot);
    }

    if (augment > 0)
    {
        // The kept one-shots again, each cut where a synthesized example's hit ends.
        std::vector<std::vector<float>> audio (kept.size());
        parallelFor ((int) kept.size(), threads, [&] (int i) {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            audio[(size_t) i] = readOneShot (formats, kept[(size_t) i]->file);
            audio[(size_t) i].resize (std::min<size_t> (audio[(size_t) i].size(), 26460));
        });
        std::vector<const std::vector<float>*> pool;
        std::vector<int> poolLabels;
        for (size_t i = 0; i < kept.size(); ++i)
        {
            pool.push_back (&audio[i]);
            poolLabels.push_back (kept[i]->label);
        }
        parallelFor ((int) kept.size(), threads, [&] (int i) {
            auto& shot = *kept[(size_t) i];
            XorshiftRng rng { 0xA5A5F00DULL + 0x9E3779B97F4A7C15ULL * (std::uint64_t) (i + 1) };
            rng.step();
            std::vector<SyntheticExample> examples;
            for (int a = 0; a < augment; ++a)
                examples.push_back (disturb (audio[(size_t) i], shot.label, pool, poolLabels, rng));
            for (double band : bands)
                for (const auto& e : examples)
                {
                    RecordedHit row;
                    row.features = measureTrainingExample (e, band);
                    row.label = shot.label;
                    row.bandRate = band;
                    row.windowLength = e.windowLength;
                    row.family = family;
                    row.kit = shot.kit;
                    shot.rows.push_back (row);
                }
        });
    }

    std::string text = "# Drum one-shots measured by tools/make_recorded_hit_table (scripts/make-recorded-hit-table.sh):\n"
                       "# features only, no audio. The sets, their licences and the commands: README.md beside this file.\n";
    text += formatRecordedHitTableHeader();
    for (size_t b = 0; b < bands.size(); ++b)
        for (const Shot* shot : kept)
            for (const auto& row : shot->rows)
                if (row.bandRate == bands[b])
                    text += formatRecordedHit (row);
    if (! out.replaceWithText (text, false, false, "\n"))
    {
        std::fprintf (stderr, "cannot write %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }

    std::map<int, int> perLabel;
    for (const Shot* shot : kept)
        ++perLabel[shot->label];
    std::printf ("%d one-shots of %d kits, %d unreadable, %d after repeats left out; %d rows a band:",
                 (int) shots.size(), (int) lists.size(), unreadable, (int) kept.size(),
                 (int) (kept.size() * (windows.size() + (size_t) augment)));
    for (const auto& [label, count] : perLabel)
        std::printf (" %s %d", getInstInfo (label).key, count);
    std::printf ("\nwrote %s (%.0f kB)\n", out.getFullPathName().toRawUTF8(), (double) out.getSize() / 1024.0);
    return unreadable == 0 ? 0 : 1;
}
