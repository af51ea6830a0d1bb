#include "analysis/CymbalWash.h"

#include "FactoryStrokes.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace factory_strokes;

// One stroke at 0.5 s, named by the k-NN as given: an open hat's top still rings 80-130 ms
// later, a ride's middle does too; a closed hat struck with a ride has lost its top, a closed hat
// alone its middle as well. Where the next onset comes too soon to hear the wash, or the audio
// ends before it, the name stays.
TEST (CymbalWash, TheWashTellsAnOpenHatFromARideAndARideFromAClosedHat)
{
    struct Case
    {
        const char* what;
        std::vector<int> struck; // struck together at 0.5 s; a ride with a closed hat 6 dB down
        int named;
        int becomes;
        double nextOnsetAfter = 1.0; // seconds
        double length = 1.5;
    };
    const Case cases[] = {
        { "an open hat", { Inst::HatO }, Inst::HatO, Inst::HatO },
        { "a closed hat and a ride heard as an open hat", { Inst::HatC, Inst::Ride }, Inst::HatO, Inst::Ride },
        { "a ride", { Inst::Ride }, Inst::Ride, Inst::Ride },
        { "a closed hat heard as a ride", { Inst::HatC }, Inst::Ride, Inst::HatC },
        { "the same with the next onset 100 ms after", { Inst::HatC }, Inst::Ride, Inst::Ride, 0.1 },
        { "the same where the audio ends 100 ms after", { Inst::HatC }, Inst::Ride, Inst::Ride, 1.0, 0.6 },
        { "a closed hat named so", { Inst::HatC }, Inst::HatC, Inst::HatC },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> x ((size_t) samplesOf (c.length), 0.0f);
        for (int inst : c.struck)
            strike (x, inst, samplesOf (0.5), inst == Inst::Ride && c.struck.size() > 1 ? 0.5f : 1.0f);
        std::vector<Onset> onsets (2);
        onsets[0].time = 0.5;
        onsets[1].time = 0.5 + c.nextOnsetAfter;
        std::vector<OnsetFeatures> features (2);
        features[0].knn.best = c.named;
        features[0].knn.second = Inst::Shaker;
        features[0].startSample = samplesOf (0.5);
        features[1].knn.best = Inst::Kick;
        features[1].startSample = samplesOf (0.5 + c.nextOnsetAfter);
        nameCymbalsByTheirWash (x, onsets, features);
        EXPECT_EQ (features[0].knn.best, c.becomes);
        EXPECT_EQ (features[0].knn.second, c.becomes == c.named ? (int) Inst::Shaker : c.named);
        EXPECT_EQ (features[1].knn.best, (int) Inst::Kick);
    }

    std::vector<float> x ((size_t) samplesOf (0.6), 0.0f);
    for (const int at : { samplesOf (0.5), -100, (int) x.size() + 10 })
    {
        const auto wash = measureCymbalWash (x, at);
        EXPECT_TRUE (std::isnan (wash.middleDb) && std::isnan (wash.topDb)) << at;
    }
}
