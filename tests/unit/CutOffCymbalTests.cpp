#include "analysis/CutOffCymbal.h"

#include "analysis/AnalysisPipeline.h"
#include "dsp/XorshiftRng.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"
#include "model/InstrumentTable.h"
#include "training/SharedClassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int strike = 22050;

// White noise above about 6 kHz (a first difference of white noise, twice), shaped by env, from
// strike to the end of a signal that stops leftSec after the strike.
std::vector<float> highNoise (double leftSec, const std::function<double (double)>& env, std::uint64_t seed = 5)
{
    std::vector<float> x ((size_t) strike + (size_t) std::lround (leftSec * rate), 0.0f);
    XorshiftRng rng { seed };
    double previous = 0.0, previousDiff = 0.0;
    for (size_t i = strike; i < x.size(); ++i)
    {
        const double white = 2.0 * rng.nextFloat() - 1.0;
        const double diff = white - previous;
        previous = white;
        x[i] = (float) (0.25 * (diff - previousDiff) * env ((double) (i - strike) / rate));
        previousDiff = diff;
    }
    return x;
}

// A crash's wash swells for its first 60-odd ms and rings for seconds.
double crash (double t) { return (1.0 - std::exp (-t / 0.04)) * std::exp (-t / 1.5); }
// A clap: three bursts 10 ms apart, then a short tail.
double clap (double t)
{
    double e = std::exp (-t / 0.03);
    for (double b : { 0.0, 0.01, 0.02 })
        e += t >= b ? std::exp (-(t - b) / 0.004) : 0.0;
    return e;
}
double closedHat (double t) { return std::exp (-t / 0.04); }
double openHat (double t) { return std::exp (-t / 0.35); }
} // namespace

// A crash on a loop's last beat keeps swelling until the audio ends; what the end leaves of a
// clap, a hat (even an open one) or a rustle has already begun to fall. With room for a decay,
// or too little audio to compare, nothing is judged.
// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: crash F .783 -> .143, micro-F
// .615 -> .609.
TEST (CutOffCymbal, ACrashCutOffByTheEndIsToldFromShortSounds)
{
    struct Case
    {
        const char* what;
        double leftSec;
        double (*env) (double);
        bool cymbal;
    };
    const Case cases[] = {
        { "crash cut after 100 ms", 0.1, crash, true },
        { "crash cut after 60 ms", 0.06, crash, true },
        { "crash cut after 200 ms", 0.2, crash, true },
        { "clap cut after 100 ms", 0.1, clap, false },
        { "closed hat cut after 100 ms", 0.1, closedHat, false },
        { "open hat cut after 150 ms", 0.15, openHat, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const float db = measureCutOffBuildUpDb (highNoise (c.leftSec, c.env), strike);
        ASSERT_TRUE (std::isfinite (db));
        EXPECT_EQ (isCutOffCymbal (db), c.cymbal) << db << " dB";
    }

    for (double leftSec : { 0.03, 0.4 })
    {
        SCOPED_TRACE (leftSec);
        EXPECT_TRUE (std::isnan (measureCutOffBuildUpDb (highNoise (leftSec, crash), strike)));
    }
    EXPECT_TRUE (std::isnan (measureCutOffBuildUpDb ({}, 0)));
    EXPECT_TRUE (std::isnan (measureCutOffBuildUpDb (highNoise (0.1, crash), -10)));
    EXPECT_FALSE (isCutOffCymbal (std::nanf ("")));
    // silence cut off: no build-up to speak of
    EXPECT_FALSE (isCutOffCymbal (measureCutOffBuildUpDb (std::vector<float> (strike + 4410, 0.0f), strike)));
}

// A shake swells too: a bar of factory shakes on every sixteenth at 112 BPM, with a kick under two
// of them, whose audio ends a sixteenth after the last shake keeps that shake a shaker, where
// it used to turn into a crash. Measured on every factory groove through every factory kit:
// 54 shakes named a crash before.
TEST (CutOffCymbal, AShakeCutOffByTheEndOfALoopOfShakesStaysAShaker)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    const int sixteenth = (int) std::lround (60.0 / 112.0 / 4.0 * rate);
    juce::AudioBuffer<float> audio (1, 16 * sixteenth);
    audio.clear();
    const auto add = [&] (int inst, int step, float velocity) {
        const auto hit = renderPatch (getFactoryPatch (inst), rate, 22050, velocity, 0.0f, 1.0f, 7u + (std::uint32_t) step);
        for (int i = 0; i < (int) hit.size() && step * sixteenth + i < audio.getNumSamples(); ++i)
            audio.addSample (0, step * sixteenth + i, hit[(size_t) i]);
    };
    for (int step = 0; step < 16; ++step)
        add (Inst::Shaker, step, step % 4 == 0 ? 0.5f : 0.3f);
    add (Inst::Kick, 0, 0.9f);
    add (Inst::Kick, 10, 0.65f);

    AnalysisInput in;
    in.mix = audio;
    const auto r = runAnalysisPipeline (in, AnalysisOptions {}, *classifier, {}, {}, 1);
    ASSERT_FALSE (r.hits.empty());
    for (const auto& h : r.hits)
        EXPECT_NE (h.suggestion, (int) Inst::Crash) << h.time;
    EXPECT_NEAR (r.hits.back().time, 15.0 * sixteenth / rate, 0.02);
    EXPECT_EQ (r.hits.back().suggestion, (int) Inst::Shaker);
}
