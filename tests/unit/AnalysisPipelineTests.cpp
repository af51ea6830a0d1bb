#include "analysis/AnalysisPipeline.h"

#include "GrooveThroughKit.h"
#include "analysis/HitClassification.h"
#include "analysis/Nmf.h"
#include "training/SharedClassifier.h"
#include "analysis/Spectrogram.h"
#include "analysis/TemplateSeparation.h"
#include "engine/DrumSynthVoice.h"
#include "engine/PatchVariation.h"

#include <gtest/gtest.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
constexpr double rate = 44100.0;

// ---------------------------------------------------------------------------------------------
// Loops rendered from the project's own synth: one varied patch per instrument (a kit), each hit
// with its own voice seed and velocity.

struct LoopEvent
{
    double beat;
    int inst;
    float velocity;
};

struct RenderedLoop
{
    std::vector<float> samples;
    double bpm;
    std::vector<std::pair<double, int>> truth; // (time, inst)
};

std::vector<float> renderHitFrom (const SynthPatch& patch, float velocity, std::uint32_t seed, int length)
{
    return renderPatch (patch, rate, length, velocity, 0.0f, 1.0f, seed);
}

RenderedLoop renderLoop (const std::vector<LoopEvent>& events, double bpm, double beats, std::uint64_t seed)
{
    XorshiftRng rng { seed };
    std::map<int, SynthPatch> kit;
    RenderedLoop loop;
    loop.bpm = bpm;
    loop.samples.assign ((size_t) std::lround (beats * 60.0 / bpm * rate), 0.0f);
    for (const auto& e : events)
    {
        if (kit.count (e.inst) == 0)
            varyPatch (kit[e.inst], e.inst, rng, 0.5f);
        const double time = e.beat * 60.0 / bpm;
        const int start = (int) std::lround (time * rate);
        const auto hit = renderHitFrom (kit[e.inst], e.velocity, (std::uint32_t) rng.step(), 22050);
        for (size_t i = 0; i < hit.size() && start + i < loop.samples.size(); ++i)
            loop.samples[start + i] += 0.5f * hit[i];
        loop.truth.push_back ({ time, e.inst });
    }
    return loop;
}

// Two bars at 120 BPM: kick, snare, closed hat on the off-beats and with the kick on each
// bar's downbeat, claps, and a tom fill.
std::vector<LoopEvent> grooveEvents()
{
    std::vector<LoopEvent> e;
    for (int bar = 0; bar < 2; ++bar)
    {
        const double b = bar * 4.0;
        e.push_back ({ b + 0.0, Inst::Kick, 1.0f });
        e.push_back ({ b + 0.0, Inst::HatC, 0.9f });
        e.push_back ({ b + 0.75, Inst::Kick, 0.8f });
        e.push_back ({ b + 2.0, Inst::Kick, 0.9f });
        e.push_back ({ b + 1.0, Inst::Snare, 0.95f });
        e.push_back ({ b + 3.0, Inst::Snare, 0.95f });
        e.push_back ({ b + 1.75, Inst::Clap, 0.8f });
        for (int h = 0; h < (bar == 0 ? 4 : 3); ++h)
            e.push_back ({ b + 0.5 + h, Inst::HatC, 0.7f });
    }
    e.push_back ({ 6.75, Inst::TomH, 0.9f });
    e.push_back ({ 7.25, Inst::TomM, 0.9f });
    e.push_back ({ 7.5, Inst::TomL, 0.9f });
    std::stable_sort (e.begin(), e.end(), [] (const LoopEvent& a, const LoopEvent& b) { return a.beat < b.beat; });
    return e;
}

// The process's shared classifier, trained on synthesized hits from its own fixed seed; the
// loops here use other seeds.
const KnnClassifier& testClassifier()
{
    static const std::shared_ptr<KnnClassifier> classifier = getSharedClassifier();
    return *classifier;
}

AnalysisInput inputOf (const std::vector<float>& mono, double sampleRate = rate)
{
    AnalysisInput in;
    in.mix.setSize (1, (int) mono.size());
    std::copy (mono.begin(), mono.end(), in.mix.getWritePointer (0));
    in.sampleRate = sampleRate;
    return in;
}

AnalysisResult analyse (const AnalysisInput& in, const AnalysisOptions& options = {}, int threads = 0,
                        const ProgressCallback& progress = {})
{
    return runAnalysisPipeline (in, options, testClassifier(), {}, progress, threads);
}

// Where the classes do not matter: an untrained classifier names every hit "other".
AnalysisResult analyseUntrained (const AnalysisInput& in, const ProgressCallback& progress = {})
{
    return runAnalysisPipeline (in, {}, KnnClassifier(), {}, progress);
}

const RenderedLoop& grooveLoop()
{
    static const RenderedLoop loop = renderLoop (grooveEvents(), 120.0, 8.0, 0xA11CE5EEDULL);
    return loop;
}

const AnalysisResult& grooveResult()
{
    static const AnalysisResult result = analyse (inputOf (grooveLoop().samples));
    return result;
}

bool hasHitNear (const AnalysisResult& r, double time, int inst, double toleranceSec = 0.03)
{
    return std::any_of (r.hits.begin(), r.hits.end(), [&] (const Hit& h) {
        return std::abs (h.time - time) <= toleranceSec && (inst < 0 || h.effectiveInst() == inst);
    });
}

double onsetFMeasure (const AnalysisResult& r, const RenderedLoop& loop)
{
    std::set<double> truthTimes, found;
    for (const auto& t : loop.truth)
        truthTimes.insert (t.first);
    for (const auto& h : r.hits)
        found.insert (h.time);
    auto matched = [] (const std::set<double>& a, const std::set<double>& b) {
        int n = 0;
        for (double t : a)
            n += std::any_of (b.begin(), b.end(), [t] (double u) { return std::abs (t - u) <= 0.03; }) ? 1 : 0;
        return n;
    };
    const double precision = matched (found, truthTimes) / (double) std::max<size_t> (1, found.size());
    const double recall = matched (truthTimes, found) / (double) std::max<size_t> (1, truthTimes.size());
    return precision + recall > 0.0 ? 2.0 * precision * recall / (precision + recall) : 0.0;
}

void expectSameHits (const AnalysisResult& a, const AnalysisResult& b)
{
    ASSERT_EQ (a.hits.size(), b.hits.size());
    for (size_t i = 0; i < a.hits.size(); ++i)
    {
        SCOPED_TRACE (i);
        const Hit& x = a.hits[i];
        const Hit& y = b.hits[i];
        EXPECT_EQ (x.id, y.id);
        EXPECT_EQ (x.time, y.time);
        EXPECT_EQ (x.velocity, y.velocity);
        EXPECT_EQ (x.inst, y.inst);
        EXPECT_EQ (x.suggestion, y.suggestion);
        EXPECT_EQ (x.runnerUp, y.runnerUp);
        EXPECT_EQ (x.confidence, y.confidence);
        EXPECT_EQ (x.runnerUpScore, y.runnerUpScore);
        EXPECT_EQ (x.onsetScore, y.onsetScore);
        EXPECT_EQ (x.flagged, y.flagged);
        EXPECT_TRUE (std::equal (std::begin (x.features.values), std::end (x.features.values),
                                 std::begin (y.features.values)));
    }
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.summary, b.summary);
    for (int c = 0; c < numInstruments; ++c)
        EXPECT_EQ (a.separatedStreams[c], b.separatedStreams[c]) << c;
}

std::vector<std::string> stagesOf (const AnalysisInput& in)
{
    std::vector<std::string> stages;
    analyse (in, {}, 0, [&] (float, const juce::String& s) {
        stages.push_back (s.toStdString());
        return true;
    });
    return stages;
}

AnalysisHit workingHit (double time, int inst, float level, float confidence)
{
    AnalysisHit h;
    h.time = time;
    h.suggestion = inst;
    h.level = level;
    h.confidence = confidence;
    return h;
}
} // namespace

// ---------------------------------------------------------------------------------------------

TEST (AnalysisPipeline, FindsTheHitsTempoAndInstrumentsOfASynthesizedLoop)
{
    const auto& loop = grooveLoop();
    const auto& r = grooveResult();

    EXPECT_NEAR (r.bpm, 120.0, 1.2);
    EXPECT_DOUBLE_EQ (r.durationSec, loop.samples.size() / rate);
    EXPECT_EQ (r.analysisAudio.size(), loop.samples.size());
    EXPECT_GT (onsetFMeasure (r, loop), 0.85);

    int correct = 0;
    for (const auto& t : loop.truth)
        correct += hasHitNear (r, t.first, t.second) ? 1 : 0;

    // Of the hits the analysis assigned, most name an instrument that sounds there.
    int assigned = 0, right = 0;
    for (const auto& h : r.hits)
        if (! h.flagged)
        {
            ++assigned;
            right += std::any_of (loop.truth.begin(), loop.truth.end(), [&] (const auto& t) {
                return t.second == h.inst && std::abs (t.first - h.time) <= 0.03;
            }) ? 1 : 0;
        }
    // (the calibrated confidence assigns more hits, kicks and toms of this kit sit near the
    // recorded-like doums and congas, and this clap's late burst 55 ms after its first reads
    // as a stroke of its own: a few assigned hits are wrong, the floor is 0.6)
    EXPECT_GT (right / (double) std::max (1, assigned), 0.6) << right << " of " << assigned;
    EXPECT_GT (correct / (double) loop.truth.size(), 0.6) << correct << " of " << loop.truth.size();

    for (int inst : { (int) Inst::Kick, (int) Inst::Snare, (int) Inst::HatC, (int) Inst::Clap })
    {
        SCOPED_TRACE (getInstInfo (inst).key);
        int found = 0, total = 0;
        for (const auto& t : loop.truth)
            if (t.second == inst)
            {
                ++total;
                found += hasHitNear (r, t.first, inst) ? 1 : 0;
            }
        EXPECT_GE (found * 2, total);
    }
    int toms = 0;
    for (const auto& t : loop.truth)
        if (t.second >= Inst::TomL && t.second <= Inst::TomH)
            toms += hasHitNear (r, t.first, -1) ? 1 : 0;
    EXPECT_EQ (toms, 3);

    // Kick and hat together on the downbeats: the separation gives both.
    int both = 0;
    for (double t : { 0.0, 2.0 })
        both += hasHitNear (r, t, Inst::Kick) && hasHitNear (r, t, Inst::HatC) ? 1 : 0;
    EXPECT_GE (both, 1);
    EXPECT_TRUE (r.separated);

    for (size_t i = 0; i < r.hits.size(); ++i)
    {
        EXPECT_EQ (r.hits[i].id, (int) i + 1);
        if (i > 0)
        {
            EXPECT_LE (r.hits[i - 1].time, r.hits[i].time);
        }
        EXPECT_GE (r.hits[i].velocity, 0.05f);
        EXPECT_LE (r.hits[i].velocity, 1.0f);
        EXPECT_EQ (r.hits[i].flagged, r.hits[i].inst == Inst::Other);
    }
    for (int c = 0; c < numInstruments; ++c)
    {
        const bool used = std::any_of (r.hits.begin(), r.hits.end(), [c] (const Hit& h) { return h.suggestion == c; });
        if (! r.separatedStreams[c].empty())
        {
            EXPECT_TRUE (used) << c;
            EXPECT_EQ (r.separatedStreams[c].size(), loop.samples.size());
        }
    }
    EXPECT_TRUE (r.summary.endsWith (" BPM"));
    EXPECT_TRUE (r.summary.startsWith (juce::String ((int) r.hits.size()) + " hits \xc2\xb7 "));
}

TEST (AnalysisPipeline, ResultIsTheSameWhateverTheThreadCount)
{
    const auto& reference = grooveResult();
    const auto in = inputOf (grooveLoop().samples);
    for (int threads : { 1, 3, 8 })
    {
        SCOPED_TRACE (threads);
        expectSameHits (reference, analyse (in, {}, threads));
    }
}

TEST (AnalysisPipeline, StemsGiveTheirOwnHitsWithTheirInstrument)
{
    const auto loop = grooveEvents();
    std::vector<LoopEvent> kicks, snares;
    for (const auto& e : loop)
    {
        if (e.inst == Inst::Kick)
            kicks.push_back (e);
        if (e.inst == Inst::Snare)
            snares.push_back (e);
    }
    const auto kickStem = renderLoop (kicks, 120.0, 8.0, 77);
    const auto snareStem = renderLoop (snares, 120.0, 8.0, 78);

    AnalysisInput in;
    for (const auto* stem : { &kickStem, &snareStem })
    {
        Stem s;
        s.audio.setSize (1, (int) stem->samples.size());
        std::copy (stem->samples.begin(), stem->samples.end(), s.audio.getWritePointer (0));
        s.inst = stem == &kickStem ? Inst::Kick : Inst::None;
        in.stems.push_back (std::move (s));
    }
    const auto r = analyse (in);

    EXPECT_FALSE (r.separated);
    EXPECT_EQ (r.analysisAudio.size(), kickStem.samples.size()); // the sum of the stems
    EXPECT_GE (r.onsetCount, (int) (kicks.size() + snares.size()));
    for (const auto& t : kickStem.truth)
        EXPECT_TRUE (hasHitNear (r, t.first, Inst::Kick)) << t.first;
    for (const auto& t : snareStem.truth)
        EXPECT_TRUE (hasHitNear (r, t.first, -1)) << t.first;
    for (const auto& h : r.hits)
        if (h.suggestion == Inst::Kick && std::abs (h.confidence - 0.95f) < 1e-6f)
        {
            EXPECT_FALSE (h.flagged);
            EXPECT_NE (h.runnerUp, Inst::Kick);
        }
}

TEST (AnalysisPipeline, ReferenceSampleGivesItsInstrumentsTemplate)
{
    AnalysisInput in = inputOf (grooveLoop().samples);
    SynthPatch snare;
    XorshiftRng rng { 991 };
    varyPatch (snare, Inst::Snare, rng, 0.3f);
    const auto oneShot = renderHitFrom (snare, 1.0f, 5, 22050);
    ReferenceSample ref;
    ref.inst = Inst::Snare;
    ref.audio.setSize (2, (int) oneShot.size() + 1000); // 1000 quiet samples before the attack
    ref.audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        std::copy (oneShot.begin(), oneShot.end(), ref.audio.getWritePointer (ch) + 1000);
    in.references.push_back (ref);

    ReferenceSample tooShort;
    tooShort.inst = Inst::Clap;
    tooShort.audio.setSize (1, 511);
    tooShort.audio.clear();
    tooShort.audio.setSample (0, 10, 1.0f);
    in.references.push_back (tooShort);

    const auto r = analyse (in);
    EXPECT_TRUE (r.hasReference[Inst::Snare]);
    EXPECT_FALSE (r.hasReference[Inst::Clap]);
    EXPECT_EQ (r.templateSource[Inst::Snare], -1);
    EXPECT_GT (r.templateSource[Inst::Kick], 0);
    for (double t : { 0.5, 1.5, 2.5, 3.5 })
        EXPECT_TRUE (hasHitNear (r, t, Inst::Snare)) << t;
}

// A reference one-shot of every common instrument gives every one a template with its own
// threshold; still no onset gives more than three hits, and the loop's hits do not multiply.
TEST (AnalysisPipeline, ReferencesDoNotMultiplyTheHitsOfAnOnset)
{
    const auto loop = grooveLoop();
    const auto plain = analyse (inputOf (loop.samples));

    AnalysisInput in = inputOf (loop.samples);
    XorshiftRng rng { 4242 };
    for (int inst : { Inst::Kick, Inst::Snare, Inst::Clap, Inst::Rim, Inst::TomL, Inst::TomM, Inst::TomH,
                      Inst::HatC, Inst::HatO, Inst::Ride, Inst::Crash, Inst::Shaker, Inst::Tamb, Inst::Cowbell })
    {
        SynthPatch patch;
        varyPatch (patch, inst, rng, 0.3f);
        const auto oneShot = renderHitFrom (patch, 1.0f, (std::uint32_t) rng.step(), 22050);
        ReferenceSample ref;
        ref.inst = inst;
        ref.audio.setSize (1, (int) oneShot.size());
        std::copy (oneShot.begin(), oneShot.end(), ref.audio.getWritePointer (0));
        ref.sampleRate = rate;
        in.references.push_back (ref);
    }
    const auto r = analyse (in);

    int most = 0;
    for (size_t i = 0; i < r.hits.size();)
    {
        size_t j = i;
        while (j < r.hits.size() && r.hits[j].time == r.hits[i].time)
            ++j;
        most = std::max (most, (int) (j - i));
        i = j;
    }
    EXPECT_LE (most, 3);
    EXPECT_LE (r.hits.size(), plain.hits.size() + loop.truth.size() / 4);
    EXPECT_GE (r.hits.size() * 10, loop.truth.size() * 8);
}

TEST (AnalysisPipeline, CancelsAtEveryStage)
{
    // The first bar is enough to reach every stage.
    const std::vector<float> bar (grooveLoop().samples.begin(), grooveLoop().samples.begin() + 88200);
    const AnalysisInput loopInput = inputOf (bar);
    AnalysisInput stemsInput;
    {
        Stem s;
        s.audio.makeCopyOf (loopInput.mix);
        stemsInput.stems.push_back (std::move (s));
    }
    const auto loopStages = stagesOf (loopInput);
    const std::vector<std::string> expected { "Preparing audio",    "Detecting onsets",
                                              "Extracting features", "Building templates",
                                              "Separating instruments (NMF)", "Rebuilding streams",
                                              "Classifying",        "Finalising",
                                              "Done" };
    EXPECT_EQ (loopStages, expected);
    const auto stemStages = stagesOf (stemsInput);
    const std::vector<std::string> expectedStems { "Preparing audio", "Detecting onsets", "Analysing stems",
                                                   "Finalising", "Done" };
    EXPECT_EQ (stemStages, expectedStems);

    for (bool stems : { false, true })
    {
        const AnalysisInput& used = stems ? stemsInput : loopInput;
        const auto& stages = stems ? stemStages : loopStages;
        for (size_t stop = 0; stop + 1 < stages.size(); ++stop)
        {
            SCOPED_TRACE (stages[stop]);
            size_t calls = 0;
            float lastFraction = -1.0f;
            const auto r = analyse (used, {}, 0, [&] (float fraction, const juce::String&) {
                EXPECT_GT (fraction, lastFraction);
                lastFraction = fraction;
                return calls++ != stop;
            });
            EXPECT_EQ (calls, stop + 1);
            EXPECT_EQ (r.summary, "Analysis cancelled");
            EXPECT_TRUE (r.hits.empty());
            EXPECT_EQ (r.bpm, 120.0);
            EXPECT_EQ (r.loopBeats, 4.0);
            EXPECT_TRUE (r.analysisAudio.empty());
        }
    }
}

TEST (AnalysisPipeline, TooShortAudioIsReportedAndNotAnalysed)
{
    std::vector<float> samples (4096, 0.0f);
    for (size_t i = 100; i < 600; ++i)
        samples[i] = std::sin ((float) i * 0.3f) * std::exp (-(float) (i - 100) / 100.0f);

    for (int n : { 0, 4095 })
    {
        std::vector<std::string> stages;
        const auto r = analyseUntrained (inputOf ({ samples.begin(), samples.begin() + n }),
                                         [&] (float, const juce::String& s) {
                                             stages.push_back (s.toStdString());
                                             return true;
                                         });
        EXPECT_EQ (r.summary, "Audio too short to analyse");
        EXPECT_EQ (stages, std::vector<std::string> { "Preparing audio" });
        EXPECT_TRUE (r.analysisAudio.empty());
        EXPECT_EQ (r.bpm, 120.0);
    }
    EXPECT_EQ (analyseUntrained (AnalysisInput()).summary, "Audio too short to analyse");

    const auto r = analyseUntrained (inputOf (samples));
    EXPECT_NE (r.summary, "Audio too short to analyse");
    EXPECT_EQ (r.analysisAudio.size(), 4096u);
    EXPECT_FALSE (r.hits.empty());
    for (const auto& h : r.hits) // an untrained classifier is sure of nothing
        EXPECT_TRUE (h.flagged && h.inst == Inst::Other && h.confidence == 0.0f);

    // 48 kHz is converted first; a rate within half a hertz of 44.1 kHz is taken as it is.
    EXPECT_EQ (prepareMonoAudio (inputOf (samples).mix, 44100.4).size(), 4096u);
    EXPECT_EQ (prepareMonoAudio (inputOf (samples).mix, 48000.0).size(), (size_t) (4096 * 44100 / 48000));
}

TEST (AnalysisPipeline, NonFiniteSamplesAreSilencedAndPoisonNothing)
{
    auto samples = grooveLoop().samples;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 5000; i < samples.size(); i += 7919)
        samples[i] = (i / 7919) % 2 == 0 ? nan : -inf;

    const auto mono = prepareMonoAudio (inputOf (samples).mix, rate);
    EXPECT_TRUE (std::all_of (mono.begin(), mono.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_EQ (prepareMonoAudio (inputOf (grooveLoop().samples).mix, rate), grooveLoop().samples);

    const auto r = analyse (inputOf (samples));
    EXPECT_GT (onsetFMeasure (r, grooveLoop()), 0.8);
    for (const auto& h : r.hits)
    {
        EXPECT_TRUE (std::isfinite (h.velocity) && std::isfinite (h.confidence) && std::isfinite (h.runnerUpScore));
        EXPECT_TRUE (std::all_of (std::begin (h.features.values), std::end (h.features.values),
                                  [] (float v) { return std::isfinite (v); }));
    }
    for (const auto& stream : r.separatedStreams)
        EXPECT_TRUE (std::all_of (stream.begin(), stream.end(), [] (float v) { return std::isfinite (v); }));
}

// ---------------------------------------------------------------------------------------------
// Finalising on hand-made working hits.

// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: micro-F .615 -> .614 and
// the factory kits' round trip .655 -> .653 (kick .847 -> .838): it earns little.
TEST (HitFinalising, RemovesDoubleDetectionsButKeepsLouderAndStemHits)
{
    struct Case
    {
        const char* name;
        float secondLevelDb;
        bool stems;
        size_t kept;
    };
    // clang-format off
    const Case cases[] = {
        { "0.5 dB louder inside the spacing", 0.5f, false, 1 },
        { "1.5 dB louder inside the spacing", 1.5f, false, 2 },
        { "stems keep both",                  0.5f, true,  2 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<AnalysisHit> hits { workingHit (1.0, Inst::Kick, -10.0f, 0.9f),
                                        workingHit (1.04, Inst::Kick, -10.0f + c.secondLevelDb, 0.9f) };
        AnalysisResult r;
        finaliseHits (hits, {}, c.stems, r);
        EXPECT_EQ (r.hits.size(), c.kept);
    }
}

// An unsure extra hit at an onset is mostly the onset's own drum heard in another drum's
// template: where a clearly surer hit shares its instant, it goes, unless it is of a drum whose
// unsure extras are right often enough (kick, closed hat, ...). A hit alone, a sure one, one
// nearly as sure as the onset's best, and every hit of stems stay.
TEST (HitFinalising, AnUnsureExtraHitGoesUnlessItsDrumsExtrasAreOftenRight)
{
    const float unsure = AnalysisOptions {}.confidenceThreshold - 0.1f;
    struct Case
    {
        const char* what;
        std::vector<AnalysisHit> hits;
        bool stems;
        std::vector<int> kept; // in the result's order
    };
    const Case cases[] = {
        { "an unsure rim beside a sure clap", { workingHit (0.5, Inst::Clap, -10.0f, 0.9f), workingHit (0.5, Inst::Rim, -20.0f, unsure) }, false, { Inst::Clap } },
        { "an unsure snare and tek beside a sure hat",
          { workingHit (0.5, Inst::HatC, -10.0f, 0.9f), workingHit (0.5, Inst::Snare, -20.0f, unsure), workingHit (0.5, Inst::Tek, -20.0f, unsure) }, false, { Inst::HatC } },
        { "an unsure kick beside a sure clap", { workingHit (0.5, Inst::Clap, -10.0f, 0.9f), workingHit (0.5, Inst::Kick, -20.0f, unsure) }, false, { Inst::Kick, Inst::Clap } },
        { "an unsure hat beside a sure snare", { workingHit (0.5, Inst::Snare, -10.0f, 0.9f), workingHit (0.5, Inst::HatC, -20.0f, unsure) }, false, { Inst::Snare, Inst::HatC } },
        { "an unsure rim alone", { workingHit (0.5, Inst::Rim, -20.0f, unsure) }, false, { Inst::Rim } },
        { "two equally unsure", { workingHit (0.5, Inst::Rim, -20.0f, unsure), workingHit (0.5, Inst::Clap, -20.0f, unsure) }, false, { Inst::Clap, Inst::Rim } },
        { "an unsure rim nearly as sure as the clap", { workingHit (0.5, Inst::Clap, -10.0f, unsure + 0.03f), workingHit (0.5, Inst::Rim, -20.0f, unsure) }, false, { Inst::Clap, Inst::Rim } },
        { "a sure rim beside a surer clap", { workingHit (0.5, Inst::Clap, -10.0f, 0.95f), workingHit (0.5, Inst::Rim, -20.0f, 0.8f) }, false, { Inst::Clap, Inst::Rim } },
        { "an unsure rim a moment after a sure clap", { workingHit (0.5, Inst::Clap, -10.0f, 0.9f), workingHit (0.6, Inst::Rim, -20.0f, unsure) }, false, { Inst::Clap, Inst::Rim } },
        { "stems", { workingHit (0.5, Inst::Clap, -10.0f, 0.9f), workingHit (0.5, Inst::Rim, -20.0f, unsure) }, true, { Inst::Clap, Inst::Rim } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto hits = c.hits;
        AnalysisResult r;
        finaliseHits (hits, {}, c.stems, r);
        std::vector<int> kept;
        for (const auto& h : r.hits)
            kept.push_back (h.suggestion);
        EXPECT_EQ (kept, c.kept);
    }
}

TEST (HitFinalising, KeepsOneHitPerInstrumentPerInstantWithStableIds)
{
    // One kick from the mix and one from a stream at the same instant, the second louder and
    // more confident; a hat at the same instant stays.
    std::vector<AnalysisHit> hits { workingHit (0.5, Inst::HatC, -20.0f, 0.8f),
                                    workingHit (0.5, Inst::Kick, -10.0f, 0.7f),
                                    workingHit (0.5, Inst::Kick, -8.0f, 0.9f),
                                    workingHit (0.25, Inst::Snare, -12.0f, 0.8f) };
    for (bool stems : { false, true })
    {
        auto copy = hits;
        AnalysisResult r;
        finaliseHits (copy, {}, stems, r);
        ASSERT_EQ (r.hits.size(), 3u);
        EXPECT_EQ (r.hits[0].suggestion, Inst::Snare);
        EXPECT_EQ (r.hits[1].suggestion, Inst::Kick); // equal times go by instrument
        EXPECT_FLOAT_EQ (r.hits[1].confidence, 0.9f);
        EXPECT_EQ (r.hits[2].suggestion, Inst::HatC);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (r.hits[(size_t) i].id, i + 1);
    }
}

// Velocity falls by a constant factor per dB, from 1 at the reference to 0.1 at the end of
// the range, the way a drum's level follows how hard it is struck (a linear ramp read soft
// hits too loud).
TEST (HitFinalising, VelocityFollowsTheLevelBelowTheReference)
{
    struct Case
    {
        float reference, level, range, velocity;
    };
    // clang-format off
    const Case cases[] = {
        { -5.0f,   -5.0f, 30.0f, 1.0f },
        { -5.0f,    0.0f, 30.0f, 1.0f },     // louder than the reference: never above 1
        { -5.0f,  -20.0f, 30.0f, 0.316228f },
        { -5.0f,  -11.0f, 30.0f, 0.630957f },
        { -5.0f,  -35.0f, 30.0f, 0.1f },
        { -5.0f,  -80.0f, 30.0f, 0.1f },
        {  0.0f,  -20.0f, 40.0f, 0.316228f },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.reference << " " << c.level << " " << c.range);
        EXPECT_NEAR (levelToVelocity (c.reference, c.level, c.range), c.velocity, 1e-5f);
    }

    // The reference is the instrument's loudest hit: of eight kicks 2 dB apart only the
    // loudest reads 1.0, and the order of the levels is kept.
    std::vector<AnalysisHit> kicks;
    for (int i = 0; i < 8; ++i)
        kicks.push_back (workingHit (0.5 * i, Inst::Kick, -2.0f * (float) ((i * 3) % 8), 0.9f));
    const auto levels = kicks;
    AnalysisResult r;
    finaliseHits (kicks, {}, false, r);
    ASSERT_EQ (r.hits.size(), 8u);
    int atOne = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        atOne += r.hits[i].velocity >= 1.0f ? 1 : 0;
        for (size_t j = 0; j < 8; ++j)
            if (levels[i].level > levels[j].level)
            {
                EXPECT_GT (r.hits[i].velocity, r.hits[j].velocity);
            }
    }
    EXPECT_EQ (atOne, 1);
}

TEST (HitFinalising, FlagsAndSummary)
{
    std::vector<AnalysisHit> hits;
    const int insts[] = { Inst::Kick, Inst::Snare, Inst::HatC, Inst::Clap };
    for (int i = 0; i < 12; ++i)
        hits.push_back (workingHit (0.25 * i, insts[i % 4], -10.0f, i == 5 ? 0.5f : 0.8f));
    AnalysisResult r;
    r.bpm = 120.0;
    finaliseHits (hits, {}, false, r);
    EXPECT_EQ (r.summary, juce::String (juce::CharPointer_UTF8 ("12 hits \xc2\xb7 4 instruments \xc2\xb7 1 flagged \xc2\xb7 120.0 BPM")));
    EXPECT_TRUE (r.hits[5].flagged);
    EXPECT_EQ (r.hits[5].inst, Inst::Other);
    EXPECT_EQ (r.hits[5].suggestion, Inst::Snare);

    // A stem hit of a set instrument is never flagged, whatever the threshold.
    std::vector<AnalysisHit> stemHits { workingHit (0.0, Inst::Kick, -10.0f, 0.95f) };
    AnalysisOptions strict;
    strict.confidenceThreshold = 0.99f;
    AnalysisResult s;
    finaliseHits (stemHits, strict, true, s);
    EXPECT_FALSE (s.hits[0].flagged);
    EXPECT_EQ (s.hits[0].inst, Inst::Kick);
}

TEST (HitLevel, MeasuresInTheInstrumentsBandAndFloorsPastTheEnd)
{
    std::vector<float> x (20000, 0.0f);
    for (int i = 0; i < 2000; ++i) // faded in and out, so no click reaches the high band
        x[(size_t) (10000 + i)] = 0.5f * std::sin (2.0f * 3.14159265f * 100.0f * (float) i / 44100.0f)
                                  * std::sin (3.14159265f * (float) i / 2000.0f);
    const float low = measureHitLevel (Inst::Kick, x, 10000);
    const float high = measureHitLevel (Inst::HatC, x, 10000);
    const float full = measureHitLevel (Inst::Snare, x, 10000);
    EXPECT_GT (low, high + 20.0f);
    EXPECT_NEAR (low, full, 1.0f);

    const float silence = hitLevelFromLevels (OnsetLevels {});
    for (int inst : { (int) Inst::Kick, (int) Inst::HatC, (int) Inst::Snare })
        EXPECT_EQ (measureHitLevel (inst, x, 40000), silence) << inst;
    EXPECT_EQ (getMinHitSpacingMs (Inst::Crash), 250.0f);
    EXPECT_EQ (getMinHitSpacingMs (Inst::Other), 0.0f);
}

TEST (TemplateSeparation, TemplateFramesAtTheEdgesOfTheSpectrogram)
{
    // Two bands, six frames.
    const std::vector<float> V { 1, 2, 3, 4, 5, 6, //
                                 10, 0, 0, 0, 0, 10 };
    const auto first = extractTemplateFrame (V, 2, 6, 0.0);
    EXPECT_FLOAT_EQ (first[0], (1 + 2 + 3 + 4 + 5) / 5.0f - 0.7f * 1.0f);
    EXPECT_FLOAT_EQ (first[1], 0.0f); // mean 2 below 0.7 x 10: floored
    const auto last = extractTemplateFrame (V, 2, 6, 100.0);
    EXPECT_FLOAT_EQ (last[0], 6.0f - 0.7f * 3.0f);
    EXPECT_FLOAT_EQ (last[1], 10.0f);

    std::vector<float> v { 3.0f, 4.0f };
    normaliseL2 (v);
    EXPECT_FLOAT_EQ (v[0], 0.6f);
    EXPECT_EQ (referenceAttackStart ({ 0.0f, 0.01f, 0.5f }), 0);
    std::vector<float> late (1000, 0.0f);
    late[500] = 0.9f;
    EXPECT_EQ (referenceAttackStart (late), 412);
}

TEST (TemplateSeparation, StreamsEqualTheInverseOfMaskedSpectrogramCopies)
{
    // The rebuild masks one frame at a time instead of copying the spectrogram; the samples must
    // be those of the plain method.
    const std::vector<float> x (grooveLoop().samples.begin(), grooveLoop().samples.begin() + 30000);
    const int n = (int) x.size();
    TemplateSeparation s;
    s.bandSpectrogram = computeBandSpectrogram (x.data(), n, s.numFrames, &s.mixReal, &s.mixImag);
    const NmfBandGrouping grouping (1025);
    s.numBands = grouping.numBands;
    s.templateClasses = { Inst::Kick, Inst::HatC };
    const int K = 2, columns = 3, B = s.numBands, T = s.numFrames;
    XorshiftRng rng { 17 };
    s.basis.resize ((size_t) B * columns);
    s.activations.resize ((size_t) columns * (size_t) T);
    for (float& v : s.basis)
        v = rng.nextFloat();
    for (float& v : s.activations)
        v = rng.nextFloat();

    Spectrogram full;
    computeStft (x.data(), n, 2048, 512, full);
    EXPECT_EQ (full.real, s.mixReal);

    OnsetAnalysis onsets;
    onsets.onsets.resize (1);
    AnalysisResult result;
    rebuildStreams (s, n, onsets, result, 2);
    ASSERT_EQ (s.streams.size(), 2u);
    EXPECT_TRUE (result.separated);
    EXPECT_TRUE (s.mixReal.empty());

    for (int k = 0; k < K; ++k)
    {
        std::vector<float> mask;
        nmfSoftMask (s.basis.data(), s.activations.data(), B, T, columns, k, mask);
        Spectrogram copy = full;
        for (int t = 0; t < T; ++t)
            for (int j = 0; j < copy.numBins; ++j)
            {
                const float m = mask[(size_t) grouping.binToBand[(size_t) j] * (size_t) T + (size_t) t];
                copy.real[(size_t) t * (size_t) copy.numBins + (size_t) j] *= m;
                copy.imag[(size_t) t * (size_t) copy.numBins + (size_t) j] *= m;
            }
        std::vector<float> expected;
        copy.inverseStft (n, expected);
        EXPECT_EQ (s.streams[(size_t) k], expected) << k;
    }
}

TEST (AnalysisPipeline, UserExamplesTeachTheRunNotTheSharedClassifier)
{
    // The user relabelled every kick the analysis found as a cowbell.
    std::vector<TrainingExample> examples;
    std::vector<double> kickTimes;
    for (const auto& h : grooveResult().hits)
        if (h.suggestion == Inst::Kick && h.features.values[0] != 0.0f)
        {
            examples.push_back ({ h.features, Inst::Cowbell });
            kickTimes.push_back (h.time);
        }
    ASSERT_FALSE (examples.empty());
    const KnnClassifier before = testClassifier();

    const auto r = runAnalysisPipeline (inputOf (grooveLoop().samples), {}, testClassifier(), examples, {});
    int relabelled = 0;
    for (double t : kickTimes)
        relabelled += hasHitNear (r, t, Inst::Cowbell, 0.0) ? 1 : 0;
    EXPECT_GE (relabelled * 2, (int) kickTimes.size()) << relabelled;
    EXPECT_TRUE (testClassifier() == before);
}

// The reported confidence keeps the order of the k-NN confidences and moves the flag to where
// the guesses are; non-finite or out-of-range values stay inside 0..1.
TEST (HitFinalising, CalibratedConfidenceKeepsOrderAndRange)
{
    struct Case
    {
        float knn, reported;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.2236f, 0.5493f }, { 0.5f, 0.7579f }, { 1.0f, 1.0f },
                           { -0.5f, 0.0f }, { 2.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knn);
        EXPECT_NEAR (calibratedConfidence (c.knn), c.reported, 1e-4f);
    }
    float last = -1.0f;
    for (float k = 0.0f; k <= 1.0f; k += 0.01f)
    {
        EXPECT_GT (calibratedConfidence (k), last);
        last = calibratedConfidence (k);
    }
}

// A template's hit stays where its stream, heard alone, sounds at least a little like its
// instrument; a stream the k-NN gives that instrument no vote at all held another drum's share.
// Closed hats keep theirs unless the stream is a cymbal's wash.
// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: micro-F .615 -> .604, flagged
// 24 % -> 29 %; the factory kits' round trip .655 -> .628.
namespace
{
// A stream's vote: best ahead, other (unless -1) with otherScore, the rest nothing.
KnnResult streamVote (int best, int other, float otherScore, float confidence = 0.0f)
{
    KnnResult r;
    r.best = best;
    r.confidence = confidence;
    r.score[best] = 1.0f - otherScore;
    if (other >= 0)
        r.score[other] = otherScore;
    return r;
}
} // namespace

TEST (HitClassification, AStreamWithoutAnyNeighbourOfItsClassHoldsNoStroke)
{
    const auto knn = [] (int best, int other, float otherScore) { return streamVote (best, other, otherScore); };
    struct Case
    {
        const char* what;
        KnnResult stream;
        int inst;
        bool holds;
    };
    const Case cases[] = {
        { "named after its instrument", knn (Inst::Snare, -1, 0.0f), Inst::Snare, true },
        { "another class ahead, its own with a share", knn (Inst::Kick, Inst::Snare, 0.2f), Inst::Snare, true },
        { "another class and no vote for its own", knn (Inst::Kick, -1, 0.0f), Inst::Snare, false },
        { "a hat's stream heard as a tambourine", knn (Inst::Tamb, -1, 0.0f), Inst::HatC, true },
        { "a hat's stream heard as a ride's wash", knn (Inst::Ride, -1, 0.0f), Inst::HatC, false },
        { "a hat's stream heard as an open hat", knn (Inst::HatO, -1, 0.0f), Inst::HatC, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (streamHoldsItsClass (c.stream, c.inst), c.holds);
    }
    KnnResult poisoned = knn (Inst::Kick, -1, 0.0f);
    poisoned.score[Inst::Snare] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (streamHoldsItsClass (poisoned, Inst::Snare)) << "a non-finite share is no vote";
}

// A template's stream heard surely as another drum gives that drum's hit, where that drum leads
// some onset of the loop. Measured without this rule: on the recorded kits no rule was tuned on
// (recorded_drum_eval, held-out mean over the FluidR3 and TimGM6mb kits) micro-F moves by at
// most .001 over three training seeds (2026, 11, 12); on the factory kits' round trip with each
// kit left out of the training it falls from .658 to .649. It stays for the product's own kits.
// Asking that the drum lead an onset: held-out micro-F .639/.633/.623 -> .641/.634/.624 over
// those seeds, the round trip .733 -> .736 (each kit left out: .728 -> .731), Tek named in
// loops without a darbuka 283 -> 255; sparing the snare and clap, which often sound only under
// another drum, brings back the round trip's 19 claps on kicks it cost (566 -> 585 of 924).
TEST (HitClassification, AStreamHeardSurelyAsAnotherDrumNamesThatDrum)
{
    const auto knn = [] (int best, float confidence, int own, float ownScore) {
        return streamVote (best, own, ownScore, confidence);
    };
    std::vector<OnsetFeatures> loop (3);
    loop[0].knn.best = Inst::Kick;
    loop[1].knn.best = Inst::HatC;
    loop[2].knn.best = Inst::Other;
    const InstrumentSet leading = findInstrumentsLeadingAnOnset (loop);
    EXPECT_TRUE (leading[Inst::Kick] && leading[Inst::HatC]);
    EXPECT_FALSE (leading[Inst::TomL] || leading[Inst::Conga] || leading[Inst::Other]);

    struct Case
    {
        const char* what;
        KnnResult stream;
        bool names;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "surely a kick, no vote for the tom", knn (Inst::Kick, 0.8f, Inst::TomL, 0.0f), true },
        { "surely a kick, the tom with a small share", knn (Inst::Kick, 0.8f, Inst::TomL, 0.15f), true },
        { "a kick, but not surely", knn (Inst::Kick, 0.5f, Inst::TomL, 0.0f), false },
        { "a kick, the tom with a real share", knn (Inst::Kick, 0.8f, Inst::TomL, 0.3f), false },
        { "the tom itself", knn (Inst::TomL, 0.9f, Inst::Kick, 0.1f), false },
        { "surely a conga, which leads no onset of the loop", knn (Inst::Conga, 0.9f, Inst::TomL, 0.0f), false },
        { "surely a clap, which may sound only under another drum", knn (Inst::Clap, 0.9f, Inst::TomL, 0.0f), true },
        { "a non-finite confidence", knn (Inst::Kick, nan, Inst::TomL, 0.0f), false },
        { "a non-finite share", knn (Inst::Kick, 0.8f, Inst::TomL, nan), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (streamNamesAnotherInstrument (c.stream, Inst::TomL, leading), c.names);
    }
}

// A template adds hits only for a drum that leads some onset of the loop, as the loop's naming
// left it, or that may sound only with others (snare, clap, closed hat). Measured with the
// recorded kits no rule was tuned on: see templateAddsHits.
TEST (HitClassification, ATemplateAddsHitsOnlyForADrumTheLoopPlays)
{
    std::vector<OnsetFeatures> loop (2);
    loop[0].knn.best = Inst::Kick;
    loop[1].knn.best = Inst::Shaker; // a tek renamed by the loop's naming: the tek leads none
    const InstrumentSet leading = findInstrumentsLeadingAnOnset (loop);
    struct Case
    {
        int inst;
        bool adds;
    };
    const Case cases[] = {
        { Inst::Kick, true },  { Inst::Shaker, true }, { Inst::Tek, false },  { Inst::Doum, false },
        { Inst::TomL, false }, { Inst::Ride, false },  { Inst::Snare, true }, { Inst::Clap, true },
        { Inst::HatC, true },  { Inst::Other, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (templateAddsHits (c.inst, leading), c.adds) << getInstInfo (c.inst).key;
}

// A template's activation puts the onset's own drum there at a small share of its threshold when
// the vote is sure, at a larger one when not, however much another template takes there (a kick a
// loop rule named from a tom's vote under a hat template 35 times its threshold); any other drum
// needs its share of all the templates' activation too. Measured: see templatePutsItsDrumAtOnset.
TEST (HitClassification, ATemplatePutsTheOnsetsOwnDrumThereWhateverTheOthersTake)
{
    struct Case
    {
        const char* what;
        bool own;
        float confidence, activation, threshold;
        double total;
        bool puts;
    };
    const Case cases[] = {
        { "own, sure, a little", true, 0.6f, 0.15f, 1.0f, 40.0, true },
        { "own, unsure, a little", true, 0.28f, 0.15f, 1.0f, 40.0, false },
        { "own, unsure, at its threshold under a loud hat", true, 0.28f, 1.0f, 1.0f, 36.9, true },
        { "another, at its threshold under a loud hat", false, 0.28f, 1.0f, 1.0f, 36.9, false },
        { "another, most of all there", false, 0.9f, 3.0f, 1.0f, 4.0, true },
        { "another, below its floor", false, 0.9f, 0.3f, 1.0f, 0.3, false },
        { "no threshold", true, 0.9f, 1.0f, 0.0f, 1.0, false },
        { "activation not finite", true, 0.9f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (templatePutsItsDrumAtOnset (c.own, c.confidence, c.activation, c.threshold, c.total), c.puts) << c.what;
}

// ---------------------------------------------------------------------------------------------
// The same loop in another file format: converted to other rates by a high-quality
// converter (the best setting of the library the analysis uses), or stored with 8 bits.

namespace
{
std::vector<float> convertedCopy (const std::vector<float>& x, double fromRate, double toRate)
{
    std::vector<float> out ((size_t) std::ceil (x.size() * toRate / fromRate) + 64);
    SRC_DATA d {};
    d.data_in = x.data();
    d.input_frames = (long) x.size();
    d.data_out = out.data();
    d.output_frames = (long) out.size();
    d.src_ratio = toRate / fromRate;
    EXPECT_EQ (src_simple (&d, SRC_SINC_BEST_QUALITY, 1), 0);
    out.resize ((size_t) d.output_frames_gen);
    return out;
}

std::vector<float> eightBitCopy (std::vector<float> x)
{
    for (float& v : x)
        v = std::clamp (std::round (v * 128.0f), -128.0f, 127.0f) / 128.0f;
    return x;
}

} // namespace

// Another rate or an 8-bit file of the same loop gives its hits at the same times and with the
// same names. A 22.05 kHz copy has lost everything above 11 kHz: it is named by the classifier
// of its band, and a few of its hits still read otherwise (26 of 31 keep their names here; the
// classifier for 44.1 kHz kept 11).
TEST (AnalysisFormat, AnotherRateOrBitDepthGivesTheSameHits)
{
    const auto& loop = grooveLoop();
    const auto& reference = grooveResult();
    struct Case
    {
        const char* name;
        double rate;
        bool eightBit;
        int namedOtherwise;
    };
    const Case cases[] = { { "22.05 kHz", 22050.0, false, 8 }, { "48 kHz", 48000.0, false, 1 },
                           { "88.2 kHz", 88200.0, false, 1 },  { "96 kHz", 96000.0, false, 1 },
                           { "8-bit", rate, true, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto copy = c.eightBit ? eightBitCopy (loop.samples) : convertedCopy (loop.samples, rate, c.rate);
        const auto r = runAnalysisPipeline (inputOf (copy, c.rate), {}, *getSharedClassifierForRate (c.rate), {}, {});
        EXPECT_NEAR ((double) r.hits.size(), (double) reference.hits.size(), (double) c.namedOtherwise);
        int timed = 0, named = 0;
        for (const auto& h : reference.hits)
        {
            timed += hasHitNear (r, h.time, -1, 0.003) ? 1 : 0;
            named += hasHitNear (r, h.time, h.effectiveInst(), 0.003) ? 1 : 0;
        }
        EXPECT_EQ (timed, (int) reference.hits.size());
        EXPECT_GE (named, (int) reference.hits.size() - c.namedOtherwise);
    }
}

// One relabelled hit, then the loop analysed again: the hit keeps its new name, hits that sound
// like it may learn the new name too, and nothing else changes: no hit is lost or added and no
// other name moves. (A single example at distance 0 used to win its onset's vote outright and
// rebuild that onset's template, which split the drums sharing its stream: a relabelled kick
// could take four other kicks with it, a relabelled tom add nine hits.)
TEST (AnalysisPipeline, ACorrectionRenamesItsHitAndLosesNoOther)
{
    const auto& reference = grooveResult();
    const auto in = inputOf (grooveLoop().samples);
    std::vector<const Hit*> corrected;
    for (const auto& h : reference.hits)
        if (! h.features.isZero())
            corrected.push_back (&h);
    ASSERT_GE (corrected.size(), 4u);
    // The first, the last and two between: a kick with a hat, fill toms, whatever the loop gives.
    const std::vector<const Hit*> picks { corrected.front(), corrected[corrected.size() / 3],
                                          corrected[2 * corrected.size() / 3], corrected.back() };
    for (const Hit* hit : picks)
        for (int label : { (int) Inst::Cowbell, (int) Inst::TomL })
        {
            if (label == hit->effectiveInst()
                || hasHitNear (reference, hit->time, label, 0.0)) // two names for one drum merge
                continue;
            SCOPED_TRACE (testing::Message() << getInstInfo (hit->effectiveInst()).key << " at " << hit->time
                                             << " relabelled " << getInstInfo (label).key);
            const TrainingExample correction { hit->features, label, hit->suggestion };
            const auto r = runAnalysisPipeline (in, {}, testClassifier(), { correction }, {});

            EXPECT_EQ (r.hits.size(), reference.hits.size());
            EXPECT_TRUE (hasHitNear (r, hit->time, label, 0.0));
            for (const auto& h : reference.hits)
            {
                if (&h != hit)
                {
                    EXPECT_TRUE (hasHitNear (r, h.time, h.effectiveInst(), 0.0) || hasHitNear (r, h.time, label, 0.0))
                        << getInstInfo (h.effectiveInst()).key << " at " << h.time;
                }
            }
        }
}

// The factory fills end with a crash on their last sixteenth, cut off by the end of the loop 150 to
// 170 ms later. Its features read up to the end of the audio; read past it, the silence there
// passed for the crash's own decay, and every one of them fell silent like an open hat or a
// closed one (named so in 32 of 33).
TEST (AnalysisPipeline, ACrashCutOffByTheEndOfTheLoopIsACrash)
{
    const struct
    {
        const char* groove;
        const char* kit;
    } cases[] = {
        { "Reggaeton Fill", "808 Sub Trap" },
        { "Dubstep Fill", "Warehouse Techno" },
        { "Boom Bap Fill", "Boom Bap Dusty" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.groove << " through " << c.kit);
        const auto a = analyseFactoryGroove (c.groove, c.kit);
        ASSERT_TRUE (a.has_value());
        const auto crashes = strokesNamedAs (a->groove, a->result, Inst::Crash, Inst::Crash);
        EXPECT_EQ (crashes.strokes, 1);
        EXPECT_EQ (crashes.named, 1);
    }
}
