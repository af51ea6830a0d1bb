#include "analysis/KickOverItsRing.h"

#include "GrooveThroughKit.h"
#include "model/InstrumentTable.h"
#include "SyntheticDrums.h"
#include "training/SharedClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// An onset at `seconds` voted `best` with the kick's share `kickShare`, rising in the low band or
// not, reading a 100 ms window.
std::pair<Onset, OnsetFeatures> strokeAt (double seconds, int best, float kickShare, bool lowRise)
{
    Onset o;
    o.time = seconds;
    o.bandStrength[0] = lowRise ? 1.0f : 0.0f;
    o.bandStrength[1] = 1.0f;
    OnsetFeatures f;
    f.startSample = (int) std::lround (seconds * synthetic_drums::rate);
    f.length = 4410;
    f.knn.best = best;
    f.knn.bestScore = 1.0f - kickShare;
    f.knn.score[best] = 1.0f - kickShare;
    f.knn.score[Inst::Kick] = kickShare;
    f.knn.confidence = 0.4f;
    return { o, f };
}
} // namespace

// A kick struck again while the one before still rings, voted a tom, is the kick where a sure kick
// of the loop sounds like it above the ring; a tom with a body of its own stays a tom, and without
// a sure kick in the loop (none rising in the low band, or none the vote leans to) nothing moves.
TEST (KickOverItsRing, AKickStruckOverItsRingIsTheKick)
{
    using namespace synthetic_drums;
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    std::vector<float> mono ((size_t) (2.5 * rate), 0.0f);
    XorshiftRng rng { 3 };
    for (const double t : { 0.25, 0.75 })
    {
        addHit (mono, Drum::Kick, (int) (t * rate), 0.8f, rng);
        addHit (mono, Drum::Click, (int) (t * rate), 0.3f, rng);
    }
    // The ring that goes on under the second stroke: a 50 Hz tone that fades over seconds.
    for (int i = (int) (0.25 * rate); i < (int) mono.size(); ++i)
        mono[(size_t) i] += 0.5f * (float) std::sin (2.0 * M_PI * 50.0 * i / rate) * (float) std::exp (-(i / rate - 0.25) / 1.5);
    // A tom: its 180 Hz body and a stick's noise.
    for (int i = 0; i < (int) (0.3 * rate); ++i)
        mono[(size_t) (1.5 * rate) + (size_t) i] += (float) (0.6 * std::sin (2.0 * M_PI * 180.0 * i / rate) * std::exp (-i / rate / 0.15)
                                                            + 0.2 * (2.0 * rng.nextFloat() - 1.0) * std::exp (-i / rate / 0.01));

    struct Case
    {
        const char* what;
        float sureKickShare;
        bool sureKickRises;
        int restrike, tom;
    };
    const Case cases[] = {
        { "a sure kick in the loop", 0.9f, true, Inst::Kick, Inst::TomM },
        { "the kick's vote leans elsewhere", 0.3f, true, Inst::TomM, Inst::TomM },
        { "the kick brings no low rise", 0.9f, false, Inst::TomM, Inst::TomM },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<Onset> onsets;
        std::vector<OnsetFeatures> features;
        for (const auto& [o, f] : { strokeAt (0.25, c.sureKickShare >= 0.5f ? Inst::Kick : Inst::TomL, c.sureKickShare, c.sureKickRises),
                                    strokeAt (0.75, Inst::TomM, 0.2f, false), strokeAt (1.5, Inst::TomM, 0.2f, true) })
        {
            onsets.push_back (o);
            features.push_back (f);
        }
        nameKicksOverTheirRing (mono, onsets, features, *classifier, 2);
        EXPECT_EQ (features[1].knn.best, c.restrike);
        EXPECT_EQ (features[2].knn.best, c.tom);
        if (c.restrike == Inst::Kick)
        {
            EXPECT_EQ (features[1].knn.second, Inst::TomM);
            EXPECT_FLOAT_EQ (features[1].knn.confidence, 0.4f);
        }
    }
}

// The Techno groove through the Jungle kit: its kick rings for nearly three seconds, and every one
// of its sixteen kicks was named Tom Mid, Tom Low or Doum (no kick at all).
TEST (KickOverItsRing, TheLongKicksOfAFactoryKitAreKicks)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("Techno Variation", "Jungle Sub Pressure", beatSec, beats);
    ASSERT_EQ (beats, 16);
    int kicksOnBeats = 0, tomsOrDoums = 0;
    for (const auto& h : r.hits)
    {
        const double beat = h.time / beatSec;
        if (h.suggestion == Inst::Kick && std::abs (beat - std::round (beat)) < 0.1)
            ++kicksOnBeats;
        tomsOrDoums += h.suggestion == Inst::TomL || h.suggestion == Inst::TomM || h.suggestion == Inst::TomH
                       || h.suggestion == Inst::Doum;
    }
    EXPECT_GE (kicksOnBeats, 14);
    EXPECT_LE (tomsOrDoums, 5);
}

// The House groove through the Deep House kit: a kick on every beat, the clap on two and four.
// Two of the kick-and-clap beats read as a mid tom, above the kick's ring as much as in the mix,
// and their claps as closed hats. Below the ring the pair is the loop's kick, and the clap over it
// is heard.
TEST (KickOverItsRing, AKickStruckWithAClapIsTheKick)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("House Basic", "Deep House Snap", beatSec, beats);
    ASSERT_EQ (beats, 16);
    int kicks = 0, claps = 0, toms = 0;
    for (int b = 0; b < beats; ++b)
    {
        kicks += namedNear (r, Inst::Kick, b * beatSec) ? 1 : 0;
        claps += b % 2 == 1 && namedNear (r, Inst::Clap, b * beatSec) ? 1 : 0;
        toms += namedNear (r, Inst::TomL, b * beatSec) || namedNear (r, Inst::TomM, b * beatSec)
                        || namedNear (r, Inst::TomH, b * beatSec) ? 1 : 0;
    }
    EXPECT_EQ (kicks, 16);
    EXPECT_GE (claps, 7);
    EXPECT_EQ (toms, 0);
}

// The Boom Bap groove through the Son Clave kit: its kick on the second beat's last sixteenth has
// a swung hat 46 ms after it, which cuts the kick's window short, and all four of those kicks were
// a mid tom. Measured against the loop's other kicks cut as short, they are the kick again.
TEST (KickOverItsRing, AKickCutShortByTheNextStrokeIsTheKick)
{
    const auto a = analyseFactoryGroove ("Boom Bap Basic", "Son Clave Combo");
    ASSERT_TRUE (a.has_value());
    ASSERT_EQ (a->beats, 16);
    const auto kicks = strokesNamedAs (a->groove, a->result, Inst::Kick, Inst::Kick);
    EXPECT_EQ (kicks.strokes, 8);
    EXPECT_EQ (kicks.named, kicks.strokes);
    for (int tom : { Inst::TomL, Inst::TomM, Inst::TomH })
        EXPECT_EQ (strokesNamedAs (a->groove, a->result, Inst::Kick, tom).named, 0);
}
