#include "analysis/OnsetDetection.h"

#include "tests/unit/SyntheticDrums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace synthetic_drums;

TEST (OnsetDetection, TooShortInputGivesAnEmptyAnalysis)
{
    std::vector<float> x (2048, 0.0f);
    const auto shortOne = detectOnsets (x.data(), 2047, {});
    EXPECT_TRUE (shortOne.onsets.empty());
    EXPECT_TRUE (shortOne.envelope.empty());
    EXPECT_EQ (shortOne.frameRate, 0.0);

    const auto silent = detectOnsets (x.data(), 2048, {});
    EXPECT_EQ (silent.envelope.size(), 9u);
    EXPECT_EQ (silent.frameRate, 172.265625);
    EXPECT_TRUE (silent.onsets.empty());
}

// Every hit of a click train and of a drum pattern is found once near where it starts; a hit
// on the very first sample is reported at 0 s and one 4 ms in at 4 ms (not held back to the
// 12 ms guard between onsets of one band).
TEST (OnsetDetection, FindsTrainsOfHitsAtTheirStartTimes)
{
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        double tolerance;
    };
    std::vector<Case> cases;
    for (double offset : { 0.0, 0.004 })
    {
        Case clicks { "clicks", {}, 0.002 };
        for (int i = 0; i < 8; ++i)
            clicks.events.push_back ({ offset + i * 0.25, Drum::Click });
        cases.push_back (clicks);

        // The zero-phase band filters ring a little ahead of an abrupt noise onset, so a
        // snare's attack can read up to about 3 ms early.
        Case pattern { "kick snare hat", {}, 0.003 };
        for (int bar = 0; bar < 2; ++bar)
            for (int eighth = 0; eighth < 8; ++eighth)
            {
                const double t = offset + bar * 2.0 + eighth * 0.25;
                const Drum d = eighth % 4 == 0 ? Drum::Kick : (eighth % 4 == 2 ? Drum::Snare : Drum::Hat);
                pattern.events.push_back ({ t, d });
            }
        cases.push_back (pattern);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " from " << c.events.front().time);
        const auto x = render (c.events, c.events.back().time + 0.5);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        ASSERT_EQ (a.onsets.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR (a.onsets[i].time, c.events[i].time, c.tolerance);
            EXPECT_GT (a.onsets[i].strength, 0.0f);
        }
        if (c.events.front().time == 0.0)
        {
            EXPECT_EQ (a.onsets.front().time, 0.0);
        }
    }
}

TEST (OnsetDetection, ConcurrentCallsMatchASingleCall)
{
    std::vector<Event> events;
    for (int i = 0; i < 16; ++i)
        events.push_back ({ i * 0.1875, i % 2 == 0 ? Drum::Kick : Drum::Snare });
    const auto x = render (events, 3.5);
    const auto reference = detectOnsets (x.data(), (int) x.size(), {});

    std::vector<int> same (6, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < same.size(); ++t)
        threads.emplace_back ([&, t] {
            const auto a = detectOnsets (x.data(), (int) x.size(), {});
            bool equal = a.envelope == reference.envelope && a.onsets.size() == reference.onsets.size();
            for (size_t i = 0; equal && i < a.onsets.size(); ++i)
                equal = a.onsets[i].time == reference.onsets[i].time && a.onsets[i].strength == reference.onsets[i].strength;
            same[t] = equal ? 1 : 0;
        });
    for (auto& th : threads)
        th.join();
    for (int s : same)
        EXPECT_EQ (s, 1);
}

TEST (OnsetPeaks, MinimumGapAndDecayingMask)
{
    const double fr = 172.265625;
    const float mask7 = 0.5f * (float) std::exp (-(7.0 / fr) / 0.06); // 0.254 of the first peak
    struct Case
    {
        int gap;
        float second;
        std::vector<OnsetPeak> expected;
    };
    // clang-format off
    const Case cases[] = {
        { 6, 0.8f,            { { 50, 1.0f } } },                       // too close, smaller: dropped
        { 6, 1.2f,            { { 56, 1.2f } } },                       // too close, larger: replaces
        { 7, mask7 + 0.002f,  { { 50, 1.0f }, { 57, mask7 + 0.002f } } }, // clears the mask
        { 7, mask7 - 0.002f,  { { 50, 1.0f } } },                       // masked
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gap " << c.gap << " value " << c.second);
        std::vector<float> d (200, 0.0f);
        d[50] = 1.0f;
        d[(size_t) (50 + c.gap)] = c.second;
        const auto peaks = pickOnsetPeaks (d, 0.1f, 7, fr);
        ASSERT_EQ (peaks.size(), c.expected.size());
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            EXPECT_EQ (peaks[i].frame, c.expected[i].frame);
            EXPECT_EQ (peaks[i].value, c.expected[i].value);
        }
    }

    // Equal neighbours do not disqualify each other; the floor does.
    std::vector<float> flat (40, 0.0f);
    flat[10] = flat[11] = 0.5f;
    EXPECT_EQ (pickOnsetPeaks (flat, 0.1f, 7, fr).size(), 1u);
    EXPECT_TRUE (pickOnsetPeaks (flat, 0.6f, 7, fr).empty());
}

TEST (OnsetReferenceLevel, MedianOfProminentPeaksElseMaximum)
{
    EXPECT_FLOAT_EQ (onsetReferenceLevel ({ 0, 4, 0, 2, 0, 3, 0, 0.5f, 0 }), 3.0f); // 0.5 is below a quarter of 4
    EXPECT_FLOAT_EQ (onsetReferenceLevel ({ 1, 2, 3 }), 3.0f);
    EXPECT_FLOAT_EQ (onsetReferenceLevel ({ 0, 0, 0 }), 1.0e-9f);
    EXPECT_FLOAT_EQ (onsetReferenceLevel ({}), 1.0e-9f);
}

TEST (RefineAttackStart, WalksBackToTheAttackButNotPastTheGuard)
{
    const double fr = 2756.25;
    std::vector<float> env (400, 0.0f);
    for (int i = 0; i <= 200; ++i)
        env[(size_t) i] = (float) i; // peak 200 found from frame 190 (search up to +22)

    EXPECT_DOUBLE_EQ (refineAttackStart (env, 190 / fr, 0.0), 36 / fr);      // first frame not above 0.18 x 200
    EXPECT_DOUBLE_EQ (refineAttackStart (env, 190 / fr, 100 / fr), 100 / fr); // held at the guard
    std::vector<float> silent (400, 0.0f);
    EXPECT_DOUBLE_EQ (refineAttackStart (silent, 0.05, 0.0), 0.05);

    // A stroke at frame 400 over the slow tail of a sound from frame 100 that never falls to
    // 18 % of the stroke's peak: the attack is where the stroke leaves the valley, not the
    // guard 12 ms after the earlier sound.
    std::vector<float> tail (700, 0.0f);
    for (int i = 100; i < 700; ++i)
        tail[(size_t) i] = (float) (100.0 * std::exp (-(i - 100) / 600.0));
    for (int i = 400; i < 700; ++i)
        tail[(size_t) i] += (float) (120.0 * std::min (1.0, (i - 399) / 3.0) * std::exp (-(i - 403) / 60.0));
    EXPECT_DOUBLE_EQ (refineAttackStart (tail, 402 / fr, 133 / fr), 399 / fr);
    EXPECT_DOUBLE_EQ (refineAttackStart ({}, 0.05, 0.0), 0.05);
}

namespace
{
int onsetsNear (const OnsetAnalysis& a, double t, double tolerance = 0.02)
{
    return (int) std::count_if (a.onsets.begin(), a.onsets.end(),
                                [&] (const Onset& o) { return std::abs (o.time - t) <= tolerance; });
}

bool swellsInABand (const Onset& o)
{
    return o.bandSwell[0] || o.bandSwell[1] || o.bandSwell[2];
}

void addNoise (std::vector<float>& x, float amplitude, std::uint64_t seed)
{
    XorshiftRng rng { seed };
    for (float& v : x)
        v += amplitude * (2.0f * rng.nextFloat() - 1.0f);
}
} // namespace

// Kicks and snares peaking near 0 dBFS with closed hats 30 to 40 dB under them between the
// beats (late enough after a snare that its noise has fallen below them), over a noise floor
// at -75 dBFS: the soft hats are found, and nothing else is. At -60 dB a hat's loudest 5 ms
// stand more than 12 dB out of the noise, its first 20 ms less: it still counts.
TEST (OnsetDetection, FindsSoftHatsUnderLoudHitsWithoutFalseOnsets)
{
    for (float hatDb : { -30.0f, -36.0f, -40.0f, -60.0f })
    {
        SCOPED_TRACE (hatDb);
        std::vector<float> x ((size_t) (4.0 * rate), 0.0f);
        XorshiftRng rng { 99 };
        std::vector<double> hats;
        for (int beat = 0; beat < 8; ++beat)
        {
            addHit (x, beat % 2 == 0 ? Drum::Kick : Drum::Snare, (int) (beat * 0.5 * rate), 1.0f, rng);
            {
                const double t = beat * 0.5 + (beat % 2 == 0 ? 0.25 : 0.375);
                addHit (x, Drum::Hat, (int) (t * rate), std::pow (10.0f, hatDb / 20.0f) / 0.4f, rng);
                hats.push_back (t);
            }
        }
        addNoise (x, std::pow (10.0f, -75.0f / 20.0f), 7);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        int found = 0;
        for (double t : hats)
            found += onsetsNear (a, t) > 0 ? 1 : 0;
        EXPECT_GE (found, 7) << found << " of " << hats.size();
        EXPECT_LE ((int) a.onsets.size(), 8 + (int) hats.size());
    }
}

// A crash-like noise decaying over two seconds with a slow shimmer, over a noise floor, and a
// kick whose body swells again 120 ms after its attack: each is one onset. The re-trigger mask
// must not take real strokes with them: a second kick at the swell's point is kept, as are
// hats 70 ms apart and a roll 42 ms apart (each stroke rises over the one before, so it is not
// folded into it as a trailing part).
TEST (OnsetDetection, MasksTheSameSoundsLaterBumpButKeepsRealStrokes)
{
    const auto kickWithSwell = [] (bool secondStroke) {
        std::vector<float> x ((size_t) (2.0 * rate), 0.0f);
        XorshiftRng rng { 5 };
        addHit (x, Drum::Kick, (int) (0.5 * rate), 1.0f, rng);
        const int swell = (int) (0.62 * rate);
        if (secondStroke)
            addHit (x, Drum::Kick, swell, 1.0f, rng);
        else
            for (int i = 0; i < (int) (0.15 * rate); ++i) // the body rises by 3 dB and falls again
            {
                const double t = i / rate;
                x[(size_t) (swell + i)] += (float) (0.4 * std::sin (2.0 * M_PI * 50.0 * (t + 0.12)) * std::sin (M_PI * t / 0.15)
                                                    * std::exp (-(t + 0.12) / 0.12));
            }
        addNoise (x, 1.0e-4f, 3);
        return detectOnsets (x.data(), (int) x.size(), {});
    };
    EXPECT_EQ (onsetsNear (kickWithSwell (false), 0.62, 0.05), 0);
    EXPECT_EQ (onsetsNear (kickWithSwell (true), 0.62, 0.02), 1);

    // bright noise (a first difference of white noise) with a 6 Hz shimmer, struck with a kick
    // as crashes are
    std::vector<float> crash ((size_t) (3.0 * rate), 0.0f);
    XorshiftRng rng { 11 };
    addHit (crash, Drum::Kick, (int) (0.5 * rate), 0.8f, rng);
    float previous = 0.0f;
    for (size_t i = (size_t) (0.5 * rate); i < crash.size(); ++i)
    {
        const double t = (double) i / rate - 0.5;
        const double shimmer = 1.0 + 0.3 * std::sin (2.0 * M_PI * 6.0 * t);
        const float white = 2.0f * rng.nextFloat() - 1.0f;
        crash[i] += (float) (0.5 * (white - previous) * std::exp (-t / 0.7) * shimmer);
        previous = white;
    }
    addNoise (crash, 3.0e-4f, 4);
    const auto c = detectOnsets (crash.data(), (int) crash.size(), {});
    EXPECT_EQ (c.onsets.size(), 1u);

    for (double spacing : { 0.07, 0.042 }) // sixteenths at 214 BPM, a roll of thirty-seconds
    {
        SCOPED_TRACE (spacing);
        std::vector<Event> hats;
        for (int i = 0; i < 20; ++i)
            hats.push_back ({ 0.2 + spacing * i, Drum::Hat });
        const auto h = detectOnsets (render (hats, 2.0).data(), (int) (2.0 * rate), {});
        EXPECT_EQ (h.onsets.size(), hats.size());
    }
}

// A loud hat ringing on (300 ms decay) and a closed hat 94 ms after it, whose first 20 ms are
// less than 4 dB louder than the 40 ms of tail before them: it still rises sharply out of the
// tail, so each closed hat is found at its start, and nothing else.
TEST (OnsetDetection, KeepsStrokesRisingOutOfARingingTail)
{
    std::vector<float> x ((size_t) (3.5 * rate), 0.0f);
    XorshiftRng rng { 21 };
    std::vector<double> closed;
    for (int i = 0; i < 6; ++i)
    {
        const double t = 0.2 + 0.5 * i;
        const int loud = (int) (t * rate);
        for (int k = 0; k < (int) (0.4 * rate); ++k)
            x[(size_t) (loud + k)] += (float) (0.8 * (2.0 * rng.nextFloat() - 1.0) * std::exp (-k / rate / 0.3));
        addHit (x, Drum::Hat, (int) ((t + 0.094) * rate), 3.0f, rng);
        closed.push_back (t + 0.094);
    }
    addNoise (x, 1.0e-4f, 8);
    const auto a = detectOnsets (x.data(), (int) x.size(), {});
    for (double t : closed)
        EXPECT_EQ (onsetsNear (a, t, 0.005), 1) << t;
    EXPECT_EQ (a.onsets.size(), 12u);
    // a stroke, not the swell of the ringing sound: that one's attack lies 94 ms back
    EXPECT_TRUE (std::none_of (a.onsets.begin(), a.onsets.end(), swellsInABand));
}

// Soft hats 50 ms into a 5 kHz ring (a cowbell struck after each kick) that is about as loud
// as they are, under the detection floor that loud snares set: each hat lifts the high band's
// level by less than 6 dB, but its flux stands far above the ring's, so every hat is found;
// kicks, snares and bells are found once each, and the ring's decay gives nothing.
TEST (OnsetDetection, FindsSoftHatsOverARingingBell)
{
    std::vector<float> x ((size_t) (4.0 * rate), 0.0f);
    XorshiftRng rng { 17 };
    std::vector<double> hats;
    for (int bar = 0; bar < 4; ++bar)
    {
        const double t0 = bar * 1.0;
        addHit (x, Drum::Kick, (int) (t0 * rate), 1.0f, rng);
        addHit (x, Drum::Snare, (int) ((t0 + 0.5) * rate), 1.0f, rng);
        const int bell = (int) ((t0 + 0.2) * rate);
        for (int i = 0; i < (int) (0.25 * rate); ++i)
            x[(size_t) (bell + i)] += (float) (0.03 * std::sin (2.0 * M_PI * 5000.0 * i / rate) * std::exp (-i / rate / 0.1));
        addHit (x, Drum::Hat, (int) ((t0 + 0.25) * rate), 0.07f, rng);
        hats.push_back (t0 + 0.25);
    }
    addNoise (x, std::pow (10.0f, -75.0f / 20.0f), 9);
    const auto a = detectOnsets (x.data(), (int) x.size(), {});
    int found = 0;
    for (double t : hats)
        found += onsetsNear (a, t) > 0 ? 1 : 0;
    EXPECT_EQ (found, (int) hats.size());
    EXPECT_EQ (a.onsets.size(), 16u);
}

// A stem of one drum: bright shakes every 420 ms, each falling within 20 ms into a rustle 25 dB
// under it whose grains swell and fade by 3 dB and which lasts until the next, over a low
// rumble 40 dB under the shakes.
// Alone in its file, the rumble's flicker and the rustle's grains stand out of their own
// bands as clearly as strokes do in a busy loop; told that the audio is one drum, the
// detection finds the shakes and nothing else.
TEST (OnsetDetection, StemOfOneDrumGivesItsStrokesOnly)
{
    std::vector<float> x ((size_t) (3.6 * rate), 0.0f);
    XorshiftRng rng { 31 };
    std::vector<double> shakes;
    for (int k = 0; k < 9; ++k)
        shakes.push_back (0.1 + 0.42 * k);
    float previous = 0.0f, grain = 1.0f, target = 1.0f, rumble = 0.0f;
    size_t next = 0;
    double lastShake = -1.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        if (next < shakes.size() && t >= shakes[next])
            lastShake = shakes[next++];
        if (i % 660 == 0) // a new grain every 15 ms
            target = 0.7f + 0.7f * rng.nextFloat();
        grain += 0.002f * (target - grain);
        const float white = 2.0f * rng.nextFloat() - 1.0f;
        const double level = lastShake < 0.0 ? 0.0 : 0.7 * std::exp (-(t - lastShake) / 0.006) + 0.04 * grain;
        x[i] = (float) (level * (white - previous));
        previous = white;
        rumble += 0.015f * ((2.0f * rng.nextFloat() - 1.0f) - rumble);
        x[i] += 0.08f * rumble;
    }
    OnsetParams oneDrum;
    oneDrum.oneDrum = true;
    const auto stem = detectOnsets (x.data(), (int) x.size(), oneDrum);
    // The file's first frame rises out of the silence before it, whatever it holds: what
    // counts is what follows.
    const auto after = [] (const OnsetAnalysis& a) {
        return (int) std::count_if (a.onsets.begin(), a.onsets.end(), [] (const Onset& o) { return o.time > 0.05; });
    };
    for (double t : shakes)
        EXPECT_EQ (onsetsNear (stem, t), 1) << t;
    EXPECT_EQ (after (stem), (int) shakes.size());
    EXPECT_GT (after (detectOnsets (x.data(), (int) x.size(), {})), (int) shakes.size()); // what a loop would give
}

namespace
{
// A snare tuned higher than addHit's: a body at 250 Hz and bright wire noise (a first
// difference of white noise), nothing in the kicks' band.
void addSoftSnare (std::vector<float>& x, int start, float gain, XorshiftRng& rng)
{
    float previous = 0.0f;
    for (int i = 0; i < (int) (0.12 * rate) && start + i < (int) x.size(); ++i)
    {
        const double t = i / rate;
        const float white = 2.0f * rng.nextFloat() - 1.0f;
        x[(size_t) (start + i)] += (float) (gain * (0.3 * std::sin (2.0 * M_PI * 250.0 * t) * std::exp (-t / 0.05)
                                                    + 0.4 * (white - previous) * std::exp (-t / 0.07)));
        previous = white;
    }
}

// A held bass note, which keeps a soft stroke's body out of the low band's flux; it fades in
// and out over 50 ms.
void addHeldBass (std::vector<float>& x)
{
    const double fade = 0.05 * rate;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double edge = std::min (1.0, std::min ((double) i, (double) (x.size() - 1 - i)) / fade);
        x[i] += (float) (edge * (0.05 * std::sin (2.0 * M_PI * 82.5 * t) + 0.03 * std::sin (2.0 * M_PI * 123.75 * t)));
    }
}
} // namespace

// Ghost strokes: soft snares (a 250 Hz body and bright wire noise, 14 dB under the backbeat
// and further under it in the mid band, where the backbeat's white noise is loud) a sixteenth
// after the off-beat strokes of a bright ride washing on (300 ms decay) that hides their
// noise, over a held bass note that keeps them out of the low band. No band's floor or
// high-band rule finds them; each is found by the rise of its body together with its noise.
// The same loop without them (the ride's and snares' tails alone) gives one onset per beat
// and off-beat, nothing more.
TEST (OnsetDetection, FindsGhostSnaresUnderARideWithoutFalseOnsetsInTheTails)
{
    const auto loop = [] (bool ghosts) {
        std::vector<float> x ((size_t) (4.0 * rate), 0.0f);
        XorshiftRng rng { 31 };
        float previous = 0.0f;
        for (int eighth = 0; eighth < 16; ++eighth)
        {
            const int start = (int) (eighth * 0.25 * rate);
            for (int i = 0; i < (int) (0.25 * rate); ++i)
            {
                const float white = 2.0f * rng.nextFloat() - 1.0f;
                x[(size_t) (start + i)] += (float) (0.15 * (white - previous) * std::exp (-i / rate / 0.3));
                previous = white;
            }
        }
        for (int beat = 0; beat < 8; ++beat)
        {
            addHit (x, beat % 2 == 0 ? Drum::Kick : Drum::Snare, (int) (beat * 0.5 * rate), 1.0f, rng);
            if (ghosts)
                addSoftSnare (x, (int) ((beat * 0.5 + 0.375) * rate), std::pow (10.0f, -14.0f / 20.0f), rng);
        }
        addHeldBass (x);
        addNoise (x, 1.0e-4f, 12);
        return detectOnsets (x.data(), (int) x.size(), {});
    };
    const auto withGhosts = loop (true);
    int found = 0;
    for (int beat = 0; beat < 8; ++beat)
        found += onsetsNear (withGhosts, beat * 0.5 + 0.375) > 0 ? 1 : 0;
    EXPECT_EQ (found, 8);
    EXPECT_EQ (withGhosts.onsets.size(), 24u);
    EXPECT_EQ (loop (false).onsets.size(), 16u);
}

// A soft snare struck 20 ms before a louder shaker shares one onset with it, between loud
// backbeat snares: the onset starts at the soft snare's attack, where its body and wires rise
// before the shaker begins, not at the shaker's stronger high-band attack. A thump with no
// wires (a 250 Hz tone) 15 ms before a hat leaves the onset at the hat's own start.
TEST (OnsetDetection, AnOnsetStartsAtASnareStruckJustBeforeAShaker)
{
    for (bool snare : { true, false })
    {
        SCOPED_TRACE (snare ? "a snare, then a shaker" : "a thump, then a hat");
        std::vector<float> x ((size_t) (2.5 * rate), 0.0f);
        XorshiftRng rng { 45 };
        std::vector<double> starts;
        for (int i = 0; i < 4; ++i)
        {
            const double t = 0.3 + 0.5 * i;
            const int first = (int) (t * rate);
            const double lead = snare ? 0.02 : 0.015;
            if (snare)
                addSoftSnare (x, first, 0.3f, rng);
            else
                for (int k = 0; k < (int) (0.06 * rate); ++k) // a 3 ms rise: no click of its own
                    x[(size_t) (first + k)] += (float) (0.1 * std::min (1.0, k / (0.003 * rate)) * std::sin (2.0 * M_PI * 250.0 * k / rate)
                                                        * std::exp (-k / rate / 0.02));
            float previous = 0.0f;
            const int second = (int) ((t + lead) * rate);
            for (int k = 0; k < (int) (0.08 * rate); ++k)
            {
                const float white = 2.0f * rng.nextFloat() - 1.0f;
                x[(size_t) (second + k)] += (float) (0.8 * (white - previous) * std::exp (-k / rate / 0.03));
                previous = white;
            }
            starts.push_back (snare ? t : t + lead);
            addHit (x, Drum::Snare, (int) ((t + 0.25) * rate), 1.0f, rng);
            starts.push_back (t + 0.25);
        }
        addNoise (x, 1.0e-3f, 13);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        ASSERT_EQ (a.onsets.size(), starts.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR (a.onsets[i].time, starts[i], 0.004);
    }
}

// A stem that starts inside a ringing sound (a crash's tail wrapped round from the loop's end)
// has no stroke at its start; a kick, a hat or a crash struck on the first sample has one, in a
// stem or a loop.
TEST (OnsetDetection, ASoundRingingFromTheStartIsNoStroke)
{
    const auto firstOnsetAtStart = [] (double (*env) (double), double toneHz, bool noise, bool oneDrum) {
        std::vector<float> x ((size_t) (1.5 * rate), 0.0f);
        XorshiftRng rng { 3 };
        float previous = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / rate;
            const float white = 2.0f * rng.nextFloat() - 1.0f;
            const double source = noise ? (double) (white - previous) : std::sin (2.0 * M_PI * toneHz * t);
            previous = white;
            x[i] = (float) (0.5 * source * env (t));
        }
        OnsetParams params;
        params.oneDrum = oneDrum;
        const auto a = detectOnsets (x.data(), (int) x.size(), params);
        return ! a.onsets.empty() && a.onsets.front().time < 0.02;
    };
    struct Case
    {
        const char* what;
        double (*env) (double);
        double toneHz;
        bool noise;
        bool stroke;
    };
    const Case cases[] = {
        { "a crash's tail", [] (double t) { return std::exp (-(t + 0.1) / 1.5); }, 0.0, true, false },
        { "a crash struck on the first sample", [] (double t) { return (1.0 - std::exp (-t / 0.04)) * std::exp (-t / 1.5); }, 0.0, true, true },
        { "a hat struck on the first sample", [] (double t) { return std::exp (-t / 0.04); }, 0.0, true, true },
        { "a kick struck on the first sample", [] (double t) { return std::exp (-t / 0.15); }, 55.0, false, true },
    };
    for (const auto& c : cases)
        for (bool oneDrum : { true, false })
        {
            if (! c.stroke && ! oneDrum)
                continue;
            SCOPED_TRACE (std::string (c.what) + (oneDrum ? " (stem)" : " (loop)"));
            EXPECT_EQ (firstOnsetAtStart (c.env, c.toneHz, c.noise, oneDrum), c.stroke);
        }
}

// A stroke in the audio's last 20 ms leaves nothing to measure: it is the next bar's downbeat
// cut off as it starts, or the ringing a resampler leaves where the file stops. One 30 ms before
// the end still counts.
TEST (OnsetDetection, NoStrokeStartsInTheLastTwentyMilliseconds)
{
    for (const auto& [beforeEndSec, expected] : { std::pair { 0.005, 2u }, { 0.015, 2u }, { 0.03, 3u } })
    {
        SCOPED_TRACE (beforeEndSec);
        const double length = 1.0;
        auto x = render ({ { 0.0, Drum::Click }, { 0.5, Drum::Click } }, length);
        const auto last = render ({ { 0.0, Drum::Click } }, beforeEndSec);
        std::copy (last.begin(), last.end(), x.end() - (std::ptrdiff_t) last.size());
        EXPECT_EQ (detectOnsets (x.data(), (int) x.size(), {}).onsets.size(), expected);
    }
}

// Shakes of twelve bright grains 6 ms apart (jittered), swelling by 4 dB to the last grain,
// which rings on for 30 ms where the others fall away within 7 ms, as a shaker's motion comes
// to rest, over kicks on the beat: each shake is found at its start, and an onset at its last
// grain is marked as the swell of one sound (ShakerGrains.h takes it away). Hats 60 ms apart
// are strokes: a closed hat has died away long before the next.
TEST (OnsetDetection, AShakersLastGrainIsMarkedAsTheSwellOfOneSound)
{
    std::vector<float> x ((size_t) (3.0 * rate), 0.0f);
    XorshiftRng rng { 41 };
    std::vector<double> shakes;
    for (int k = 0; k < 10; ++k)
        shakes.push_back (0.15 + 0.27 * k);
    for (double t : shakes)
    {
        float previous = 0.0f;
        for (int g = 0; g < 12; ++g)
        {
            const int start = (int) ((t + 0.006 * g + (g == 0 ? 0.0 : 0.0015 * (rng.nextFloat() - 0.5f))) * rate);
            const double gain = 0.3 * (0.76 + 0.48 * g / 11.0) * (1.0 - 0.25 * rng.nextFloat());
            const double decay = g == 11 ? 0.03 : 0.007;
            for (int i = 0; i < (int) (0.2 * rate) && start + i < (int) x.size(); ++i)
            {
                const float white = 2.0f * rng.nextFloat() - 1.0f;
                x[(size_t) (start + i)] += (float) (gain * (white - previous) * std::exp (-i / rate / decay));
                previous = white;
            }
        }
    }
    for (size_t k = 0; k < shakes.size(); k += 2)
        addHit (x, Drum::Kick, (int) (shakes[k] * rate), 1.0f, rng);
    addNoise (x, 1.0e-4f, 12);
    const auto a = detectOnsets (x.data(), (int) x.size(), {});
    for (double t : shakes)
        EXPECT_EQ (onsetsNear (a, t, 0.01), 1) << t;
    int swells = 0;
    for (const Onset& o : a.onsets)
    {
        const bool atAShake = std::any_of (shakes.begin(), shakes.end(), [&] (double t) { return std::abs (o.time - t) <= 0.01; });
        EXPECT_NE (atAShake, swellsInABand (o)) << o.time;
        swells += swellsInABand (o);
    }
    EXPECT_GT (swells, 0);

    std::vector<Event> hats;
    for (int i = 0; i < 20; ++i)
        hats.push_back ({ 0.2 + 0.06 * i, Drum::Hat });
    const auto h = detectOnsets (render (hats, 2.0).data(), (int) (2.0 * rate), {});
    EXPECT_EQ (h.onsets.size(), hats.size());
    EXPECT_TRUE (std::none_of (h.onsets.begin(), h.onsets.end(), swellsInABand));
}
