// duvak_analyze: runs the plug-in's analysis on audio files and prints one JSON object with the
// tempo, the summary, the hits and the time each stage took. A tool for measuring and
// debugging the analysis; the plug-in does not use it.
//
//   duvak_analyze [options] [loop-file]
//     --stem FILE[=KEY]        a stem, optionally with its instrument key (repeatable)
//     --reference FILE=KEY     a reference one-shot of an instrument (repeatable)
//     --threads N              worker threads (0 = a few)
//     --sensitivity X          onset sensitivity 0..1
//     --threshold X            confidence threshold
//     --bpm X / --beats X      manual tempo / fixed loop length in beats
//     --no-separate            skip templates and separation

#include "analysis/AnalysisPipeline.h"
#include "training/SharedClassifier.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double maxSeconds = 30.0; // the processor loads the first 30 s of a file too

// One decoded file: at most two channels of audio, together with the rate it was read at.
struct Decoded
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

// The path is resolved against the working directory. Decoding fails when no reader exists, when
// the rate is not positive (the negated test also catches NaN) or when there are no channels. The
// length is capped at maxSeconds, for example 1,323,000 samples at 44100 Hz. The left channel is
// always read, and the right only when there are two. An empty file succeeds with a zero-length
// buffer.
bool decode (juce::AudioFormatManager& formats, const juce::String& path, Decoded& out)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->numChannels == 0)
        return false;

    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples,
                                                     (juce::int64) (maxSeconds * reader->sampleRate));
    const int channels = (int) std::min (2u, reader->numChannels);
    out.audio.setSize (channels, std::max (0, length));
    out.audio.clear();
    out.sampleRate = reader->sampleRate;
    return length <= 0 || reader->read (&out.audio, 0, length, 0, true, channels > 1);
}

// "path=key" with a known instrument key after the last '=', else the whole text is the path.
std::pair<juce::String, int> splitKey (const juce::String& text)
{
    // The split is taken only when the '=' is past the start and the key after it is known.
    // "snare.wav=snare" gives ("snare.wav", snare), while "a=b.wav" stays whole as the path.
    const int at = text.lastIndexOfChar ('=');
    if (at > 0)
    {
        const int inst = instFromKey (text.substring (at + 1));
        if (inst != Inst::None)
            return { text.substring (0, at), inst };
    }
    return { text, Inst::None };
}

// Every error prints a prefixed message to stderr and exits with status 2.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "duvak_analyze: %s\n", message.toRawUTF8());
    return 2;
}

double parseNumber (const juce::String& text, bool& ok)
{
    const auto trimmed = text.trim();
    // Only digits, dots, signs and exponent letters are accepted, so "abc", "nan" and "inf" fail
    // instead of parsing to 0.
    ok = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE");
    return ok ? trimmed.getDoubleValue() : 0.0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    AnalysisInput input;
    AnalysisOptions options;
    int threads = 0;
    juce::String loopPath;

    // --no-separate takes no value. Any other argument starting with "--" uses the next argument
    // as its value. Every other argument is the loop file, and only one is allowed.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));
        const bool hasValue = i + 1 < argc;
        const juce::String value = hasValue ? juce::String (juce::CharPointer_UTF8 (argv[i + 1])) : juce::String();
        bool ok = true;

        if (arg == "--no-separate")
        {
            options.separate = false;
            continue;
        }
        if (! arg.startsWith ("--"))
        {
            if (loopPath.isNotEmpty())
                return fail ("more than one loop file given: " + arg);
            loopPath = arg;
            continue;
        }
        if (! hasValue)
            return fail ("missing value after " + arg);
        ++i;

        // "--stems" is accepted as another spelling of "--stem". A stem's key is optional, unlike
        // a reference's.
        if (arg == "--stem" || arg == "--stems")
        {
            const auto [path, inst] = splitKey (value);
            Decoded d;
            if (! decode (formats, path, d))
                return fail ("cannot decode stem " + path);
            Stem stem;
            stem.audio = std::move (d.audio);
            stem.sampleRate = d.sampleRate;
            stem.name = juce::File (path).getFileName();
            stem.inst = inst;
            input.stems.push_back (std::move (stem));
        }
        else if (arg == "--reference")
        {
            const auto [path, inst] = splitKey (value);
            if (inst == Inst::None)
                return fail ("a reference needs an instrument key: " + value + " (e.g. snare.wav=snare)");
            Decoded d;
            if (! decode (formats, path, d))
                return fail ("cannot decode reference " + path);
            ReferenceSample ref;
            ref.audio = std::move (d.audio);
            ref.sampleRate = d.sampleRate;
            ref.inst = inst;
            input.references.push_back (std::move (ref));
        }
        else if (arg == "--threads")
            threads = (int) parseNumber (value, ok);
        else if (arg == "--sensitivity")
            options.sensitivity = (float) parseNumber (value, ok);
        else if (arg == "--threshold")
            options.confidenceThreshold = (float) parseNumber (value, ok);
        else if (arg == "--bpm")
            options.manualBpm = parseNumber (value, ok);
        else if (arg == "--beats")
            options.fixedBeats = parseNumber (value, ok);
        else
            return fail ("unknown option " + arg);

        if (! ok)
            return fail ("not a number after " + arg + ": " + value);
    }

    // Analysis needs a loop file or at least one stem. References alone are not enough.
    if (loopPath.isEmpty() && input.stems.empty())
        return fail ("usage: duvak_analyze [--stem FILE[=KEY]] [--reference FILE=KEY] [--threads N] "
                     "[--sensitivity X] [--threshold X] [--bpm X] [--beats X] [--no-separate] [loop-file]");
    if (loopPath.isNotEmpty())
    {
        Decoded d;
        if (! decode (formats, loopPath, d))
            return fail ("cannot decode " + loopPath);
        input.mix = std::move (d.audio);
        input.sampleRate = d.sampleRate;
    }

    // The var takes shared ownership of the object, so the raw pointer stays usable while
    // timingsVar is alive.
    auto* timings = new juce::DynamicObject();
    juce::var timingsVar (timings);
    auto start = Clock::now();
    auto msSince = [] (Clock::time_point t) {
        return std::chrono::duration<double, std::milli> (Clock::now() - t).count();
    };

    // The classifier is chosen for the lowest sample rate among the inputs, and the time to get it
    // is recorded as "classifier".
    const auto classifier = getSharedClassifierForRate (lowestSourceRate (input));
    timings->setProperty ("classifier", msSince (start));

    juce::String stage;
    Clock::time_point stageStart = Clock::now();
    const Clock::time_point runStart = stageStart;
    std::map<juce::String, double> stageMs;
    // Each progress callback closes the running stage and starts the next. Times are added by name
    // with +=, so a stage reported twice is summed.
    auto closeStage = [&] {
        if (stage.isNotEmpty())
            stageMs[stage] += msSince (stageStart);
    };
    const AnalysisResult result = runAnalysisPipeline (
        input, options, *classifier, {},
        [&] (float, const juce::String& next) {
            closeStage();
            stage = next;
            stageStart = Clock::now();
            return true;
        },
        threads);
    // The total runs from before the pipeline to its return, so it covers every stage.
    const double totalMs = msSince (runStart);
    for (const auto& [name, ms] : stageMs)
        timings->setProperty (juce::Identifier (name), ms);
    timings->setProperty ("total", totalMs);

    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("bpm", result.bpm);
    root->setProperty ("loopBeats", result.loopBeats);
    root->setProperty ("tempoConfidence", result.tempoConfidence);
    root->setProperty ("summary", result.summary);
    juce::Array<juce::var> hits;
    for (const auto& h : result.hits)
    {
        auto* hit = new juce::DynamicObject();
        hit->setProperty ("time", h.time);
        // Instruments are written as their keys rather than their numbers.
        hit->setProperty ("inst", getInstInfo (h.inst).key);
        hit->setProperty ("suggestion", getInstInfo (h.suggestion).key);
        hit->setProperty ("velocity", h.velocity);
        hit->setProperty ("confidence", h.confidence);
        hit->setProperty ("flagged", h.flagged);
        hits.add (juce::var (hit));
    }
    root->setProperty ("hits", hits);
    root->setProperty ("timings", timingsVar);

    // The second argument puts all of the JSON on one line of standard output.
    std::printf ("%s\n", juce::JSON::toString (rootVar, true).toRawUTF8());
    return 0;
}
