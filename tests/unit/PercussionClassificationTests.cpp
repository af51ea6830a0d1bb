#include "training/SharedClassifier.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "dsp/XorshiftRng.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int hitStart = 2048;
constexpr int length = 44100;

std::vector<float> silence()
{
    return std::vector<float> ((size_t) length, 0.0f);
}

// Adds a decaying sine (or, with square, its odd harmonics up to 8 kHz) struck at hitStart.
void addTone (std::vector<float>& x, double hz, double level, double tauSec, bool square = false)
{
    for (int i = hitStart; i < length; ++i)
    {
        const double t = (double) (i - hitStart) / rate;
        double v = 0.0;
        for (int h = 1; h == 1 || (square && h * hz < 8000.0); h += 2)
            v += std::sin (2.0 * M_PI * hz * h * t) / h;
        x[(size_t) i] += (float) (level * v * std::exp (-t / tauSec));
    }
}

// Adds white noise through a one-pole band an octave either side of centreHz, decaying from
// hitStart.
void addNoise (std::vector<float>& x, double centreHz, double level, double tauSec, std::uint64_t seed)
{
    XorshiftRng rng { seed };
    const double hp = std::exp (-2.0 * M_PI * centreHz * 0.5 / rate), lp = std::exp (-2.0 * M_PI * centreHz * 2.0 / rate);
    double low = 0.0, band = 0.0;
    for (int i = hitStart; i < length; ++i)
    {
        const double white = 2.0 * rng.nextFloat() - 1.0;
        low = hp * low + (1.0 - hp) * white;
        band = lp * band + (1.0 - lp) * (white - low);
        x[(size_t) i] += (float) (level * 2.5 * band * std::exp (-(double) (i - hitStart) / rate / tauSec));
    }
}

int classify (const KnnClassifier& classifier, const std::vector<float>& x)
{
    return classifier.classify (computeHitFeatures (x.data(), (int) x.size(), hitStart - 88, 11025)).best;
}

struct Family
{
    const char* name;
    int expected;
    std::vector<std::vector<float>> hits;
};

// Hand drums, side sticks and cowbells as recorded kits measure them, three takes each.
std::vector<Family> percussionFamilies()
{
    std::vector<Family> families;
    std::uint64_t seed = 11;

    // A side stick: a noisy click over 1.5-6 kHz falling 20 dB within some 50 ms, over the
    // shell's woody knock near 800 Hz.
    Family rim { "side stick", Inst::Rim, {} };
    for (double knockHz : { 700.0, 800.0, 900.0 })
        for (double clickMs : { 12.0, 20.0 })
        {
            auto x = silence();
            addNoise (x, 3000.0, 1.0, clickMs * 0.001, seed++);
            addTone (x, knockHz, 0.3, 0.012);
            rim.hits.push_back (x);
        }
    families.push_back (rim);

    // Bongos: a small skin at 450-800 Hz whose note is gone within a few tens of milliseconds,
    // its overtone near twice the pitch.
    Family bongo { "bongo", Inst::Bongo, {} };
    for (double hz : { 480.0, 600.0, 760.0 })
        for (double tauMs : { 10.0, 20.0 })
        {
            auto x = silence();
            addTone (x, hz, 1.0, tauMs * 0.001);
            addTone (x, hz * 2.1, 0.4, tauMs * 0.0007);
            addNoise (x, 2500.0, 0.15, 0.004, seed++);
            bongo.hits.push_back (x);
        }
    families.push_back (bongo);

    // Congas: an open tone on 250-380 Hz with the skin ringing as loud at twice it, falling
    // 20 dB within a tenth of a second or so.
    Family conga { "conga", Inst::Conga, {} };
    for (double hz : { 260.0, 310.0, 370.0 })
        for (double tauMs : { 35.0, 55.0 })
        {
            auto x = silence();
            addTone (x, hz, 1.0, tauMs * 0.001);
            addTone (x, hz * 1.9, 0.8, tauMs * 0.001);
            addNoise (x, 1500.0, 0.1, 0.005, seed++);
            conga.hits.push_back (x);
        }
    families.push_back (conga);

    // Cowbells: two square partials half an octave apart near 400-600 Hz under a bright click of
    // the stick that is gone within a few milliseconds.
    Family cowbell { "cowbell", Inst::Cowbell, {} };
    for (double hz : { 380.0, 440.0, 520.0 })
        for (double tauMs : { 40.0, 90.0 })
        {
            auto x = silence();
            addTone (x, hz, 0.25, tauMs * 0.001, true);
            addTone (x, hz * 1.48, 0.25, tauMs * 0.001, true);
            addNoise (x, 6000.0, 1.2, 0.003, seed++);
            cowbell.hits.push_back (x);
        }
    families.push_back (cowbell);
    return families;
}
} // namespace

// Recorded hand drums, side sticks and cowbells went to whichever class held short woody
// clicks (side sticks to claps and teks, bongos and cowbells to side sticks, congas to kicks).
// Drums shaped like them are named after their own class, judged as families: one take may sit
// between two classes.
TEST (PercussionClassification, HandDrumsSideSticksAndCowbellsFindTheirClass)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    for (const auto& family : percussionFamilies())
    {
        int right = 0;
        auto tally = ::testing::Message() << family.name << " named:";
        for (const auto& x : family.hits)
        {
            const int named = classify (*classifier, x);
            right += named == family.expected;
            tally << " " << getInstInfo (named).key;
        }
        EXPECT_GE (right * 3, (int) family.hits.size() * 2) << tally;
    }
}
