/*
 * Tests the factory groove catalogue and the Groove helpers it is built with. The fixture builds
 * the groove list once per test; `find` looks a groove up by exact name, and `hitsAtStep` collects
 * the hits that sit exactly on one sixteenth-note step, converted with `stepToSeconds` at the
 * groove's tempo. The `catalogue` table gives, row by row and in the factory's order, each
 * groove's name, genre, tempo, loop length and hit count. The fixture tests check ordering,
 * ranges, ties and hand-placed timings. The plain `Groove` tests pin `stepToSeconds`, `addStep`,
 * the `addStepRun` velocity ramp and the stable time sort.
 */
#include "core/FactoryGrooves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
// One expected row per factory groove; rows are matched to grooves by position, so their order
// must follow `createFactoryGrooves`.
struct CatalogueEntry
{
    const char* name;
    const char* genre;
    double bpm;
    // Compared with `Groove::loopBeats`; 16 beats is four bars of 4/4, and 14 marks the odd-meter
    // loops.
    double beats;
    // Expected size of the groove's hit list.
    int hits;
};

// clang-format off
const CatalogueEntry catalogue[] = {
    { "Trap Basic",          "Trap",            140, 16,  82 },
    { "Trap Variation",      "Trap",            140, 16,  86 },
    { "Trap Fill",           "Trap",            140,  4,  23 },
    { "Boom Bap Basic",      "Boom Bap",         90, 16,  52 },
    { "Boom Bap Variation",  "Boom Bap",         90, 16,  56 },
    { "Boom Bap Fill",       "Boom Bap",         90,  4,  13 },
    { "House Basic",         "House",           124, 16,  72 },
    { "House Variation",     "House",           124, 16,  76 },
    { "House Fill",          "House",           124,  4,  18 },
    { "Techno Basic",        "Techno",          128, 16,  68 },
    { "Techno Variation",    "Techno",          128, 16,  62 },
    { "Techno Fill",         "Techno",          128,  4,  19 },
    { "Breaks Basic",        "Breaks / Jungle",  95,  8,  28 },
    { "Breaks Variation",    "Breaks / Jungle",  95,  8,  32 },
    { "Breaks Fill",         "Breaks / Jungle",  95,  4,  14 },
    { "Dubstep Basic",       "Dubstep",         140, 16,  12 },
    { "Dubstep Variation",   "Dubstep",         140, 16,  16 },
    { "Dubstep Fill",        "Dubstep",         140,  4,  19 },
    { "UK Garage Basic",     "UK Garage",       130, 16,  60 },
    { "UK Garage Variation", "UK Garage",       130, 16,  60 },
    { "UK Garage Fill",      "UK Garage",       130,  4,  15 },
    { "Maqsum Basic",        "Arabic",          100, 16,  52 },
    { "Saidi Variation",     "Arabic",          100, 16,  32 },
    { "Darbuka Fill",        "Arabic",          100,  4,  14 },
    { "Son Clave Basic",     "Latin",           108, 16,  68 },
    { "Rumba Variation",     "Latin",           108, 16,  92 },
    { "Timbale Fill",        "Latin",           108,  4,  14 },
    { "Dembow Basic",        "Reggaeton",        95, 16,  60 },
    { "Dembow Variation",    "Reggaeton",        95, 16,  64 },
    { "Reggaeton Fill",      "Reggaeton",        95,  4,  10 },
    { "Afrobeat Basic",      "Afrobeat",        112, 16, 124 },
    { "Afrobeat Variation",  "Afrobeat",        112, 16,  64 },
    { "Afrobeat Fill",       "Afrobeat",        112,  4,  21 },
    { "Odd Meter Basic",     "Experimental",    100, 14,  17 },
    { "Glitch Variation",    "Experimental",    100, 14,   9 },
    { "Chaos Fill",          "Experimental",    100,  4,  13 },
};
// clang-format on

class FactoryGrooves : public ::testing::Test
{
protected:
    // gtest builds a new fixture for every test, so each test gets its own freshly created list.
    const std::vector<Groove> grooves = createFactoryGrooves();

    // Linear search by exact name. On a miss it records a non-fatal failure and returns the first
    // groove so the test can go on, which needs the list to hold at least one groove.
    const Groove& find (const char* name) const
    {
        for (const auto& g : grooves)
            if (g.name == name)
                return g;
        ADD_FAILURE() << "no groove " << name;
        return grooves.front();
    }

    // Instrument and velocity of every hit at the step, in list order.
    static std::vector<std::pair<int, float>> hitsAtStep (const Groove& g, double step)
    {
        std::vector<std::pair<int, float>> found;
        // Times are compared with exact equality, so a hit matches only if its stored time is
        // bit-equal to `stepToSeconds` of this step at the groove's bpm. The pairs come back in
        // the hits' list order.
        for (const auto& h : g.hits)
            if (h.time == stepToSeconds (step, g.bpm))
                found.push_back ({ h.inst, h.velocity });
        return found;
    }
};
} // namespace

TEST_F (FactoryGrooves, CatalogueHasEveryGrooveInOrderWithItsHitCount)
{
    // Asserted rather than expected, so the loop below never indexes past either array.
    ASSERT_EQ (grooves.size(), std::size (catalogue));
    size_t total = 0;
    for (size_t i = 0; i < grooves.size(); ++i)
    {
        const auto& g = grooves[i];
        const auto& e = catalogue[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (g.name, e.name);
        EXPECT_EQ (g.genre, e.genre);
        EXPECT_EQ (g.bpm, e.bpm);
        EXPECT_EQ (g.loopBeats, e.beats);
        // The size is cast to int to match the table's int column.
        EXPECT_EQ ((int) g.hits.size(), e.hits);
        total += g.hits.size();
    }
    // 1537 is the sum of the table's hits column, e.g. Trap's three grooves give 82 + 86 + 23 =
    // 191.
    EXPECT_EQ (total, 1537u);
}

TEST_F (FactoryGrooves, GenresAreTwelveInMenuOrderWithThreeGroovesEach)
{
    const std::vector<juce::String> expected { "Trap", "Boom Bap", "House", "Techno", "Breaks / Jungle", "Dubstep",
                                               "UK Garage", "Arabic", "Latin", "Reggaeton", "Afrobeat",
                                               "Experimental" };
    const auto genres = getGrooveGenres();
    EXPECT_EQ (genres, expected);
    // "User" is the genre the plain tests below give their own grooves, and it must not appear
    // among the factory genres.
    EXPECT_EQ (std::find (genres.begin(), genres.end(), "User"), genres.end());

    // Grooves come in consecutive threes per genre, so index i belongs to genre i / 3; e.g. groove
    // 7, "House Variation", maps to genres[2], "House".
    ASSERT_EQ (grooves.size(), genres.size() * 3);
    for (size_t i = 0; i < grooves.size(); ++i)
        EXPECT_EQ (grooves[i].genre, genres[i / 3]) << grooves[i].name;
}

TEST_F (FactoryGrooves, EveryHitIsValidSortedAndInsideItsLoop)
{
    for (const auto& g : grooves)
    {
        SCOPED_TRACE (g.name);
        // Loop length in seconds; e.g. Trap at 16 beats and 140 bpm lasts 16 × 60 / 140 ≈ 6.857 s.
        const double loopSeconds = g.loopBeats * 60.0 / g.bpm;
        // Starting at 0 also demands that the first hit's time is not negative.
        double previous = 0.0;
        for (const auto& h : g.hits)
        {
            // A non-finite time aborts the test before the comparisons below run on it.
            ASSERT_TRUE (std::isfinite (h.time));
            EXPECT_GE (h.time, previous);
            EXPECT_LT (h.time, loopSeconds);
            EXPECT_GE (h.velocity, 0.0f);
            EXPECT_LE (h.velocity, 1.0f);
            EXPECT_GE (h.inst, 0);
            EXPECT_LT (h.inst, numInstruments);
            previous = h.time;
        }
    }
}

TEST_F (FactoryGrooves, SimultaneousHitsKeepTheirListedOrder)
{
    // The closed hat chokes the open one, so which comes first at one instant is audible.
    const auto& basic = find ("Trap Basic");
    // Guarantees that index 1 exists before it is read.
    ASSERT_GE (basic.hits.size(), 2u);
    EXPECT_EQ (basic.hits[0].inst, Inst::Kick);
    EXPECT_EQ (basic.hits[1].inst, Inst::HatC);
    // Kick and closed hat share time zero, and the kick must stay listed first.
    EXPECT_EQ (basic.hits[1].time, 0.0);
    // At 16 steps per bar, steps 30 and 62 are step 14 of the second and the fourth bar.
    for (double step : { 30.0, 62.0 })
    {
        SCOPED_TRACE (step);
        const std::vector<std::pair<int, float>> expected { { Inst::HatC, 0.85f }, { Inst::HatO, 0.7f } };
        EXPECT_EQ (hitsAtStep (basic, step), expected);
    }

    const auto& variation = find ("Trap Variation");
    for (int bar = 0; bar < 4; ++bar)
    {
        SCOPED_TRACE (bar);
        const std::vector<std::pair<int, float>> atEight { { Inst::HatC, 0.65f }, { Inst::HatO, 0.6f } };
        // E.g. bar 2 checks step 40.
        EXPECT_EQ (hitsAtStep (variation, bar * 16 + 8), atEight);
        // Two closed hats at one instant with different velocities: duplicates are kept, not
        // merged, and stay in list order.
        const std::vector<std::pair<int, float>> atSix { { Inst::Kick, 0.75f }, { Inst::HatC, 0.65f },
                                                         { Inst::HatC, 0.5f } };
        EXPECT_EQ (hitsAtStep (variation, bar * 16 + 6), atSix);
    }
}

TEST_F (FactoryGrooves, RampsAndOffGridHitsLandWhereTheyShould)
{
    const auto& trapFill = find ("Trap Fill");
    std::vector<GrooveHit> ramp;
    for (const auto& h : trapFill.hits)
        if (h.inst == Inst::HatC && h.time >= stepToSeconds (8.0, 140.0))
            ramp.push_back (h);
    // The run counted here is every closed hat from step 8 on.
    ASSERT_EQ (ramp.size(), 9u);
    EXPECT_NEAR (ramp[1].velocity, 0.60625f, 1e-6f);
    // 1.14 s is step 10.64 at 140 bpm, 10.64 × 60 / (140 × 4), the same case as in the step table
    // below.
    EXPECT_NEAR (ramp.back().time, 1.14, 1e-9);
    EXPECT_FLOAT_EQ (ramp.back().velocity, 1.0f);

    // Half-time and odd-meter loops leave their tails silent.
    const auto& dubstep = find ("Dubstep Basic");
    // 3.2142857 s is step 30 at 140 bpm, less than half of the 6.857 s loop checked next.
    EXPECT_NEAR (dubstep.hits.back().time, 3.2142857, 1e-6);
    EXPECT_NEAR (dubstep.loopBeats * 60.0 / dubstep.bpm, 6.857, 1e-3);
    for (const char* name : { "Odd Meter Basic", "Glitch Variation" })
    {
        const auto& g = find (name);
        // Step 25 at 100 bpm is 25 × 60 / 400 = 3.75 s, well inside the 14-beat, 8.4 s loop.
        EXPECT_EQ (g.hits.back().time, stepToSeconds (25.0, 100.0)) << name;
    }

    // Chaos Fill: twelve hits every 85 ms cycling through five velocities, then a crash on the grid.
    const auto& chaos = find ("Chaos Fill");
    ASSERT_EQ (chaos.hits.size(), 13u);
    const int insts[] = { Inst::Rim, Inst::Bongo, Inst::Clave, Inst::Conga, Inst::Tek, Inst::Cowbell,
                          Inst::Rim, Inst::TomH,  Inst::Bongo, Inst::TomM,  Inst::Clave, Inst::Tek };
    const float levels[] = { 0.5f, 0.6125f, 0.725f, 0.8375f, 0.95f };
    // These times are fixed in seconds rather than steps, so they do not depend on the groove's
    // tempo.
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (chaos.hits[(size_t) i].time, i * 0.085, 1e-12);
        EXPECT_EQ (chaos.hits[(size_t) i].inst, insts[i]);
        // (i × 7) % 5 visits the levels 0, 2, 4, 1, 3 and then repeats; the levels are spaced
        // 0.1125 apart from 0.5 to 0.95.
        EXPECT_NEAR (chaos.hits[(size_t) i].velocity, levels[(i * 7) % 5], 1e-6f);
    }
    EXPECT_EQ (chaos.hits[12].inst, Inst::Crash);
    // Step 15 at 100 bpm is 2.25 s, after the last fast hit at 11 × 0.085 = 0.935 s.
    EXPECT_EQ (chaos.hits[12].time, stepToSeconds (15.0, 100.0));
    EXPECT_EQ (chaos.hits[12].velocity, 1.0f);
}

// A step is a quarter beat: seconds = step × 60 / (bpm × 4); e.g. 16 steps at 90 bpm give 960 /
// 360 = 8/3 s.
TEST (Groove, StepToSecondsIsOneSixteenthNoteAtTheTempo)
{
    // clang-format off
    const struct { double step, bpm, seconds; } cases[] = {
        {  0.0,   120.0, 0.0 },
        {  4.0,   120.0, 0.5 },
        {  1.0,    60.0, 0.25 },
        { 16.0,    90.0, 8.0 / 3.0 },
        { 10.64,  140.0, 1.14 },
        { 30.0,   140.0, 3.2142857142857144 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        EXPECT_NEAR (stepToSeconds (c.step, c.bpm), c.seconds, 1e-12);
    }

    // The arguments are name, genre, bpm and loop beats; `addStep` converts its step at this
    // groove's bpm.
    Groove g ("g", "User", 90.0, 16.0);
    g.addStep (6.0, Inst::Snare, 0.4f);
    ASSERT_EQ (g.hits.size(), 1u);
    EXPECT_EQ (g.hits[0].time, stepToSeconds (6.0, 90.0));
    EXPECT_EQ (g.hits[0].inst, Inst::Snare);
    EXPECT_EQ (g.hits[0].velocity, 0.4f);

    // A default Groove has 120 bpm and a 4-beat loop.
    const Groove empty;
    EXPECT_EQ (empty.bpm, 120.0);
    EXPECT_EQ (empty.loopBeats, 4.0);
    EXPECT_TRUE (empty.name.isEmpty() && empty.genre.isEmpty() && empty.hits.empty());
}

TEST (Groove, AddStepRunRampsVelocityFromFirstToLast)
{
    // clang-format off
    const struct { double first, increment; int count; float v0, v1; std::vector<float> expected; } cases[] = {
        { 8.0,  0.33, 5, 0.5f, 1.0f, { 0.5f, 0.625f, 0.75f, 0.875f, 1.0f } },
        { 0.0,  1.0,  3, 1.0f, 0.0f, { 1.0f, 0.5f, 0.0f } },
        { 2.0,  0.5,  2, 0.3f, 0.6f, { 0.3f, 0.6f } },
        { 4.0,  0.25, 1, 0.7f, 0.9f, { 0.7f } },        // no ramp to take: the first velocity, not 0 / 0
        { 4.0,  0.25, 0, 0.7f, 0.9f, {} },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        Groove g ("run", "User", 140.0, 4.0);
        g.addStepRun (c.first, c.increment, c.count, Inst::TomL, c.v0, c.v1);
        ASSERT_EQ (g.hits.size(), c.expected.size());
        for (size_t i = 0; i < g.hits.size(); ++i)
        {
            // Hit i sits at first + i × increment steps, e.g. 8 + 4 × 0.33 = 9.32 for the last hit
            // of the first case.
            EXPECT_EQ (g.hits[i].time, stepToSeconds (c.first + (double) i * c.increment, 140.0));
            EXPECT_EQ (g.hits[i].inst, Inst::TomL);
            EXPECT_NEAR (g.hits[i].velocity, c.expected[i], 1e-6f);
        }
    }
}

TEST (Groove, SortingByTimeKeepsTheOrderOfSimultaneousHits)
{
    // Enough hits at few instants that an unstable sort would reorder them.
    Groove g ("ties", "User", 120.0, 4.0);
    const int count = 300;
    for (int i = 0; i < count; ++i)
        g.hits.push_back ({ ((i * 7) % 5) * 0.25, Inst::HatC, (float) i / count });
    g.sortHitsByTime();

    ASSERT_EQ ((int) g.hits.size(), count);
    for (size_t i = 1; i < g.hits.size(); ++i)
    {
        const auto& a = g.hits[i - 1];
        const auto& b = g.hits[i];
        ASSERT_LE (a.time, b.time);
        if (a.time == b.time)
        {
            // Within a tie, strictly rising velocity proves that the sort kept insertion order.
            ASSERT_LT (a.velocity, b.velocity) << "at " << i;
        }
    }
}
