#include "training/SharedClassifier.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "dsp/XorshiftRng.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

// Drums as microphones hear them, built from noise, sines and envelopes rather than from the
// system's own synthesizer: the classifier learns on its own voice and must still name these.
// Each family varies pitch, colour, length and level; one member may be named otherwise, a
// family as a whole may not.

namespace
{
constexpr double rate = 44100.0;
constexpr int hitStart = 2048;
constexpr int length = (int) (1.5 * rate);

// White noise through a one-pole high-pass at lowHz and a one-pole low-pass at highHz.
class BandNoise
{
public:
    BandNoise (double lowHz, double highHz, std::uint64_t seed)
        : rng { seed }, hp (std::exp (-2.0 * M_PI * lowHz / rate)), lp (std::exp (-2.0 * M_PI * highHz / rate))
    {
    }

    double next()
    {
        const double white = 2.0 * rng.nextFloat() - 1.0;
        low = hp * low + (1.0 - hp) * white;
        band = lp * band + (1.0 - lp) * (white - low);
        return band;
    }

private:
    XorshiftRng rng;
    double hp, lp, low = 0.0, band = 0.0;
};

// A hit from its value at t seconds after the strike, peak-normalised to gain.
std::vector<float> renderHit (const std::function<double (double)>& sample, float gain)
{
    std::vector<float> x ((size_t) length, 0.0f);
    float peak = 0.0f;
    for (int i = hitStart; i < length; ++i)
    {
        x[(size_t) i] = (float) sample ((i - hitStart) / rate);
        peak = std::max (peak, std::abs (x[(size_t) i]));
    }
    for (auto& v : x)
        v *= gain / std::max (peak, 1.0e-9f);
    return x;
}

int classify (const KnnClassifier& classifier, const std::vector<float>& x)
{
    return classifier.classify (computeHitFeatures (x.data(), length, hitStart - 88, 11025)).best;
}

struct Tally
{
    int total = 0;
    std::array<int, numInstruments> named {};

    void add (int inst) { ++total, ++named[(size_t) std::clamp (inst, 0, numInstruments - 1)]; }
    int operator[] (int inst) const { return named[(size_t) inst]; }

    friend std::ostream& operator<< (std::ostream& out, const Tally& t)
    {
        for (int c = 0; c < numInstruments; ++c)
            if (t.named[(size_t) c] > 0)
                out << getInstInfo (c).key << " " << t.named[(size_t) c] << "  ";
        return out << "of " << t.total;
    }
};

// Inharmonic partials of a struck metal plate, as multiples of the lowest one.
constexpr double plateRatios[6] = { 1.0, 1.41, 1.73, 2.13, 2.39, 2.87 };

double partials (double lowestHz, double t)
{
    double sum = 0.0;
    for (double r : plateRatios)
        sum += std::sin (2.0 * M_PI * lowestHz * r * t + r);
    return sum / 6.0;
}
} // namespace

// Recorded snares: a 150-250 Hz body under wide noise with its weight at 2-6 kHz, falling to
// -20 dB within 100-300 ms, at any level.
TEST (RecordedDrumClassification, SnaresOfBodyAndBrightNoiseAreSnares)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    Tally tally;
    std::uint64_t seed = 11;
    for (double bodyHz : { 160.0, 200.0, 240.0 })
        for (double noiseSec : { 0.05, 0.11 })
        {
            BandNoise wide (200.0, 5000.0, seed++), presence (2000.0, 5000.0, seed++);
            const auto x = renderHit (
                [&] (double t) {
                    const double body = std::sin (2.0 * M_PI * bodyHz * t) * std::exp (-t / 0.05);
                    const double noise = (0.5 * wide.next() + 0.8 * presence.next()) * std::exp (-t / noiseSec);
                    return body + 1.5 * noise;
                },
                bodyHz < 200.0 ? 0.3f : 0.9f);
            tally.add (classify (*classifier, x));
        }
    EXPECT_GE (tally[Inst::Snare], tally.total - 1) << tally;
}

// Recorded closed hats: short bright noise with metallic partials at 6-12 kHz and a little of
// the kick's microphone in the low band; or closed by the foot, a duller chick with a knock of
// the closing plates in the low mids. Neither is a snare, though a chick's knock sits where a
// snare's body does.
TEST (RecordedDrumClassification, ClosedHatsStruckOrClosedByFootAreClosedHats)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    Tally struck, pedal;
    std::uint64_t seed = 31;
    for (double decaySec : { 0.012, 0.025 })
        for (double bleed : { 0.0, 0.03, 0.06 })
        {
            BandNoise noise (6000.0, 14000.0, seed++);
            const auto x = renderHit (
                [&] (double t) {
                    const double hat = (noise.next() * 2.0 + 0.4 * partials (6200.0 / 1.41, t)) * std::exp (-t / decaySec);
                    const double thump = std::sin (2.0 * M_PI * 55.0 * t) * std::exp (-t / 0.15);
                    return hat + bleed * thump;
                },
                decaySec < 0.02 ? 0.2f : 0.8f);
            struck.add (classify (*classifier, x));
        }
    for (double knockHz : { 250.0, 350.0 })
        for (double knockGain : { 0.5, 1.0 })
        {
            const double swellMs = 6.0;
            BandNoise noise (3000.0, 10000.0, seed++);
            const auto x = renderHit (
                [&] (double t) {
                    const double swell = 1.0 - std::exp (-t / (swellMs * 0.001));
                    const double chick = noise.next() * 2.0 * swell * std::exp (-t / 0.03);
                    const double knock = std::sin (2.0 * M_PI * knockHz * t) * std::exp (-t / 0.02);
                    return chick + knockGain * knock;
                },
                0.6f);
            pedal.add (classify (*classifier, x));
        }
    EXPECT_GE (struck[Inst::HatC], struck.total - 1) << struck;
    EXPECT_GE (pedal[Inst::HatC], pedal.total - 1) << pedal;
    EXPECT_LE (struck[Inst::Snare] + pedal[Inst::Snare], 1) << struck << " / " << pedal;
}

// Recorded rides: a stick's bright wash falling fast over bell partials at 3-8 kHz that ring
// on, darker than a hat and far longer. A ride is a ride, not a closed hat or a clap.
TEST (RecordedDrumClassification, RidesOfWashAndRingingPartialsAreRides)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    Tally tally;
    std::uint64_t seed = 51;
    for (double lowestHz : { 3000.0, 4200.0 })
        for (double washSec : { 0.04, 0.08, 0.15 })
        {
            BandNoise wash (3500.0, 11000.0, seed++);
            const auto x = renderHit (
                [&] (double t) {
                    return wash.next() * std::exp (-t / washSec) + 0.6 * partials (lowestHz, t) * std::exp (-t / 1.5);
                },
                0.7f);
            tally.add (classify (*classifier, x));
        }
    EXPECT_GE (tally[Inst::Ride], tally.total - 2) << tally;
    EXPECT_LE (tally[Inst::HatC] + tally[Inst::Clap], 1) << tally;
}

// A played kit strikes its kick and snare with the hat more often than alone, the hat's peak
// close to the drum's own. The drum under it keeps its name (the hat is found beside it).
TEST (RecordedDrumClassification, DrumsStruckWithAHatKeepTheirName)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);

    // A kick sweeping down to pitchHz with a beater's click, or a snare of body and noise, and
    // a closed hat hatGain times as loud at the same instant.
    const auto drum = [] (bool kick, double pitchHz, double hatGain, std::uint64_t seed) {
        BandNoise click (1000.0, 6000.0, seed), noise (1500.0, 6000.0, seed + 1), hat (6000.0, 14000.0, seed + 2);
        double phase = 0.0;
        return renderHit (
            [&, kick] (double t) {
                const double struck = hatGain * 3.0 * hat.next() * std::exp (-t / 0.02);
                if (kick)
                {
                    phase += 2.0 * M_PI * pitchHz * (1.0 + 1.5 * std::exp (-t / 0.015)) / rate;
                    return std::sin (phase) * std::exp (-t / 0.07) + 0.4 * click.next() * std::exp (-t / 0.003) + struck;
                }
                const double body = std::sin (2.0 * M_PI * pitchHz * 3.5 * t) * std::exp (-t / 0.05);
                return body + 1.5 * noise.next() * std::exp (-t / 0.08) + struck;
            },
            0.8f);
    };

    Tally kicks, snares;
    int changed = 0, pairs = 0;
    std::uint64_t seed = 71;
    for (double pitchHz : { 45.0, 50.0, 55.0 })
        for (bool kick : { true, false })
        {
            const int alone = classify (*classifier, drum (kick, pitchHz, 0.0, seed));
            (kick ? kicks : snares).add (alone);
            for (double hatGain : { 0.3, 0.6 })
            {
                changed += classify (*classifier, drum (kick, pitchHz, hatGain, seed)) != alone;
                ++pairs;
            }
            seed += 3;
        }
    EXPECT_EQ (kicks[Inst::Kick], kicks.total) << kicks;
    EXPECT_EQ (snares[Inst::Snare], snares.total) << snares;
    EXPECT_LE (changed, 1) << changed << " of " << pairs << " drums renamed by the hat";
}
