#include "analysis/HatOverRide.h"

#include "GrooveThroughKit.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

// The Techno groove through the 808 kit: a closed hat and the ride on every off-beat. The ride
// led those onsets, the hat never sounded without it, and all sixteen off-beat hats were lost;
// heard above 6 kHz, half of them are found now (the others read as the ride there too), and the
// rides stay.
TEST (HatOverRide, TheHatsStruckWithTheRideAreFound)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("Techno Basic", "808 Sub Trap", beatSec, beats);
    ASSERT_EQ (beats, 16);
    int hatsWithRide = 0, ridesKept = 0;
    for (int b = 0; b < beats; ++b)
    {
        const double offBeat = (b + 0.5) * beatSec;
        hatsWithRide += namedNear (r, Inst::HatC, offBeat) ? 1 : 0;
        ridesKept += namedNear (r, Inst::Ride, offBeat) ? 1 : 0;
    }
    EXPECT_GE (hatsWithRide, 8);
    EXPECT_GE (ridesKept, 14);
}
