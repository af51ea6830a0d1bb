/*
 * Builds the shipped groove library by hand. Each block constructs a Groove from name, genre,
 * tempo in bpm and loop length in beats, fills it through the local helpers, and moves it into the
 * result. The helpers turn a 1-based bar and a step within it into an absolute step.
 * Groove::addStep or addStepRun then converts that step to seconds at the groove's own tempo, so a
 * groove must exist before its hits are added. Hits go in instrument by instrument, so all 36
 * grooves are sorted by time at the end. Chaos Fill alone writes times in seconds straight into
 * the hit list.
 */
#include "core/FactoryGrooves.h"

#include <initializer_list>
#include <utility>

namespace
{
using Bars = std::initializer_list<int>;   // 1-based bar numbers, 16 steps a bar

// A step, possibly fractional, paired with its own velocity, for the overload of hits that gives
// each hit a level.
struct StepVelocity
{
    double step;
    float velocity;
};

// Step 0 of bar 1 is the loop start; bar 3, step 10 gives 2 × 16 + 10 = 42. The step is not
// limited to 0–15: larger values simply run past the bar line, which the 14-beat grooves rely on.
double barStep (int bar, double step) noexcept
{
    return (bar - 1) * 16.0 + step;
}

// Each listed step with its own velocity, in every bar given.
void hits (Groove& g, int inst, Bars bars, std::initializer_list<StepVelocity> steps)
{
    // Bars form the outer loop; the order hits are added in does not matter, because
    // createFactoryGrooves sorts each groove afterwards.
    for (int bar : bars)
        for (const auto& s : steps)
            g.addStep (barStep (bar, s.step), inst, s.velocity);
}

// Each listed step with one shared velocity, in every bar given.
void hits (Groove& g, int inst, Bars bars, std::initializer_list<double> steps, float velocity)
{
    // This overload differs from the one above by its trailing velocity argument. That argument is
    // what lets a call pass a bare list of steps such as { 0, 4, 8, 12 } instead of step–velocity
    // pairs.
    for (int bar : bars)
        for (double step : steps)
            g.addStep (barStep (bar, step), inst, velocity);
}

// One velocity ramp in every bar given.
void run (Groove& g, int inst, Bars bars, int count, double firstStep, double increment,
          float firstVelocity, float lastVelocity)
{
    // Each bar gets count hits starting at firstStep, spaced increment steps apart, with
    // velocities ramped linearly by addStepRun. For example, run (HatC, all4, 3, 6, 0.5, 0.5f,
    // 0.85f) puts steps 6, 6.5 and 7 at 0.5, 0.675 and 0.85 into each of four bars.
    for (int bar : bars)
        g.addStepRun (barStep (bar, firstStep), increment, count, inst, firstVelocity, lastVelocity);
}

// "Chaos Fill" sits off the step grid: twelve hits every 85 ms with velocities cycling
// through five levels.
void chaosHits (Groove& g)
{
    // clang-format off
    const int insts[] = { Inst::Rim, Inst::Bongo, Inst::Clave, Inst::Conga, Inst::Tek, Inst::Cowbell,
                          Inst::Rim, Inst::TomH,  Inst::Bongo, Inst::TomM,  Inst::Clave, Inst::Tek };
    // clang-format on
    for (int i = 0; i < 12; ++i)
        g.hits.push_back ({ i * 0.085, insts[i], (float) ((i * 7) % 5) * 0.1125f + 0.5f });
}
} // namespace

// The genre strings given to the Groove constructors in createFactoryGrooves are spelled exactly
// as these twelve names, with three grooves to each.
std::vector<juce::String> getGrooveGenres()
{
    return { "Trap", "Boom Bap", "House", "Techno", "Breaks / Jungle", "Dubstep",
             "UK Garage", "Arabic", "Latin", "Reggaeton", "Afrobeat", "Experimental" };
}

// Blocks run in the same genre order as getGrooveGenres, each genre as basic, then variation, then
// fill, and the result keeps that push order.
std::vector<Groove> createFactoryGrooves()
{
    using namespace Inst;
    // At four steps a beat a 16-beat loop is 64 steps, bars 1–4. all2 covers the 8-beat loops, or
    // only the first half of a Dubstep loop. one covers the 4-beat fills and the 14-beat grooves.
    const Bars all4 { 1, 2, 3, 4 };
    const Bars all2 { 1, 2 };
    const Bars one { 1 };
    std::vector<Groove> out;
    // Exactly the 36 blocks below are pushed, so the vector never reallocates while it is filled.
    out.reserve (36);

    // clang-format off
    {
        // At 140 bpm one step is 60 / 140 / 4 ≈ 0.107 s, so the four bars span about 6.86 s.
        Groove g ("Trap Basic", "Trap", 140.0, 16.0);
        hits (g, Kick, all4, { { 0, 1.0 }, { 10, 0.9 } });
        hits (g, Clap, all4, { { 4, 0.95 }, { 12, 0.9 } });
        // Sixteen pairs, one per step, give the closed hat a per-step accent pattern instead of
        // one shared level.
        hits (g, HatC, all4, { { 0, 0.85 }, { 1, 0.75 }, { 2, 0.95 }, { 3, 0.65 }, { 4, 0.85 }, { 5, 0.55 },
                               { 6, 0.75 }, { 7, 0.95 }, { 8, 0.85 }, { 9, 0.85 }, { 10, 0.55 }, { 11, 0.75 },
                               { 12, 0.85 }, { 13, 0.65 }, { 14, 0.85 }, { 15, 0.55 } });
        // Bars 2 and 4 only, which puts the open hat on absolute steps 16 + 14 = 30 and 48 + 14 =
        // 62.
        hits (g, HatO, { 2, 4 }, { 14 }, 0.7f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Trap Variation", "Trap", 140.0, 16.0);
        hits (g, Kick, all4, { { 0, 1.0 }, { 6, 0.75 }, { 10, 0.9 } });
        // The extra kick uses the same bar list as the open hat in Trap Basic, so it lands on
        // absolute steps 29 and 61.
        hits (g, Kick, { 2, 4 }, { 13 }, 0.7f);
        hits (g, Clap, all4, { { 4, 0.95 }, { 12, 0.9 } });
        hits (g, HatC, all4, { 0, 2, 4, 6, 8, 10, 12, 14 }, 0.65f);
        run  (g, HatC, all4, 3, 6, 0.5, 0.5f, 0.85f);
        // Four hats half a step apart from step 14 reach 15.5, rising 0.5, 0.65, 0.8, 0.95, so
        // each bar ends in a roll.
        run  (g, HatC, all4, 4, 14, 0.5, 0.5f, 0.95f);
        hits (g, HatO, all4, { 8 }, 0.6f);
        out.push_back (std::move (g));
    }
    {
        // A 4-beat loop is a single bar, so every call in a fill uses the one bar list.
        Groove g ("Trap Fill", "Trap", 140.0, 4.0);
        hits (g, Kick,  one, { 0 }, 1.0f);
        hits (g, Snare, one, { { 12, 0.85 }, { 13, 0.9 }, { 14, 1.0 } });
        hits (g, Clap,  one, { 4 }, 0.9f);
        hits (g, HatC,  one, { 0, 1, 2, 3, 4, 5, 6, 7 }, 0.5f);
        // Nine hats 0.33 step apart run from step 8 to 8 + 8 × 0.33 = 10.64, with velocity
        // climbing from 0.55 to 1.0.
        run  (g, HatC,  one, 9, 8, 0.33, 0.55f, 1.0f);
        hits (g, Crash, one, { 15 }, 0.9f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Boom Bap Basic", "Boom Bap", 90.0, 16.0);
        hits (g, Kick,  all4, { { 0, 1.0 }, { 10, 0.8 } });
        // Step 14.6 lies between grid positions; a fractional step becomes a time like any other,
        // here a quiet 0.3 ghost snare.
        hits (g, Snare, all4, { { 4, 0.95 }, { 12, 0.9 }, { 14.6, 0.3 } });
        // Every off-beat hat sits 0.28 step late; at 90 bpm a step is 60 / 90 / 4 ≈ 0.167 s, so
        // the delay is about 47 ms.
        hits (g, HatC,  all4, { { 0, 0.7 }, { 2.28, 0.5 }, { 4, 0.7 }, { 6.28, 0.5 }, { 8, 0.7 }, { 10.28, 0.5 },
                                { 12, 0.7 }, { 14.28, 0.5 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("Boom Bap Variation", "Boom Bap", 90.0, 16.0);
        hits (g, Kick,  all4, { { 0, 1.0 }, { 6, 0.7 }, { 10, 0.85 } });
        hits (g, Snare, all4, { { 4, 0.95 }, { 12, 0.9 } });
        // The rim at 7.5 falls half a step off the grid.
        hits (g, Rim,   all4, { 7.5 }, 0.4f);
        hits (g, HatC,  all4, { 0, 4, 8, 12 }, 0.55f);
        // Each ride lands a quarter step behind its off-beat: 0.25 × 0.167 s ≈ 42 ms.
        hits (g, Ride,  all4, { 2.25, 6.25, 10.25, 14.25 }, 0.45f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Boom Bap Fill", "Boom Bap", 90.0, 4.0);
        hits (g, Kick,  one, { 0 }, 1.0f);
        hits (g, Snare, one, { 4 }, 0.9f);
        // Read by step rather than by line: the toms fall from high (8, 9.5) to mid (10, 11.5) to
        // low (12, 13.5), and the final sort puts them in that order.
        hits (g, TomL,  one, { { 12, 0.9 }, { 13.5, 0.95 } });
        hits (g, TomM,  one, { { 10, 0.85 }, { 11.5, 0.75 } });
        hits (g, TomH,  one, { { 8, 0.8 }, { 9.5, 0.7 } });
        hits (g, HatC,  one, { 0, 2.28, 4, 6 }, 0.55f);
        hits (g, Crash, one, { 15 }, 0.85f);
        out.push_back (std::move (g));
    }
    {
        // At 124 bpm a step is 60 / 124 / 4 ≈ 0.121 s.
        Groove g ("House Basic", "House", 124.0, 16.0);
        hits (g, Kick,   all4, { 0, 4, 8, 12 }, 0.95f);
        hits (g, Clap,   all4, { 4, 12 }, 0.85f);
        hits (g, HatO,   all4, { 2, 6, 10, 14 }, 0.7f);
        // Shakers fill every odd step, with velocities cycling 0.5, 0.4, 0.6 and ending on 0.5,
        // 0.4.
        hits (g, Shaker, all4, { { 1, 0.5 }, { 3, 0.4 }, { 5, 0.6 }, { 7, 0.5 }, { 9, 0.4 }, { 11, 0.6 },
                                 { 13, 0.5 }, { 15, 0.4 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("House Variation", "House", 124.0, 16.0);
        hits (g, Kick, all4, { 0, 4, 8, 12 }, 0.95f);
        hits (g, Clap, all4, { 12 }, 0.9f);
        hits (g, Rim,  all4, { 6, 14 }, 0.6f);
        hits (g, HatC, all4, { { 0, 0.5 }, { 2, 0.75 }, { 4, 0.5 }, { 6, 0.75 }, { 8, 0.5 }, { 10, 0.75 },
                               { 12, 0.5 }, { 14, 0.75 } });
        hits (g, Ride, all4, { 3, 7, 11, 15 }, 0.55f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("House Fill", "House", 124.0, 4.0);
        hits (g, Kick,  one, { { 0, 0.95 }, { 4, 0.9 } });
        hits (g, Snare, one, { { 8, 0.7 }, { 10, 0.8 } });
        // Five snares half a step apart cover steps 11 to 13, with velocity rising 0.0625 at a
        // time from 0.75 to 1.0, after the snares at 8 and 10.
        run  (g, Snare, one, 5, 11, 0.5, 0.75f, 1.0f);
        hits (g, HatC,  one, { 0, 1, 2, 3, 4, 5, 6, 7 }, 0.5f);
        hits (g, Crash, one, { 15 }, 0.95f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Techno Basic", "Techno", 128.0, 16.0);
        hits (g, Kick, all4, { 0, 4, 8, 12 }, 1.0f);
        hits (g, Clap, all4, { 12 }, 0.85f);
        hits (g, HatC, all4, { { 0, 0.4 }, { 2, 0.8 }, { 4, 0.4 }, { 6, 0.8 }, { 8, 0.4 }, { 10, 0.8 },
                               { 12, 0.4 }, { 14, 0.8 } });
        hits (g, Ride, all4, { 2, 6, 10, 14 }, 0.5f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Techno Variation", "Techno", 128.0, 16.0);
        hits (g, Kick,    all4, { 0, 4, 8, 12 }, 1.0f);
        // The extra kick falls on the last step of bars 2 and 4 only, absolute steps 31 and 63.
        hits (g, Kick,    { 2, 4 }, { 15 }, 0.6f);
        hits (g, Rim,     all4, { { 6, 0.55 }, { 14, 0.6 } });
        hits (g, HatC,    all4, { 0, 2, 4, 6, 8, 10, 12, 14 }, 0.7f);
        hits (g, Cowbell, all4, { 8 }, 0.5f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Techno Fill", "Techno", 128.0, 4.0);
        hits (g, Kick,  one, { 0, 4, 8, 12 }, 1.0f);
        // Eight claps a quarter step apart fill steps 12 to 13.75, each one a seventh of the way
        // further from 0.5 to 1.0.
        run  (g, Clap,  one, 8, 12, 0.25, 0.5f, 1.0f);
        hits (g, HatC,  one, { 0, 2, 4, 6, 8, 10 }, 0.6f);
        hits (g, Crash, one, { 15 }, 0.95f);
        out.push_back (std::move (g));
    }
    {
        // 8 beats at four steps a beat is 32 steps, so all2 covers the whole loop.
        Groove g ("Breaks Basic", "Breaks / Jungle", 95.0, 8.0);
        hits (g, Kick,  all2, { { 0, 1.0 }, { 10, 0.85 } });
        // In bar 2 only, the extra kick lands on absolute step 16 + 3 = 19.
        hits (g, Kick,  { 2 }, { 3 }, 0.65f);
        hits (g, Snare, all2, { { 4, 0.95 }, { 7, 0.35 }, { 12, 0.95 } });
        hits (g, Ride,  all2, { { 0, 0.8 }, { 2, 0.55 }, { 4, 0.8 }, { 6, 0.55 }, { 8, 0.8 }, { 10, 0.55 },
                                { 12, 0.8 }, { 14, 0.55 } });
        // The crash sounds once, at the very start of the loop (bar 1, step 0).
        hits (g, Crash, { 1 }, { 0 }, 0.9f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Breaks Variation", "Breaks / Jungle", 95.0, 8.0);
        hits (g, Kick,  all2, { { 0, 1.0 }, { 3, 0.7 }, { 10, 0.85 } });
        hits (g, Snare, all2, { { 4, 0.95 }, { 7, 0.5 }, { 12, 0.9 }, { 14, 0.4 } });
        hits (g, Rim,   all2, { 15 }, 0.55f);
        hits (g, HatC,  all2, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.5f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Breaks Fill", "Breaks / Jungle", 95.0, 4.0);
        hits (g, Kick,  one, { 0 }, 1.0f);
        hits (g, Snare, one, { 4 }, 0.9f);
        hits (g, TomL,  one, { { 12, 0.95 }, { 13, 0.9 }, { 14, 1.0 } });
        hits (g, TomM,  one, { { 10, 0.85 }, { 11, 0.8 } });
        hits (g, TomH,  one, { { 8, 0.8 }, { 9, 0.75 } });
        hits (g, Ride,  one, { 0, 2, 4, 6 }, 0.6f);
        hits (g, Crash, one, { 15 }, 0.9f);
        out.push_back (std::move (g));
    }
    {
        // Two bars of pattern, then two silent bars: the half-time space is part of the groove.
        Groove g ("Dubstep Basic", "Dubstep", 140.0, 16.0);
        hits (g, Kick,  all2, { 0 }, 1.0f);
        hits (g, Snare, all2, { 8 }, 1.0f);
        hits (g, Rim,   all2, { { 6, 0.4 }, { 14, 0.45 } });
        hits (g, HatC,  all2, { 3, 11 }, 0.35f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Dubstep Variation", "Dubstep", 140.0, 16.0);
        hits (g, Kick,  all2, { { 0, 1.0 }, { 10, 0.6 } });
        hits (g, Snare, all2, { 8 }, 1.0f);
        hits (g, Clap,  all2, { 8 }, 0.7f);
        hits (g, Rim,   all2, { 5 }, 0.35f);
        // Three hats a third of a step apart fall on steps 13, 13.33 and 13.66, rising 0.3, 0.45,
        // 0.6.
        run  (g, HatC,  all2, 3, 13, 0.33, 0.3f, 0.6f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Dubstep Fill", "Dubstep", 140.0, 4.0);
        hits (g, Kick,  one, { 0 }, 1.0f);
        hits (g, Snare, one, { 8 }, 1.0f);
        hits (g, Rim,   one, { { 4, 0.5 }, { 5, 0.6 }, { 6, 0.7 }, { 7, 0.8 } });
        // Eight low toms from step 12 to 13.75 ramp from 0.6 to 1.0, leading into the crash at
        // 15.5.
        run  (g, TomL,  one, 8, 12, 0.25, 0.6f, 1.0f);
        hits (g, HatC,  one, { { 4.5, 0.55 }, { 5.5, 0.65 }, { 6.5, 0.75 }, { 7.5, 0.85 } });
        // The crash falls half a step after the last grid step; at 140 bpm step 15.5 is about 1.66
        // s into the 1.71 s loop.
        hits (g, Crash, one, { 15.5 }, 0.9f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("UK Garage Basic", "UK Garage", 130.0, 16.0);
        hits (g, Kick, all4, { { 0, 1.0 }, { 7, 0.75 }, { 10, 0.85 } });
        hits (g, Clap, all4, { { 4, 0.95 }, { 12, 0.9 } });
        // Off-beat hats sit 0.2 step late; at 130 bpm a step is about 0.115 s, so the delay is
        // about 23 ms.
        hits (g, HatC, all4, { 0, 2.2, 4, 6.2, 8, 10.2, 12, 14.2 }, 0.6f);
        hits (g, Tamb, all4, { 6, 14 }, 0.4f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("UK Garage Variation", "UK Garage", 130.0, 16.0);
        hits (g, Kick,   all4, { { 0, 1.0 }, { 6, 0.7 }, { 11, 0.8 } });
        // A quiet clap falls half a step before the backbeat clap at 12.
        hits (g, Clap,   all4, { { 4, 0.95 }, { 11.5, 0.35 }, { 12, 0.9 } });
        hits (g, Rim,    all4, { 9 }, 0.4f);
        hits (g, Shaker, all4, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.45f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("UK Garage Fill", "UK Garage", 130.0, 4.0);
        hits (g, Kick,   one, { 0 }, 1.0f);
        hits (g, Clap,   one, { 4 }, 0.9f);
        hits (g, Rim,    one, { { 12, 0.6 }, { 13, 0.65 }, { 14, 0.75 } });
        hits (g, Crash,  one, { 15 }, 0.85f);
        // Nine shakers 0.33 step apart fill steps 8 to 10.64, ramping from 0.5 to 1.0, before the
        // rims at 12–14.
        run  (g, Shaker, one, 9, 8, 0.33, 0.5f, 1.0f);
        out.push_back (std::move (g));
    }
    {
        // At 100 bpm a step is 60 / 100 / 4 = 0.15 s.
        Groove g ("Maqsum Basic", "Arabic", 100.0, 16.0);
        hits (g, Shaker, all4, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.35f);
        hits (g, Doum,   all4, { { 0, 1.0 }, { 8, 0.9 } });
        hits (g, Tek,    all4, { { 4, 0.8 }, { 6, 0.6 }, { 12, 0.85 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("Saidi Variation", "Arabic", 100.0, 16.0);
        hits (g, Tamb, all4, { 2, 10 }, 0.4f);
        hits (g, Doum, all4, { { 0, 1.0 }, { 6, 0.85 } });
        hits (g, Tek,  all4, { { 3, 0.5 }, { 8, 0.75 }, { 10, 0.6 }, { 14, 0.85 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("Darbuka Fill", "Arabic", 100.0, 4.0);
        hits (g, Doum, one, { { 0, 1.0 }, { 4, 0.7 }, { 14, 0.95 } });
        hits (g, Tek,  one, { 15 }, 0.9f);
        // Ten Tek strokes 0.4 step apart run from step 6 to 6 + 9 × 0.4 = 9.6, rising from 0.5 to
        // 1.0, before the Doum at 14 and the last Tek at 15.
        run  (g, Tek,  one, 10, 6, 0.4, 0.5f, 1.0f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Son Clave Basic", "Latin", 108.0, 16.0);
        hits (g, Cowbell, all4, { { 0, 0.95 }, { 4, 0.7 }, { 8, 0.7 }, { 12, 0.7 } });
        hits (g, Clave,   all4, { 0, 3, 6, 10, 12 }, 0.9f);
        hits (g, Conga,   all4, { 2, 5, 10, 13 }, 0.85f);
        hits (g, Bongo,   all4, { 1, 7, 9, 15 }, 0.8f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Rumba Variation", "Latin", 108.0, 16.0);
        hits (g, Tamb,    all4, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.4f);
        hits (g, Cowbell, all4, { 0, 8 }, 0.75f);
        hits (g, Clave,   all4, { 2, 6, 10, 13, 15 }, 0.9f);
        hits (g, Conga,   all4, { 1, 4, 7, 9, 12 }, 0.8f);
        hits (g, Bongo,   all4, { 3, 11, 14 }, 0.75f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Timbale Fill", "Latin", 108.0, 4.0);
        hits (g, Rim,     one, { { 6, 0.6 }, { 7, 0.7 } });
        // Four low toms a third of a step apart fall at 12, 12.33, 12.66 and 12.99, rising 0.7,
        // 0.8, 0.9, 1.0.
        run  (g, TomL,    one, 4, 12, 0.33, 0.7f, 1.0f);
        hits (g, TomM,    one, { { 10, 0.85 }, { 11, 0.8 } });
        hits (g, TomH,    one, { { 8, 0.75 }, { 9, 0.8 } });
        hits (g, Crash,   one, { 15 }, 0.85f);
        hits (g, Cowbell, one, { 0, 4, 8 }, 0.75f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Dembow Basic", "Reggaeton", 95.0, 16.0);
        hits (g, Kick,   all4, { { 0, 1.0 }, { 3, 0.75 }, { 6, 0.85 }, { 10, 0.7 } });
        hits (g, Clap,   all4, { { 4, 0.95 }, { 12, 0.9 } });
        hits (g, Rim,    all4, { 14 }, 0.5f);
        hits (g, Shaker, all4, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.4f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Dembow Variation", "Reggaeton", 95.0, 16.0);
        hits (g, Kick,    all4, { { 0, 1.0 }, { 3, 0.7 }, { 8, 0.8 }, { 11, 0.65 } });
        hits (g, Clap,    all4, { { 4, 0.95 }, { 12, 0.9 } });
        hits (g, Shaker,  all4, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.4f);
        hits (g, Cowbell, all4, { { 6, 0.5 }, { 14, 0.55 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("Reggaeton Fill", "Reggaeton", 95.0, 4.0);
        hits (g, Kick,  one, { { 0, 1.0 }, { 3, 0.7 } });
        // The roll is written out by hand rather than with run: claps at 8, 9.32 and 10.64
        // alternate with the rims below at 8.66, 9.98 and 11.3, every 0.66 step. Their velocities
        // interleave as 0.5, 0.56, 0.62, 0.68, 0.74, 0.8.
        hits (g, Clap,  one, { { 4, 0.9 }, { 8, 0.5 }, { 9.32, 0.62 }, { 10.64, 0.74 } });
        hits (g, Rim,   one, { { 8.66, 0.56 }, { 9.98, 0.68 }, { 11.3, 0.8 } });
        hits (g, Crash, one, { 15 }, 0.85f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Afrobeat Basic", "Afrobeat", 112.0, 16.0);
        hits (g, Kick,    all4, { { 0, 0.9 }, { 10, 0.65 } });
        // The shaker is accented at 0.5 on every fourth step and plays 0.3 in between.
        hits (g, Shaker,  all4, { { 0, 0.5 }, { 1, 0.3 }, { 2, 0.3 }, { 3, 0.3 }, { 4, 0.5 }, { 5, 0.3 },
                                  { 6, 0.3 }, { 7, 0.3 }, { 8, 0.5 }, { 9, 0.3 }, { 10, 0.3 }, { 11, 0.3 },
                                  { 12, 0.5 }, { 13, 0.3 }, { 14, 0.3 }, { 15, 0.3 } });
        hits (g, Cowbell, all4, { 0, 6, 12 }, 0.6f);
        hits (g, Conga,   all4, { 0, 3, 6, 8, 11, 14 }, 0.75f);
        hits (g, Bongo,   all4, { 2, 5, 9, 12 }, 0.7f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Afrobeat Variation", "Afrobeat", 112.0, 16.0);
        hits (g, Kick,    all4, { { 0, 0.9 }, { 7, 0.6 } });
        hits (g, Rim,     all4, { 5, 13 }, 0.45f);
        hits (g, Cowbell, all4, { 2, 9 }, 0.65f);
        hits (g, Conga,   all4, { 1, 4, 7, 10, 13 }, 0.8f);
        hits (g, Bongo,   all4, { 0, 3, 8, 11, 15 }, 0.7f);
        out.push_back (std::move (g));
    }
    {
        Groove g ("Afrobeat Fill", "Afrobeat", 112.0, 4.0);
        hits (g, Kick,    one, { 0 }, 0.9f);
        hits (g, Crash,   one, { 15 }, 0.85f);
        hits (g, Cowbell, one, { { 12, 0.8 }, { 13, 0.85 }, { 14, 0.9 } });
        // The two runs join without a gap: congas play steps 4 to 7.5 and bongos 8 to 11.5, both
        // half a step apart. The roll passes from one drum to the other, each ramping from 0.5 to
        // 1.0.
        run  (g, Conga,   one, 8, 4, 0.5, 0.5f, 1.0f);
        run  (g, Bongo,   one, 8, 8, 0.5, 0.5f, 1.0f);
        out.push_back (std::move (g));
    }
    {
        // Fourteen beats with every hit within the first 26 steps: the rest of the loop is space.
        Groove g ("Odd Meter Basic", "Experimental", 100.0, 14.0);
        // With a single bar and steps up to 25, barStep passes steps through unchanged; 14 beats
        // is 56 steps, which is 8.4 s at 100 bpm.
        hits (g, Kick,    one, { { 0, 0.75 }, { 10, 0.75 }, { 24, 0.8 } });
        hits (g, Rim,     one, { { 7, 0.85 }, { 21, 0.75 } });
        // The shaker plays every third step from 1 to 25.
        hits (g, Shaker,  one, { 1, 4, 7, 10, 13, 16, 19, 22, 25 }, 0.3f);
        hits (g, Cowbell, one, { 14 }, 0.8f);
        hits (g, Clave,   one, { { 3, 0.8 }, { 17, 0.85 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("Glitch Variation", "Experimental", 100.0, 14.0);
        hits (g, Kick,    one, { { 0, 0.6 }, { 15, 0.7 } });
        hits (g, Rim,     one, { { 9, 0.9 }, { 25, 0.6 } });
        hits (g, Cowbell, one, { 22 }, 0.9f);
        hits (g, Conga,   one, { 11 }, 0.6f);
        hits (g, Bongo,   one, { 5 }, 0.8f);
        hits (g, Tek,     one, { { 2, 0.7 }, { 18, 0.8 } });
        out.push_back (std::move (g));
    }
    {
        Groove g ("Chaos Fill", "Experimental", 100.0, 4.0);
        // Times are i × 0.085 s, from 0 to 0.935 s, whatever the tempo. Velocities are ((i × 7)
        // mod 5) × 0.1125 + 0.5, so i = 0..4 gives 0.5, 0.725, 0.95, 0.6125, 0.8375, and the cycle
        // repeats from i = 5.
        chaosHits (g);
        // At 100 bpm step 15 is 2.25 s, well after the last chaos hit at 0.935 s.
        hits (g, Crash, one, { 15 }, 1.0f);
        out.push_back (std::move (g));
    }
    // clang-format on

    for (auto& g : out)
        g.sortHitsByTime();

    // Every groove's hits have just been stable-sorted by time, so hits added at the same time
    // keep the order they were added in.
    return out;
}
