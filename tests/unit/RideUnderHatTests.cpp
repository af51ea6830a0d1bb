#include "analysis/RideUnderHat.h"

#include "FactoryStrokes.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace factory_strokes;

// The factory closed hat alone has died away 80 ms after its stroke; the factory ride struck with
// it, 6 dB down, still rings there. A ride 12 dB down is too faint to tell, and a loud ride still
// ringing from a stroke 300 ms before is no new one. Too little audio before or after gives NaN.
TEST (RideUnderHat, ARidesWashOutlastsTheClosedHatItIsStruckWith)
{
    struct Case
    {
        const char* what;
        double rideAt; // seconds, < 0 for no ride; the hat is struck at 0.5 s
        float rideGain;
        bool ride;
    };
    const Case cases[] = {
        { "the hat alone", -1.0, 0.0f, false },
        { "a ride struck with the hat", 0.5, 0.5f, true },
        { "a faint ride struck with the hat", 0.5, 0.25f, false },
        { "a loud ride ringing from before", 0.2, 3.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> x ((size_t) samplesOf (1.5), 0.0f);
        strike (x, Inst::HatC, samplesOf (0.5), 1.0f);
        if (c.rideAt >= 0.0)
            strike (x, Inst::Ride, samplesOf (c.rideAt), c.rideGain);
        const auto wash = measureHatWash (x, samplesOf (0.5));
        EXPECT_TRUE (std::isfinite (wash.leftDb) && std::isfinite (wash.newDb));
        EXPECT_EQ (isRideWash (wash), c.ride);
    }

    std::vector<float> x ((size_t) samplesOf (0.6), 0.0f);
    strike (x, Inst::HatC, samplesOf (0.5), 1.0f);
    strike (x, Inst::Ride, samplesOf (0.5), 0.5f);
    for (const int at : { samplesOf (0.5), 0, -100, (int) x.size() + 10 })
    {
        const auto wash = measureHatWash (x, at);
        EXPECT_TRUE (std::isnan (wash.leftDb) && std::isnan (wash.newDb)) << at;
        EXPECT_FALSE (isRideWash (wash)) << at;
    }
}

// Eight closed hats a quarter second apart, a ride under some of them: the ride is found under
// each of those once the loop has three, never under an onset the k-NN names otherwise or one
// whose next onset comes too soon to measure the wash.
TEST (RideUnderHat, ARidePartUnderTheHatsIsFoundWhereItSounds)
{
    struct Case
    {
        const char* what;
        std::vector<int> rides;   // hats with a ride under them
        int namedOther = -1;      // a hat the k-NN names a shaker
        int followedSoon = -1;    // a hat with another onset 60 ms after it
        std::vector<int> found;
    };
    const Case cases[] = {
        { "every other hat", { 1, 3, 5, 7 }, -1, -1, { 1, 3, 5, 7 } },
        { "three hats", { 1, 3, 5 }, -1, -1, { 1, 3, 5 } },
        { "two hats: no ride part", { 1, 5 }, -1, -1, {} },
        { "one heard as a shaker", { 1, 3, 5, 7 }, 3, -1, { 1, 5, 7 } },
        { "one followed too soon", { 1, 3, 5, 7 }, -1, 5, { 1, 3, 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> x ((size_t) samplesOf (2.5), 0.0f);
        std::vector<Onset> onsets;
        std::vector<OnsetFeatures> features;
        const auto addOnset = [&] (double time, int named) {
            Onset o;
            o.time = time;
            onsets.push_back (o);
            OnsetFeatures f;
            f.startSample = samplesOf (time);
            f.knn.best = named;
            features.push_back (f);
        };
        for (int h = 0; h < 8; ++h)
        {
            const double time = 0.25 + 0.25 * h;
            strike (x, Inst::HatC, samplesOf (time), 1.0f);
            if (std::find (c.rides.begin(), c.rides.end(), h) != c.rides.end())
                strike (x, Inst::Ride, samplesOf (time), 0.5f);
            addOnset (time, h == c.namedOther ? (int) Inst::Shaker : (int) Inst::HatC);
            if (h == c.followedSoon)
            {
                strike (x, Inst::Kick, samplesOf (time + 0.06), 1.0f);
                addOnset (time + 0.06, Inst::Kick);
            }
        }
        const auto ride = findRidesUnderHats (x, onsets, features);
        ASSERT_EQ (ride.size(), onsets.size());
        std::vector<int> found;
        int hat = 0;
        for (size_t i = 0; i < onsets.size(); ++i)
        {
            if (features[i].knn.best == Inst::Kick)
                continue;
            if (ride[i] > 0.0f)
            {
                EXPECT_FLOAT_EQ (ride[i], rideUnderHatConfidence);
                found.push_back (hat);
            }
            ++hat;
        }
        EXPECT_EQ (found, c.found);
    }
}
