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

// White noise through a one-pole band an octave either side of centreHz, shaped by env.
// The strike lies at start (hitStart unless given).
template <typename Envelope>
std::vector<float> noiseBand (double centreHz, std::uint64_t seed, Envelope env, int start = hitStart)
{
    std::vector<float> x ((size_t) (1.5 * rate), 0.0f);
    XorshiftRng rng { seed };
    const double hp = std::exp (-2.0 * M_PI * centreHz * 0.5 / rate), lp = std::exp (-2.0 * M_PI * centreHz * 2.0 / rate);
    double low = 0.0, band = 0.0;
    for (size_t i = (size_t) std::max (0, start); i < x.size(); ++i)
    {
        const double white = 2.0 * rng.nextFloat() - 1.0;
        low = hp * low + (1.0 - hp) * white;
        band = lp * band + (1.0 - lp) * (white - low);
        x[i] = (float) (2.5 * band * env ((double) (i - (size_t) start) / rate));
    }
    return x;
}

int classify (const KnnClassifier& classifier, const std::vector<float>& x, int window = 11025)
{
    return classifier.classify (computeHitFeatures (x.data(), (int) x.size(), hitStart - 88, window)).best;
}

// A cymbal played in eighths: the stroke at hitStart is struck while the two before it still
// ring, and the next one ends its window. Every stroke has noise of its own.
template <typename Envelope>
std::vector<float> strokesInEighths (double centreHz, std::uint64_t seed, double spacingSec, Envelope env)
{
    const int spacing = (int) (spacingSec * rate);
    std::vector<float> x ((size_t) (1.5 * rate), 0.0f);
    for (int k = -2; k <= 1; ++k)
    {
        const auto stroke = noiseBand (centreHz, seed * 8 + (std::uint64_t) (k + 2), env, hitStart + k * spacing);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += stroke[i];
    }
    return x;
}
} // namespace

// A dark cymbal as microphones hear it (dense noise near 2 kHz, a wash falling fast from one
// strike into a long smooth tail) looks, in the quarter second a hit is judged on, much like a
// clap's noise; recorded-like crashes with loud partials and burst re-attacks left it named clap.
// It is a struck cymbal, crash often enough; a clap (three quick bursts, then a short tail)
// stays a clap.
TEST (CymbalClassification, DarkStruckCymbalsAreCymbalsAndClapsStayClaps)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);

    // Named one by one they sit between the cymbals, so the test judges a family of them.
    int cymbals = 0, crashes = 0, claps = 0, closedHats = 0, total = 0;
    std::uint64_t seed = 1;
    for (double washMs : { 60.0, 80.0, 100.0 })
        for (double tailSec : { 0.3, 0.6 })
            for (int take = 0; take < 3; ++take)
            {
                const auto x = noiseBand (2000.0, seed++, [=] (double t) {
                    return 0.7 * std::exp (-t / (washMs * 0.001)) + 0.3 * std::exp (-t / tailSec);
                });
                const int named = classify (*classifier, x);
                cymbals += named == Inst::Crash || named == Inst::Ride || named == Inst::HatO;
                crashes += named == Inst::Crash;
                claps += named == Inst::Clap;
                closedHats += named == Inst::HatC;
                ++total;
            }
    const auto tally = ::testing::Message() << cymbals << " cymbals (" << crashes << " crashes), " << claps
                                            << " claps, " << closedHats << " closed hats of " << total;
    EXPECT_GE (cymbals * 6, total * 5) << tally;
    EXPECT_GE (crashes * 4, total) << tally;
    EXPECT_LE (claps, 1) << tally;
    EXPECT_LE (closedHats, 1) << tally;

    int clapsNamed = 0, clapTotal = 0;
    for (double centreHz : { 1000.0, 1200.0, 1500.0 })
        for (int take = 0; take < 4; ++take)
        {
            const auto x = noiseBand (centreHz, seed++, [] (double t) {
                double burst = 0.0;
                for (int b = 0; b < 3; ++b)
                    if (t >= b * 0.011)
                        burst = std::max (burst, std::exp (-(t - b * 0.011) / 0.004));
                return 0.8 * burst + 0.4 * std::exp (-t / 0.12);
            });
            clapsNamed += classify (*classifier, x) == Inst::Clap;
            ++clapTotal;
        }
    EXPECT_GE (clapsNamed, clapTotal * 2 / 3) << clapsNamed << " of " << clapTotal;
}

// A ride in a loop is judged while the last stroke's wash rings on under it: a bright stick
// wash falls some 12 dB within tens of milliseconds onto that wash, and the next stroke comes
// before it has died. Rides struck alone were all the classifier knew, and such strokes were
// named closed hat or tambourine. A closed hat in the same eighths dies away between strokes and
// stays a closed hat (judged as a family: a few sit near the rides).
TEST (CymbalClassification, RideStrokesOverTheirOwnWashAreRidesAndHatsStayHats)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);

    int rides = 0, rideTotal = 0, hats = 0, hatsAsRides = 0, hatTotal = 0;
    std::uint64_t seed = 100;
    for (double spacingSec : { 0.2, 0.25, 0.3 })
        for (double stickMs : { 15.0, 30.0 })
            for (int take = 0; take < 2; ++take)
            {
                const int window = (int) (spacingSec * rate) - 44;
                const auto ride = strokesInEighths (7000.0, seed++, spacingSec, [=] (double t) {
                    return 0.75 * std::exp (-t / (stickMs * 0.001)) + 0.25 * std::exp (-t / 1.2);
                });
                const int namedRide = classify (*classifier, ride, window);
                rides += namedRide == Inst::Ride;
                ++rideTotal;

                const auto hat = strokesInEighths (8000.0, seed++, spacingSec, [=] (double t) {
                    return std::exp (-t / (stickMs * 0.001));
                });
                const int namedHat = classify (*classifier, hat, window);
                hats += namedHat == Inst::HatC;
                hatsAsRides += namedHat == Inst::Ride;
                ++hatTotal;
            }
    const auto tally = ::testing::Message() << rides << " of " << rideTotal << " rides named ride, " << hats
                                            << " of " << hatTotal << " closed hats named closed hat ("
                                            << hatsAsRides << " ride)";
    EXPECT_GE (rides * 3, rideTotal * 2) << tally;
    EXPECT_GE (hats * 3, hatTotal * 2) << tally;
    EXPECT_LE (hatsAsRides * 6, hatTotal) << tally;
}

// A shaker as microphones hear it: beads rustling above 5 kHz that swell for some milliseconds
// and are gone a few tens of them later, without a metal ring. Recorded-like shakers that rang
// on duller and longer, in trains of grain re-attacks, left such shakes flagged or named a
// short noise hit or a closed hat. A closed hat in the same band, struck at once and falling
// from there, stays a closed hat.
TEST (CymbalClassification, ShortSwellingRustlesAreShakersAndStruckHatsStayHats)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);

    int shakers = 0, shakerTotal = 0, shakersAsHats = 0;
    std::uint64_t seed = 300;
    for (double centreHz : { 7000.0, 9000.0 })
        for (double swellMs : { 6.0, 12.0 })
            for (double fallMs : { 6.0, 12.0, 24.0 })
            {
                const auto x = noiseBand (centreHz, seed++, [=] (double t) {
                    const double swell = swellMs * 0.001;
                    return t < swell ? t / swell : std::exp (-(t - swell) / (fallMs * 0.001));
                });
                const int named = classify (*classifier, x);
                shakers += named == Inst::Shaker;
                shakersAsHats += named == Inst::HatC;
                ++shakerTotal;
            }

    int hats = 0, hatTotal = 0;
    for (double ringMs : { 8.0, 15.0, 25.0 })
        for (int take = 0; take < 3; ++take)
        {
            const auto x = noiseBand (8000.0, seed++, [=] (double t) { return std::exp (-t / (ringMs * 0.001)); });
            hats += classify (*classifier, x) == Inst::HatC;
            ++hatTotal;
        }
    const auto tally = ::testing::Message() << shakers << " of " << shakerTotal << " shakes named shaker ("
                                            << shakersAsHats << " closed hat), " << hats << " of " << hatTotal
                                            << " closed hats named closed hat";
    EXPECT_GE (shakers * 4, shakerTotal * 3) << tally;
    EXPECT_LE (shakersAsHats, 1) << tally;
    EXPECT_GE (hats * 3, hatTotal * 2) << tally;
}
