#include "training/SyntheticTrainingSet.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "analysis/RoomReverb.h"
#include "dsp/Decibels.h"
#include "analysis/BandFilter.h"
#include "engine/DrumSynthVoice.h"
#include "engine/Kit.h"
#include "engine/PatchVariation.h"
#include "training/RecordedHitTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int numTrainedInstruments = 19; // every instrument but "other"

// clang-format off
// Instruments that typically ring into the next hit of a loop.
constexpr int bleedInstruments[9] = { Inst::Kick, Inst::TomL, Inst::Doum, Inst::Conga, Inst::Crash,
                                      Inst::Ride, Inst::HatO, Inst::Snare, Inst::Clap };
// Cymbals struck with a kit's drums: the closed hat twice as often as the others.
constexpr int cymbalOverDrums[4] = { Inst::HatC, Inst::HatC, Inst::HatO, Inst::Ride };
// The drums a ride pattern is played over, the kick twice as often as the snare.
constexpr int kitUnderRide[3] = { Inst::Kick, Inst::Kick, Inst::Snare };
// clang-format on

bool isKitDrum (int inst)
{
    return inst == Inst::Kick || inst == Inst::Snare || inst == Inst::Rim || inst == Inst::TomL || inst == Inst::TomM
           || inst == Inst::TomH;
}

// The features read from 25 ms before a hit to its window's end (at most 11025 samples); the
// band filters run over that stretch with this much on either side for them to settle.
constexpr int filterMargin = 8820;
// Samples after a hit's start that its measurement reads; a recorded-like example's hits are
// rendered only this far (the factory examples keep their lengths).
constexpr int measuredAfterHit = 11025 + filterMargin;

// The two readings of one generator step: an index (high 32 bits) and a float in [0, 1)
// (high 24 bits), as XorshiftRng::nextInt and XorshiftRng::nextFloat read them.
std::uint32_t indexOf (std::uint64_t value) noexcept
{
    return (std::uint32_t) (value >> 32);
}

float unitOf (std::uint64_t value) noexcept
{
    return (float) (value >> 40) * 5.9604645e-8f;
}

// Everything random about one hit, drawn in order; rendering it needs no generator.
struct HitDraws
{
    int instrument = 0;
    std::uint32_t voiceSeed = 0;
    SynthPatch patch;
    float velocity = 0.0f;
    int length = 0;
};

struct AddedHit
{
    bool present = false;
    HitDraws hit;
    float levelDb = 0.0f; // peak relative to the main hit's peak
    int offset = 0;
};

// What a microphone, a room and a mixing desk do to a recorded drum, drawn once per example.
struct RecordingChain
{
    bool present = false;
    float transient = 0.0f;     // < 0 softens the first milliseconds (ramp time, ms), > 0 sharpens (gain)
    float compressDb = 0.0f;    // threshold below the peak; 0 = none
    float compressRatio = 1.0f;
    float lowPassHz = 0.0f;     // 0 = none
    float highPassHz = 0.0f;    // 0 = none
};

// Every draw of one example. The room and the noise floor draw per sample while they run, so
// the generator is kept as it stands before them, and the drawing steps it past them.
struct ExampleDraws
{
    int label = 0;
    int hitStart = 0;
    int windowLength = 11025;
    HitDraws main;
    AddedHit earlier, simultaneous, later;
    AddedHit beneath; // a drum of the kit a ride is played over, struck on an earlier beat
    bool tilt = false;
    float tiltAmount = 0.0f;
    bool room = false;
    float roomDb = 0.0f, roomDecay = 0.0f;
    XorshiftRng roomRng;
    bool noise = false;
    float noiseDb = 0.0f;
    XorshiftRng noiseRng;
    RecordingChain recording;
};

// The hit varies the factory patch of the instrument, or base where one is given.
HitDraws drawHit (int instrument, XorshiftRng& rng, float velocity, int length, const SynthPatch* base = nullptr)
{
    HitDraws h;
    h.instrument = instrument;
    h.voiceSeed = indexOf (rng.step());
    if (base != nullptr)
        varyPatchFrom (h.patch, *base, instrument, rng, 1.0f);
    else
        varyPatch (h.patch, instrument, rng, 1.0f);
    h.velocity = velocity;
    h.length = length;
    return h;
}

std::vector<float> renderHit (const HitDraws& h)
{
    return renderPatch (h.patch, sampleRate, h.length, h.velocity, 0.0f, 1.0f, h.voiceSeed);
}

bool sameGroup (int a, int b)
{
    return std::strcmp (getInstInfo (a).group, getInstInfo (b).group) == 0;
}

// The generator's state update is linear over the 64 state bits, so many steps at once are one
// bit-matrix product: column j is the image of bit j.
using BitMatrix = std::array<std::uint64_t, 64>;

std::uint64_t multiply (const BitMatrix& m, std::uint64_t v) noexcept
{
    std::uint64_t r = 0;
    for (int j = 0; j < 64; ++j)
        if ((v >> j) & 1u)
            r ^= m[(size_t) j];
    return r;
}

BitMatrix stepMatrixPower (int n)
{
    BitMatrix power, result;
    for (int j = 0; j < 64; ++j)
    {
        XorshiftRng unit { std::uint64_t { 1 } << j };
        unit.step();
        power[(size_t) j] = unit.state;
        result[(size_t) j] = std::uint64_t { 1 } << j;
    }
    for (; n > 0; n >>= 1)
    {
        BitMatrix next;
        if (n & 1)
        {
            for (int j = 0; j < 64; ++j)
                next[(size_t) j] = multiply (power, result[(size_t) j]);
            result = next;
        }
        for (int j = 0; j < 64; ++j)
            next[(size_t) j] = multiply (power, power[(size_t) j]);
        power = next;
    }
    return result;
}

// The noise floor takes two draws per sample of the buffer.
void skipNoiseFloor (XorshiftRng& rng)
{
    static const BitMatrix skip = stepMatrixPower (2 * SyntheticExample::length);
    rng.state = multiply (skip, rng.state);
}

// The main hit varies mainPatch where one is given (a kit's patch of the instrument), else the
// factory patch; the hits around it always vary factory patches.
ExampleDraws drawExample (int instrument, XorshiftRng& rng, bool augment, const SynthPatch* mainPatch = nullptr)
{
    ExampleDraws d;
    d.label = instrument;
    d.hitStart = 10584 + (int) (rng.nextFloat() * 0.008f * 44100.0f); // 240 ms and up to 8 ms of jitter
    const float velocity = std::pow (rng.nextFloat(), 0.7f) * 0.65f + 0.35f;
    d.main = drawHit (instrument, rng, velocity, 24255, mainPatch);
    if (! augment)
        return d;

    if (rng.nextFloat() < 0.45f)
    {
        const float choice = rng.nextFloat();
        const std::uint32_t index = indexOf (rng.step());
        const int other = choice < 0.65f ? bleedInstruments[index % 9] : (int) (index % numTrainedInstruments);
        const float v = rng.nextFloat() * 0.5f + 0.5f;
        d.earlier.hit = drawHit (other, rng, v, 26460);
        d.earlier.levelDb = rng.nextFloat() * 20.0f - 12.0f;
        d.earlier.offset = d.hitStart - (int) ((rng.nextFloat() * 0.19f + 0.03f) * 44100.0f);
        d.earlier.present = true;
    }

    if (rng.nextFloat() < 0.35f)
    {
        // Up to eight redraws look for an instrument of another group; the draw that ends the
        // search is the velocity.
        int candidate = instrument;
        std::uint64_t draw = 0;
        for (int n = 0;; ++n)
        {
            const bool redraw = n <= 7 && (candidate == instrument || sameGroup (candidate, instrument));
            draw = rng.step();
            if (! redraw)
                break;
            candidate = (int) (indexOf (draw) % numTrainedInstruments);
        }
        const float v = 0.4f + 0.6f * unitOf (draw);
        d.simultaneous.hit = drawHit (candidate, rng, v, 19845);
        d.simultaneous.levelDb = -(rng.nextFloat() * 14.0f + 6.0f);
        d.simultaneous.offset = d.hitStart + (int) ((rng.nextFloat() * 0.023f - 0.015f) * 44100.0f);
        d.simultaneous.present = true;
    }

    if (rng.nextFloat() < 0.4f)
    {
        const int t = (int) ((rng.nextFloat() * 0.195f + 0.045f) * 44100.0f);
        const int other = (int) (indexOf (rng.step()) % numTrainedInstruments);
        const float v = rng.nextFloat() * 0.6f + 0.4f;
        d.later.hit = drawHit (other, rng, v, 15434);
        d.later.levelDb = rng.nextFloat() * 13.0f - 10.0f;
        d.later.offset = d.hitStart + t;
        d.later.present = true;
        // The features see only the main hit's part before the later one.
        d.windowLength = std::max (882, t - 44);
    }

    if (rng.nextFloat() < 0.3f)
    {
        d.tilt = true;
        d.tiltAmount = rng.nextFloat() * 1.6f - 0.6f;
    }

    if (rng.nextFloat() < 0.3f)
    {
        d.room = true;
        d.roomDb = rng.nextFloat() * 9.0f - 16.0f;
        d.roomDecay = rng.nextFloat() * 0.37f + 0.08f;
        d.roomRng = rng;
        skipRoomReverb (rng, d.roomDecay, sampleRate);
    }

    if (rng.nextFloat() < 0.5f)
    {
        d.noise = true;
        d.noiseDb = -(rng.nextFloat() * 23.0f + 32.0f);
        d.noiseRng = rng;
        skipNoiseFloor (rng);
    }
    return d;
}

// Three values in [0, 1) (21 bits each) from one generator step. A reshaping that sets more
// values than it takes draws keeps its number of draws: the drum is mixed into other
// instruments' examples too, and their later draws stay where they were.
std::array<float, 3> threeUnits (XorshiftRng& rng) noexcept
{
    const std::uint64_t v = rng.step();
    constexpr float scale = 1.0f / 2097152.0f;
    return { (float) (v >> 43) * scale, (float) ((v >> 22) & 0x1FFFFF) * scale, (float) ((v >> 1) & 0x1FFFFF) * scale };
}

float between (float lo, float hi, float unit) noexcept
{
    return lo + (hi - lo) * unit;
}

float logBetween (float lo, float hi, float unit) noexcept
{
    return lo * std::pow (hi / lo, unit);
}

// Recorded drums measure differently from the factory sounds: kicks barely sweep and carry a
// 40-60 Hz body, toms ring longer, bongos and congas are short notes with a loud overtone,
// crashes and rides centre on 2-8 kHz with long tails, hats and cymbals carry a little stick
// thud, side sticks and cowbells are led by a bright, spiky click. These reshape a varied
// factory patch towards such a drum; the ranges follow how recorded kits measure, not any one
// recording: wide enough to hold short and long bongos, dry and ringing cowbells, shakes and
// rattles.
void shapeLikeRecording (SynthPatch& p, int inst, XorshiftRng& rng)
{
    namespace P = SynthParam;
    const auto u = [&rng] (float lo, float hi) { return rng.uniform (lo, hi); };
    const auto logU = [&rng] (float lo, float hi) { return lo * std::pow (hi / lo, rng.nextFloat()); };
    switch (inst)
    {
        case Inst::Kick:
            p[P::TonPitch] = logU (42.0f, 72.0f);
            p[P::TonEnvAmt] = u (0.05f, 0.6f);
            p[P::TonEnvTime] = logU (8.0f, 35.0f);
            p[P::TonDecay] = logU (110.0f, 420.0f);
            p[P::NzLevel] = u (0.2f, 0.7f);
            p[P::NzDecay] = logU (4.0f, 18.0f);
            p[P::NzColour] = logU (1500.0f, 6000.0f);
            p[P::RsMix] = u (0.0f, 0.3f);
            p[P::RsF1] = logU (60.0f, 130.0f);
            p[P::RsQ1] = u (3.0f, 9.0f);
            p[P::OutDrive] = u (0.0f, 0.3f);
            break;
        case Inst::Snare:
            p[P::TonPitch] = logU (150.0f, 270.0f);
            p[P::TonEnvAmt] = u (0.05f, 0.5f);
            p[P::TonDecay] = logU (50.0f, 180.0f);
            p[P::NzLevel] = u (0.6f, 1.0f);
            p[P::NzDecay] = logU (90.0f, 320.0f);
            p[P::NzColour] = logU (1500.0f, 6000.0f);
            p[P::NzQ] = u (0.4f, 0.9f);
            p[P::NzMode] = u (0.35f, 0.75f);
            break;
        case Inst::Clap:
            // hands ring for a moment only: a tail past 200 ms gave claps a crash's length
            p[P::BsColour] = logU (900.0f, 2800.0f);
            p[P::NzColour] = logU (900.0f, 2800.0f);
            p[P::BsTail] = logU (50.0f, 180.0f);
            break;
        case Inst::Rim:
        {
            // A side stick: the stick laid on the head knocks the rim, a noisy click spread over
            // 2-10 kHz that falls 20 dB within 20-50 ms, over a woody knock of the shell at
            // 600-1000 Hz. Recorded ones measure that broad and that spiky (a crest near 16 dB);
            // a click held in the top octave or a knock without noise sat among the teks and
            // claps, and a click ringing longer or centred lower took the claps' short bursts.
            p[P::TonLevel] = u (0.15f, 0.5f);
            p[P::TonPitch] = logU (600.0f, 1000.0f);
            p[P::TonDecay] = logU (8.0f, 30.0f);
            p[P::NzLevel] = u (0.7f, 1.0f);
            p[P::NzColour] = logU (2800.0f, 6500.0f);
            p[P::NzDecay] = logU (8.0f, 22.0f);
            p[P::NzMode] = u (0.4f, 0.65f);
            p[P::NzQ] = 0.5f;
            p[P::RsF1] = logU (700.0f, 1800.0f);
            p[P::RsMix] = u (0.1f, 0.4f);
            break;
        }
        case Inst::TomL: case Inst::TomM: case Inst::TomH:
        {
            const float lo = inst == Inst::TomL ? 65.0f : inst == Inst::TomM ? 105.0f : 150.0f;
            const float hi = inst == Inst::TomL ? 120.0f : inst == Inst::TomM ? 175.0f : 270.0f;
            p[P::TonPitch] = logU (lo, hi);
            p[P::TonEnvAmt] = u (0.1f, 0.6f);
            p[P::TonEnvTime] = logU (20.0f, 90.0f);
            p[P::TonDecay] = logU (230.0f, 750.0f);
            p[P::NzLevel] = u (0.15f, 0.5f);
            p[P::NzDecay] = logU (5.0f, 25.0f);
            p[P::NzColour] = logU (1500.0f, 4500.0f);
            p[P::RsF1] = p[P::TonPitch] * u (1.4f, 2.6f);
            p[P::RsMix] = u (0.05f, 0.3f);
            break;
        }
        case Inst::HatC: case Inst::HatO:
        {
            const bool open = inst == Inst::HatO;
            p[P::MtFreq] = logU (250.0f, 650.0f);
            // an open hat rings for a few hundred milliseconds (decay times of 120-700 ms), its
            // loosely held plates letting lower partials through: ringing for seconds it
            // measured as a crash
            p[P::MtHp] = open ? logU (2500.0f, 8000.0f) : logU (3500.0f, 9500.0f);
            p[P::MtDecay] = open ? logU (150.0f, 700.0f) : logU (25.0f, 95.0f);
            p[P::NzLevel] = u (0.4f, 0.95f);
            p[P::NzColour] = logU (5500.0f, 12000.0f);
            p[P::NzDecay] = open ? logU (120.0f, 600.0f) : logU (18.0f, 75.0f);
            p[P::NzMode] = u (0.7f, 1.0f);
            p[P::TonLevel] = u (0.02f, 0.12f); // stick thud
            p[P::TonPitch] = logU (150.0f, 450.0f);
            p[P::TonEnvAmt] = 0.0f;
            p[P::TonDecay] = logU (15.0f, 60.0f);
            // A hat closed by the foot: the two cymbals meet with a soft chick, a knock of the
            // closing plates in the low mids under a duller noise that swells over a few
            // milliseconds. Without it recorded pedal hats sat nearer the snares.
            if (! open && rng.nextFloat() < 0.35f)
            {
                p[P::TonLevel] = u (0.15f, 0.5f);
                p[P::TonPitch] = logU (200.0f, 600.0f);
                p[P::TonDecay] = logU (10.0f, 45.0f);
                p[P::NzAttack] = u (2.0f, 15.0f);
                p[P::NzColour] = logU (4000.0f, 9000.0f);
                p[P::NzMode] = u (0.45f, 0.85f);
            }
            break;
        }
        case Inst::Ride:
        {
            // a stick's bright wash that falls fast over bell partials in 3-8 kHz ringing on
            // beneath it, and a faint stick thud: a little darker than a hat and far longer, a
            // smooth decay rather than a beating one, and not much purer in tone than a hat
            // once the wash is in. Partials low in the mid band made every recorded-like ride
            // darker than rides measure, and those went to the closed hats. The stroke stands
            // some 10 dB above the ringing partials and falls onto them within 30 ms or so, as
            // recorded rides do; a louder, longer stick thud gave rides a low band that recorded
            // rides lack and the darker closed hats have.
            p[P::MtLevel] = u (0.35f, 0.75f);
            p[P::MtFreq] = logU (300.0f, 750.0f);
            p[P::MtHp] = logU (2500.0f, 6500.0f);
            p[P::MtLp] = logU (8000.0f, 15000.0f);
            p[P::MtDecay] = logU (500.0f, 2000.0f);
            const auto t = threeUnits (rng);
            p[P::MtDetune] = between (0.0f, 6.0f, t[0]);
            p[P::NzLevel] = u (0.6f, 1.0f);
            p[P::NzColour] = logU (5000.0f, 10000.0f);
            p[P::NzDecay] = logU (50.0f, 220.0f);
            p[P::NzMode] = u (0.6f, 0.95f);
            p[P::TonLevel] = u (0.0f, 0.015f);
            p[P::TonPitch] = logU (150.0f, 450.0f);
            p[P::TonEnvAmt] = 0.0f;
            p[P::TonDecay] = logU (15.0f, 60.0f);
            // One ride in five lets its lowest mode be heard: a partial at 250-450 Hz ringing on
            // under the wash for 150-600 ms. Recorded rides of that kind measure a clear pitch near
            // 315 Hz; with no such ride among the examples they were named closed hat, whose stick
            // thud carries a pitch in the same range but dies within 60 ms. A wash that also fell
            // sooner named more of them ride but left rides played over their own wash named closed
            // hat; a larger share did the same. One draw holds the detune, the choice and the
            // partial's level and length, so a ride keeps its number of draws.
            if (t[1] < 0.2f)
            {
                p[P::TonLevel] = between (0.015f, 0.05f, t[2]);
                p[P::TonPitch] = logBetween (250.0f, 450.0f, t[0]);
                p[P::TonDecay] = logBetween (150.0f, 600.0f, t[2]);
            }
            break;
        }
        case Inst::Crash:
            // a dark, broad wash that falls fast from the strike into a long tail, with quiet
            // partials under it: a brighter, shorter wash with louder tone or metal layers, or any
            // burst re-attack, gave it the outline of a clap's noise and recorded crashes were
            // named clap. The wash spreads over the first milliseconds, falls some 10 dB in the
            // first 30 ms (a wash ringing at full level for a tenth of a second measured unlike
            // recorded crashes), and its pitch is a hint at most.
            p[P::NzLevel] = u (0.6f, 1.0f);
            p[P::NzAttack] = u (0.0f, 10.0f);
            p[P::NzColour] = logU (800.0f, 3500.0f);
            p[P::NzDecay] = logU (70.0f, 450.0f);
            p[P::NzMode] = u (0.3f, 0.65f);
            p[P::NzQ] = u (0.35f, 0.8f);
            p[P::MtLevel] = u (0.15f, 0.5f);
            p[P::MtFreq] = logU (230.0f, 520.0f);
            p[P::MtHp] = logU (800.0f, 3200.0f);
            p[P::MtLp] = logU (8000.0f, 16000.0f);
            p[P::MtDecay] = logU (1200.0f, 3000.0f);
            p[P::TonLevel] = u (0.03f, 0.25f);
            p[P::TonPitch] = logU (350.0f, 900.0f);
            p[P::TonEnvAmt] = 0.0f;
            p[P::TonDecay] = logU (150.0f, 600.0f);
            p[P::BsLevel] = 0.0f;
            break;
        case Inst::Shaker:
            if (rng.nextFloat() < 0.6f)
            {
                // a single shake: beads thrown against a shell, a rustle that swells for some
                // milliseconds and is gone a few tens of them later, nearly all of it above
                // 5 kHz and without metal. Shakes that rang on for a tenth of a second with
                // much of their noise in 2-5 kHz measured unlike recorded shakers, which were
                // flagged or named a short noise hit or a closed hat.
                p[P::BsLevel] = 0.0f;
                p[P::NzLevel] = 1.0f;
                p[P::NzAttack] = u (5.0f, 20.0f);
                p[P::NzDecay] = logU (3.0f, 40.0f);
                p[P::NzColour] = logU (6500.0f, 13000.0f);
                p[P::NzMode] = u (0.85f, 1.0f);
                p[P::NzQ] = u (0.5f, 1.2f);
            }
            else
            {
                p[P::BsColour] = logU (4000.0f, 11000.0f);
                p[P::BsCount] = std::round (u (6.0f, 16.0f));
                p[P::BsSpacing] = logU (3.0f, 10.0f);
                p[P::BsTail] = logU (20.0f, 90.0f);
                p[P::BsSwell] = u (0.0f, 0.7f);
            }
            break;
        case Inst::Tamb:
            p[P::MtFreq] = logU (480.0f, 950.0f);
            p[P::MtHp] = logU (4500.0f, 8500.0f);
            p[P::MtDecay] = logU (100.0f, 420.0f);
            p[P::BsTail] = logU (40.0f, 160.0f);
            break;
        case Inst::Cowbell:
        {
            // A struck cowbell: two inharmonic partials on 340-540 Hz and half again, over a
            // bright click of the stick on the metal that falls away within a few milliseconds.
            // Recorded ones measure that click as their loudest band (a crest near 20 dB) and the
            // partials fading over 100-300 ms beneath it; partials alone, ringing long, measured
            // nothing like them.
            const auto a = threeUnits (rng), b = threeUnits (rng), c = threeUnits (rng), d = threeUnits (rng);
            p[P::MtLevel] = between (0.25f, 0.6f, a[0]);
            p[P::MtFreq] = logBetween (340.0f, 540.0f, a[1]);
            p[P::MtSpread] = between (0.9f, 1.0f, a[2]);
            p[P::MtOscs] = 2.0f;
            p[P::MtDecay] = logBetween (35.0f, 140.0f, b[0]);
            p[P::MtHp] = logBetween (250.0f, 500.0f, b[1]);
            p[P::MtLp] = logBetween (2000.0f, 5000.0f, b[2]);
            p[P::NzLevel] = between (0.6f, 1.0f, c[0]);
            p[P::NzColour] = logBetween (4000.0f, 9000.0f, c[1]);
            p[P::NzDecay] = logBetween (2.0f, 7.0f, c[2]);
            p[P::NzMode] = between (0.6f, 1.0f, d[0]);
            p[P::NzAttack] = 0.0f;
            p[P::TonLevel] = 0.0f;
            p[P::BsLevel] = 0.0f;
            p[P::RsMix] = 0.0f;
            break;
        }
        case Inst::Clave:
            p[P::TonPitch] = logU (1700.0f, 3100.0f);
            p[P::TonDecay] = logU (18.0f, 70.0f);
            break;
        case Inst::Conga:
        {
            // A conga: an open tone on 240-400 Hz whose skin rings nearly as loud at about twice
            // it (two or three band-limited partials), falling 20 dB within 70-200 ms, or (one
            // stroke in five) a muted tone or slap, shorter, its overtone at 2.5-4 times the
            // pitch. Recorded congas measure a pitch near 380 Hz and hold their energy in
            // 0.25-0.75 kHz; a single pure note was named a kick or a tom, and a fundamental
            // below 240 Hz sat on the snares' bodies.
            const auto a = threeUnits (rng), b = threeUnits (rng), c = threeUnits (rng);
            const auto d = threeUnits (rng), e = threeUnits (rng);
            const bool slap = a[0] < 0.2f;
            p[P::TonLevel] = 1.0f;
            p[P::TonPitch] = slap ? logBetween (250.0f, 450.0f, a[1]) : logBetween (240.0f, 400.0f, a[1]);
            p[P::TonEnvAmt] = between (0.0f, 0.3f, a[2]);
            p[P::TonEnvTime] = logBetween (4.0f, 20.0f, b[0]);
            p[P::TonDecay] = slap ? logBetween (12.0f, 30.0f, b[1]) : logBetween (30.0f, 90.0f, b[1]);
            p[P::NzLevel] = slap ? between (0.3f, 0.7f, b[2]) : between (0.1f, 0.4f, b[2]);
            p[P::NzColour] = logBetween (1200.0f, 3500.0f, c[0]);
            p[P::NzDecay] = logBetween (3.0f, 12.0f, c[1]);
            p[P::MtLevel] = slap ? between (0.4f, 0.8f, c[2]) : between (0.3f, 0.7f, c[2]);
            p[P::MtFreq] = p[P::TonPitch] * (slap ? between (2.5f, 4.0f, d[0]) : between (1.6f, 2.2f, d[0]));
            p[P::MtDecay] = p[P::TonDecay] * between (0.8f, 1.5f, d[1]);
            p[P::MtOscs] = d[2] < 0.5f ? 2.0f : 3.0f;
            p[P::MtSpread] = 1.0f;
            p[P::MtDetune] = 0.0f;
            p[P::MtHp] = logBetween (200.0f, 350.0f, e[0]);
            p[P::MtLp] = logBetween (1200.0f, 2500.0f, e[1]);
            p[P::RsMix] = between (0.0f, 0.25f, e[2]);
            p[P::RsF1] = p[P::TonPitch] * 2.0f;
            p[P::BsLevel] = 0.0f;
            break;
        }
        case Inst::Bongo:
        {
            // Bongos: small skins tuned to 420-850 Hz whose note falls 20 dB within 15-110 ms,
            // the skin's overtone at one and a half to two and a half times the pitch lending the
            // 0.8-2 kHz band as much as the note at times. The reshaped ones rang for a fifth of
            // a second and were named side sticks when recorded ones came.
            const auto a = threeUnits (rng), b = threeUnits (rng), c = threeUnits (rng), d = threeUnits (rng);
            p[P::TonLevel] = 1.0f;
            p[P::TonPitch] = logBetween (420.0f, 850.0f, a[0]);
            p[P::TonEnvAmt] = between (0.0f, 0.3f, a[1]);
            p[P::TonEnvTime] = logBetween (3.0f, 15.0f, a[2]);
            p[P::TonDecay] = logBetween (6.0f, 45.0f, b[0]);
            p[P::NzLevel] = between (0.1f, 0.45f, b[1]);
            p[P::NzColour] = logBetween (1500.0f, 4000.0f, b[2]);
            p[P::NzDecay] = logBetween (3.0f, 10.0f, c[0]);
            p[P::RsF1] = p[P::TonPitch] * between (1.5f, 2.6f, c[1]);
            p[P::RsMix] = between (0.05f, 0.4f, c[2]);
            p[P::RsQ1] = logBetween (8.0f, 25.0f, d[0]);
            p[P::RsG1] = 1.0f;
            p[P::RsG2] = 0.0f;
            p[P::MtLevel] = 0.0f;
            p[P::BsLevel] = 0.0f;
            break;
        }
        case Inst::Doum:
            p[P::TonDecay] = logU (130.0f, 420.0f);
            p[P::TonEnvAmt] = u (0.2f, 0.9f);
            break;
        case Inst::Tek:
            p[P::NzColour] = logU (3000.0f, 7500.0f);
            p[P::NzDecay] = logU (8.0f, 30.0f);
            p[P::TonPitch] = logU (1200.0f, 2600.0f);
            break;
        default:
            break;
    }
    clampPatch (p);
}

HitDraws drawRecordedHit (int instrument, XorshiftRng& rng, float velocity, int length)
{
    HitDraws h = drawHit (instrument, rng, velocity, length);
    shapeLikeRecording (h.patch, instrument, rng);
    return h;
}

// An example modelled on a recorded drum: a reshaped hit, another recorded-like drum ringing
// before, with or after it at times, and always some of what recording does to it.
ExampleDraws drawRecordedExample (int instrument, XorshiftRng& rng)
{
    ExampleDraws d;
    d.label = instrument;
    d.hitStart = 10584 + (int) (rng.nextFloat() * 0.008f * 44100.0f);
    const float velocity = std::pow (rng.nextFloat(), 0.7f) * 0.65f + 0.35f;
    d.main = drawRecordedHit (instrument, rng, velocity, measuredAfterHit);

    // A ride is played as a pattern: its strokes come every eighth or quarter, each struck while
    // the wash of the last one still rings, and the next one often cuts the window short. Over
    // that wash a stroke measures a short decay and several re-attacks, and ride examples struck
    // alone measured nothing like it. Half the time a kick or snare of the kit beneath rings in
    // from an earlier beat.
    const bool pattern = instrument == Inst::Ride && rng.nextFloat() < 0.75f;
    if (pattern)
    {
        const float spacing = rng.uniform (0.12f, 0.5f);
        d.earlier.hit = drawRecordedHit (instrument, rng, rng.uniform (0.5f, 1.0f), 26460);
        d.earlier.levelDb = rng.uniform (-6.0f, 2.0f);
        d.earlier.offset = d.hitStart - (int) (spacing * 44100.0f);
        d.earlier.hit.length = std::min (d.earlier.hit.length, d.hitStart + measuredAfterHit - d.earlier.offset);
        d.earlier.present = true;
        if (rng.nextFloat() < 0.5f)
        {
            d.beneath.hit = drawRecordedHit (kitUnderRide[rng.nextInt (3)], rng, rng.uniform (0.5f, 1.0f), 26460);
            d.beneath.levelDb = rng.uniform (-6.0f, 6.0f);
            d.beneath.offset = d.hitStart - (int) (rng.uniform (0.06f, 0.5f) * 44100.0f);
            d.beneath.hit.length = std::min (d.beneath.hit.length, d.hitStart + measuredAfterHit - d.beneath.offset);
            d.beneath.present = true;
        }
        if (rng.nextFloat() < 0.6f)
        {
            const int t = (int) (spacing * 44100.0f);
            d.later.hit = drawRecordedHit (instrument, rng, rng.uniform (0.5f, 1.0f), 15434);
            d.later.levelDb = rng.uniform (-6.0f, 2.0f);
            d.later.offset = d.hitStart + t;
            d.later.hit.length = std::min (d.later.hit.length, measuredAfterHit - t);
            d.later.present = true;
            d.windowLength = std::max (882, t - 44);
        }
    }
    else if (rng.nextFloat() < 0.4f)
    {
        // A loop repeats its drums: often the hit ringing into this one is the same drum's
        // last stroke (a ride's or a hat's eighths, a shaker's sixteenths).
        const bool repeat = rng.nextFloat() < 0.4f;
        const int other = repeat ? instrument : bleedInstruments[rng.nextInt (9)];
        d.earlier.hit = drawRecordedHit (other, rng, rng.uniform (0.5f, 1.0f), 26460);
        d.earlier.levelDb = rng.uniform (-15.0f, 3.0f);
        d.earlier.offset = d.hitStart - (int) (rng.uniform (0.05f, 0.3f) * 44100.0f);
        d.earlier.hit.length = std::min (d.earlier.hit.length, d.hitStart + measuredAfterHit - d.earlier.offset);
        d.earlier.present = true;
    }
    if (rng.nextFloat() < 0.25f)
    {
        int other = rng.nextInt (numTrainedInstruments);
        for (int n = 0; n < 8 && (other == instrument || sameGroup (other, instrument)); ++n)
            other = rng.nextInt (numTrainedInstruments);
        d.simultaneous.hit = drawRecordedHit (other, rng, rng.uniform (0.4f, 1.0f), 19845);
        d.simultaneous.levelDb = -rng.uniform (8.0f, 20.0f);
        d.simultaneous.offset = d.hitStart + (int) (rng.uniform (-0.01f, 0.006f) * 44100.0f);
        d.simultaneous.present = d.simultaneous.hit.instrument != instrument;
    }
    else if (isKitDrum (instrument) && rng.nextFloat() < 0.4f)
    {
        // A drum of a played kit is struck with a hat or cymbal far more often than alone, and
        // the cymbal's peak may come close to the drum's own.
        const int other = cymbalOverDrums[rng.nextInt (4)];
        d.simultaneous.hit = drawRecordedHit (other, rng, rng.uniform (0.4f, 1.0f), 19845);
        d.simultaneous.levelDb = -rng.uniform (3.0f, 16.0f);
        d.simultaneous.offset = d.hitStart + (int) (rng.uniform (-0.01f, 0.006f) * 44100.0f);
        d.simultaneous.present = d.simultaneous.hit.instrument != instrument;
    }
    if (! d.later.present && rng.nextFloat() < 0.3f)
    {
        const int t = (int) (rng.uniform (0.06f, 0.3f) * 44100.0f);
        d.later.hit = drawRecordedHit (rng.nextInt (numTrainedInstruments), rng, rng.uniform (0.4f, 1.0f), 15434);
        d.later.levelDb = rng.uniform (-10.0f, 3.0f);
        d.later.offset = d.hitStart + t;
        d.later.hit.length = std::min (d.later.hit.length, measuredAfterHit - t);
        d.later.present = true;
        d.windowLength = std::max (882, t - 44);
    }

    auto& r = d.recording;
    r.present = true;
    const float transient = rng.nextFloat();
    if (transient < 0.25f)
        r.transient = -rng.uniform (0.4f, 3.0f);
    else if (transient < 0.45f)
        r.transient = rng.uniform (0.5f, 1.5f);
    if (rng.nextFloat() < 0.35f)
    {
        r.compressDb = rng.uniform (4.0f, 16.0f);
        r.compressRatio = rng.uniform (2.0f, 5.0f);
    }
    if (rng.nextFloat() < 0.45f)
        r.lowPassHz = 5000.0f * std::pow (3.0f, rng.nextFloat());
    if (rng.nextFloat() < 0.35f)
        r.highPassHz = 30.0f * std::pow (4.0f, rng.nextFloat());

    if (rng.nextFloat() < 0.4f)
    {
        d.room = true;
        d.roomDb = rng.uniform (-18.0f, -6.0f);
        d.roomDecay = rng.uniform (0.15f, 0.8f);
        d.roomRng = rng;
        skipRoomReverb (rng, d.roomDecay, sampleRate);
    }
    if (rng.nextFloat() < 0.4f)
    {
        d.noise = true;
        d.noiseDb = -rng.uniform (45.0f, 70.0f);
        d.noiseRng = rng;
        skipNoiseFloor (rng);
    }
    return d;
}

// The recording chain on the mixed buffer: transient shaping from the hit on, a compressor,
// then band limits.
void applyRecordingChain (std::vector<float>& x, int hitStart, const RecordingChain& r)
{
    const auto n = (int) x.size();
    if (r.transient < 0.0f)
    {
        const float tau = -r.transient * 0.001f * (float) sampleRate;
        for (int i = std::max (0, hitStart); i < n; ++i)
        {
            const float k = (float) (i - hitStart) / tau;
            if (k > 12.0f)
                break;
            x[(size_t) i] *= 1.0f - std::exp (-k);
        }
    }
    else if (r.transient > 0.0f)
    {
        const float tau = 0.004f * (float) sampleRate;
        for (int i = std::max (0, hitStart); i < n; ++i)
        {
            const float k = (float) (i - hitStart) / tau;
            if (k > 12.0f)
                break;
            x[(size_t) i] *= 1.0f + r.transient * std::exp (-k);
        }
    }
    if (r.compressDb > 0.0f)
    {
        float peak = 0.0f;
        for (float v : x)
            peak = std::max (peak, std::abs (v));
        const float threshold = peak * dbToGain (-r.compressDb);
        const float attack = std::exp (-1.0f / (0.001f * (float) sampleRate));
        const float release = std::exp (-1.0f / (0.06f * (float) sampleRate));
        float env = 0.0f;
        for (float& v : x)
        {
            const float a = std::abs (v);
            env = a > env ? attack * env + (1.0f - attack) * a : release * env + (1.0f - release) * a;
            if (env > threshold && threshold > 0.0f)
                v *= std::pow (env / threshold, 1.0f / r.compressRatio - 1.0f);
        }
    }
    if (r.lowPassHz > 0.0f)
    {
        const float p = std::exp (-2.0f * juce::MathConstants<float>::pi * r.lowPassHz / (float) sampleRate);
        for (int pass = 0; pass < 2; ++pass)
        {
            float lp = 0.0f;
            for (float& v : x)
                v = lp = (1.0f - p) * v + p * lp;
        }
    }
    if (r.highPassHz > 0.0f)
    {
        const float p = std::exp (-2.0f * juce::MathConstants<float>::pi * r.highPassHz / (float) sampleRate);
        float lp = 0.0f;
        for (float& v : x)
        {
            lp = (1.0f - p) * v + p * lp;
            v -= lp;
        }
    }
}

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

SyntheticExample renderExample (const ExampleDraws& d)
{
    SyntheticExample e;
    e.samples.assign ((size_t) SyntheticExample::length, 0.0f);
    e.label = d.label;
    e.hitStart = d.hitStart;
    e.windowLength = d.windowLength;

    const std::vector<float> main = renderHit (d.main);
    e.mixIn (main, d.hitStart, 1.0f);
    const float mainPeak = std::max (1.0e-4f, peakOf (main));

    // Each added hit's peak lies levelDb above or below the main hit's peak.
    for (const AddedHit* added : { &d.earlier, &d.simultaneous, &d.later, &d.beneath })
    {
        if (! added->present)
            continue;
        const std::vector<float> hit = renderHit (added->hit);
        const float gain = dbToGain (added->levelDb) * mainPeak / std::max (1.0e-4f, peakOf (hit));
        e.mixIn (hit, added->offset, gain);
    }

    if (d.recording.present)
        applyRecordingChain (e.samples, d.hitStart, d.recording);

    if (d.tilt)
    {
        // One-pole split at 2500 Hz: positive amounts brighten, negative ones darken.
        const float p = std::exp (-0.35618967f);
        float lp = 0.0f;
        for (float& x : e.samples)
        {
            lp = (1.0f - p) * x + p * lp;
            x = x + (x - lp) * d.tiltAmount;
        }
    }

    if (d.room)
    {
        XorshiftRng rng = d.roomRng;
        applyRoomReverb (e.samples, d.roomDecay, d.roomDb, rng, sampleRate);
    }

    if (d.noise)
    {
        // White noise at half amplitude plus eight times a leaky integral of white noise.
        XorshiftRng rng = d.noiseRng;
        const float g = dbToGain (d.noiseDb) * mainPeak;
        float s = 0.0f;
        for (float& x : e.samples)
        {
            const float u1 = rng.nextFloat();
            const float u2 = rng.nextFloat();
            s = (2.0f * u1 - 1.0f) * 0.03f + 0.97f * s;
            x = x + g * ((2.0f * u2 - 1.0f) * 0.5f + 8.0f * s);
        }
    }
    return e;
}

// The table's hits measured in this training's band, in table order.
void addRecordedHits (KnnClassifier& classifier, const TrainingConfig& config)
{
    const float weight = std::isfinite (config.recordedHitWeight) ? std::clamp (config.recordedHitWeight, 0.0f, 4.0f) : 0.0f;
    if (! (weight > 0.0f))
        return;
    const double band = config.sourceRate > 0.0 && config.sourceRate < sampleRate - 0.5 ? config.sourceRate : 0.0;
    const auto& table = config.recordedHits != nullptr ? *config.recordedHits : getShippedRecordedHitTable();
    for (const auto& hit : table.hits)
        if (std::abs (hit.bandRate - band) < 0.5 && hit.family != config.recordedHitsLeftOutFamily)
            classifier.addPendingExample (hit.features, hit.label, weight);
}

int defaultThreadCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return (int) std::clamp (hardware, 1u, 8u);
}
} // namespace

FeatureVector measureTrainingExample (const SyntheticExample& e, double sourceRate)
{
    // The features read from 25 ms before the hit to its window's end; the band filters are
    // run over that stretch with 200 ms on either side for them to settle, not over the whole
    // buffer (the filtering was a fifth of the training's time).
    const int length = (int) e.samples.size();
    const int first = std::clamp (e.hitStart - filterMargin, 0, length);
    const int last = std::clamp (e.hitStart + measuredAfterHit, first, length);
    if (sourceRate > 0.0 && sourceRate < sampleRate - 0.5)
    {
        const std::vector<float> stretch = zeroPhaseBandFilter (
            std::vector<float> (e.samples.begin() + first, e.samples.begin() + last), sampleRate, 0.0, 0.45 * sourceRate);
        const ThreeBandSplit split (stretch.data(), (int) stretch.size());
        return extractFeatures (split, e.hitStart - first, e.windowLength);
    }
    const ThreeBandSplit split (e.samples.data() + first, last - first);
    return extractFeatures (split, e.hitStart - first, e.windowLength);
}

void SyntheticExample::mixIn (const std::vector<float>& signal, int offset, float gain)
{
    const long size = (long) samples.size();
    const long first = std::max (0L, -(long) offset);
    const long last = std::min ((long) signal.size(), size - (long) offset);
    for (long i = first; i < last; ++i)
        samples[(size_t) ((long) offset + i)] += gain * signal[(size_t) i];
}

XorshiftRng makeTrainingGenerator (std::int64_t seed) noexcept
{
    XorshiftRng rng;
    rng.state = (std::uint64_t) seed * 0x9E3779B97F4A7C15ULL + 0x1234567ULL;
    if (rng.state == 0)
        rng.state = 1; // xorshift never leaves 0
    rng.step();
    rng.step();
    return rng;
}

SyntheticExample synthesizeTrainingExample (int instrument, XorshiftRng& rng, bool augment)
{
    return renderExample (drawExample (instrument, rng, augment));
}

SyntheticExample synthesizeRecordedLikeExample (int instrument, XorshiftRng& rng)
{
    return renderExample (drawRecordedExample (instrument, rng));
}

std::vector<float> renderRandomisedHit (int instrument, XorshiftRng& rng, float velocity, int length)
{
    return renderHit (drawHit (instrument, rng, velocity, length));
}

void trainClassifierOnSyntheticHits (KnnClassifier& classifier, const TrainingConfig& config, int numThreads)
{
    // The same flush mode on every thread, whoever calls: the values must not depend on it.
    const juce::ScopedNoDenormals noDenormals;
    classifier.reset();

    const int perClass = std::clamp (config.examplesPerClass, 0, 1 << 20); // the count must fit an int
    XorshiftRng rng = makeTrainingGenerator (config.seed);
    std::vector<ExampleDraws> draws;
    draws.reserve ((size_t) ((perClass + std::clamp (config.recordedExamplesPerClass, 0, 1 << 20)) * numTrainedInstruments));
    for (int c = 0; c < numTrainedInstruments; ++c)
        for (int i = 0; i < perClass; ++i)
        {
            const bool augment = config.augmentProbability > rng.nextFloat();
            draws.push_back (drawExample (c, rng, augment));
        }

    // The recorded-like examples come from generators of their own, one per instrument, so the
    // examples above stay what they were and reshaping one instrument's drums leaves every
    // other instrument's examples as they were drawn.
    const int recordedPerClass = std::clamp (config.recordedExamplesPerClass, 0, 1 << 20);
    for (int c = 0; c < numTrainedInstruments; ++c)
    {
        XorshiftRng recordedRng = makeTrainingGenerator (config.seed ^ 0x5245434F52444544LL ^ ((std::int64_t) c << 40));
        for (int i = 0; i < recordedPerClass; ++i)
            draws.push_back (drawRecordedExample (c, recordedRng));
    }

    // The factory kits' own patches: a kit that shapes a patch far from the factory one (a long
    // sub kick, a deep doum) would otherwise be measured against nothing like it. Their votes
    // count less than the other examples': where a drum's neighbours are split between a kit's
    // patch and the rest, the rest decides (at full weight the kits' long metal hat pulled
    // recorded rides and shakers to the closed hat). The kits' snares stay out: they lie within
    // the factory snare's variation, and their short bright strokes only drew recorded closed
    // hats to the snare (on recorded kits the training never saw: closed hat F -5 points).
    const int firstKitExample = (int) draws.size();
    const int perKitPatch = std::clamp (config.kitExamplesPerPatch, 0, 1 << 16);
    if (perKitPatch > 0)
    {
        const auto kits = createFactoryKits();
        for (int k = 0; k < (int) kits.size(); ++k)
        {
            if (k == config.leftOutFactoryKit)
                continue;
            for (int c = 0; c < numTrainedInstruments; ++c)
            {
                if (! kits[(size_t) k].hasPatch[(size_t) c] || c == Inst::Snare)
                    continue;
                XorshiftRng kitRng = makeTrainingGenerator (config.seed ^ 0x4B49545041544348LL ^ ((std::int64_t) k << 48)
                                                            ^ ((std::int64_t) c << 40));
                for (int i = 0; i < perKitPatch; ++i)
                {
                    const bool augment = config.augmentProbability > kitRng.nextFloat();
                    draws.push_back (drawExample (c, kitRng, augment, &kits[(size_t) k].patch[(size_t) c]));
                }
            }
        }
    }

    // Rendering and measuring need no generator: a fixed partition into pre-sized slots gives
    // the one-thread result whatever the thread count.
    const int total = (int) draws.size();
    std::vector<FeatureVector> features ((size_t) total);
    const int parts = std::clamp (numThreads > 0 ? numThreads : defaultThreadCount(), 1, std::max (1, total));
    const auto work = [&] (int part) {
        const juce::ScopedNoDenormals threadNoDenormals;
        const int end = (int) ((long) total * (part + 1) / parts);
        for (int i = (int) ((long) total * part / parts); i < end; ++i)
            features[(size_t) i] = measureTrainingExample (renderExample (draws[(size_t) i]), config.sourceRate);
    };

    std::vector<std::thread> helpers;
    helpers.reserve ((size_t) parts);
    int firstInlinePart = 1; // parts without a thread of their own run here
    for (int part = 1; part < parts; ++part)
    {
        try
        {
            helpers.emplace_back (work, part);
            firstInlinePart = part + 1;
        }
        catch (const std::system_error&)
        {
            break; // no thread to be had: the calling thread does the rest
        }
    }
    work (0);
    for (int part = firstInlinePart; part < parts; ++part)
        work (part);
    for (auto& t : helpers)
        t.join();

    const float kitWeight = std::isfinite (config.kitExampleWeight) ? std::clamp (config.kitExampleWeight, 0.0f, 1.0f) : 1.0f;
    for (int i = 0; i < total; ++i)
        classifier.addPendingExample (features[(size_t) i], draws[(size_t) i].label, i < firstKitExample ? 1.0f : kitWeight);
    addRecordedHits (classifier, config);
    classifier.finalise();
}
