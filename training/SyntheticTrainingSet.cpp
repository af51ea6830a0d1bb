#include "training/SyntheticTrainingSet.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "analysis/RoomReverb.h"
#include "dsp/Decibels.h"
#include "engine/DrumSynthVoice.h"
#include "engine/PatchVariation.h"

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
// clang-format on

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

// Every draw of one example. The room and the noise floor draw per sample while they run, so
// the generator is kept as it stands before them, and the drawing steps it past them.
struct ExampleDraws
{
    int label = 0;
    int hitStart = 0;
    int windowLength = 11025;
    HitDraws main;
    AddedHit earlier, simultaneous, later;
    bool tilt = false;
    float tiltAmount = 0.0f;
    bool room = false;
    float roomDb = 0.0f, roomDecay = 0.0f;
    XorshiftRng roomRng;
    bool noise = false;
    float noiseDb = 0.0f;
    XorshiftRng noiseRng;
};

HitDraws drawHit (int instrument, XorshiftRng& rng, float velocity, int length)
{
    HitDraws h;
    h.instrument = instrument;
    h.voiceSeed = indexOf (rng.step());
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

void skipRoom (XorshiftRng& rng, float decay, float wetDb)
{
    // The room's impulse response is drawn before the signal is looked at, so an empty signal
    // advances the generator exactly as the real room will.
    std::vector<float> nothing;
    applyRoomReverb (nothing, decay, wetDb, rng, sampleRate);
}

ExampleDraws drawExample (int instrument, XorshiftRng& rng, bool augment)
{
    ExampleDraws d;
    d.label = instrument;
    d.hitStart = 10584 + (int) (rng.nextFloat() * 0.008f * 44100.0f); // 240 ms and up to 8 ms of jitter
    const float velocity = std::pow (rng.nextFloat(), 0.7f) * 0.65f + 0.35f;
    d.main = drawHit (instrument, rng, velocity, 24255);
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
        skipRoom (rng, d.roomDecay, d.roomDb);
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
    for (const AddedHit* added : { &d.earlier, &d.simultaneous, &d.later })
    {
        if (! added->present)
            continue;
        const std::vector<float> hit = renderHit (added->hit);
        const float gain = dbToGain (added->levelDb) * mainPeak / std::max (1.0e-4f, peakOf (hit));
        e.mixIn (hit, added->offset, gain);
    }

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

FeatureVector measure (const SyntheticExample& e)
{
    const ThreeBandSplit split (e.samples.data(), (int) e.samples.size());
    return extractFeatures (split, e.hitStart, e.windowLength);
}

int defaultThreadCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return (int) std::clamp (hardware, 1u, 8u);
}
} // namespace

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
    draws.reserve ((size_t) (perClass * numTrainedInstruments));
    for (int c = 0; c < numTrainedInstruments; ++c)
        for (int i = 0; i < perClass; ++i)
        {
            const bool augment = config.augmentProbability > rng.nextFloat();
            draws.push_back (drawExample (c, rng, augment));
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
            features[(size_t) i] = measure (renderExample (draws[(size_t) i]));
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

    for (int i = 0; i < total; ++i)
        classifier.addPendingExample (features[(size_t) i], draws[(size_t) i].label, 1.0f);
    classifier.finalise();
}
