#pragma once

// The classifier's training material: drum hits rendered by the system's own synthesizer from
// randomly varied factory patches, in more than half of the cases disturbed the way hits in
// real loops are (an earlier hit ringing into it, one at the same moment, a later one, a tone
// tilt, a room, a noise floor); then hits modelled on recorded drums, and hits of the patches
// the factory kits set, each varied the same way. Seeded generators drive every choice, so the
// training set and the trained classifier are the same in every process and on every machine.

#include "model/FeatureVector.h"
#include "model/InstrumentTable.h"
#include "dsp/XorshiftRng.h"

#include <cstdint>
#include <string>
#include <vector>

class KnnClassifier;
struct RecordedHitTable;

struct TrainingConfig
{
    int examplesPerClass = 90;
    float augmentProbability = 0.55f; // chance that an example gets the disturbances
    std::int64_t seed = 2026;
    // further examples per instrument modelled on recorded drums (reshaped patches, the kit
    // around them and what microphones, rooms and mixing do to them), from generators of their
    // own, one per instrument
    int recordedExamplesPerClass = 90;
    // further examples of every patch a factory kit sets but its snare (the kit's shaped patch
    // varied the same way), from generators of their own, one per kit and instrument, so a loop
    // played through the product's own kits comes back with its own names
    int kitExamplesPerPatch = 24;
    // their vote beside the other examples' 1: where a drum's neighbours are split between a
    // kit's shaped patch and other examples, the others decide
    float kitExampleWeight = 0.3f;
    // a factory kit (browser index) whose patches are left out, to judge the kits on material
    // that never saw them; -1 leaves none out
    int leftOutFactoryKit = -1;
    // the rate of the files the classifier will name hits of, when below 44100 Hz: every example
    // is measured after the round trip to that rate and back that such a file's audio makes, so
    // that a drum lacking its top octave is compared with drums lacking it too (0 = none)
    double sourceRate = 0.0;
    // feature vectors measured on recorded one-shots: every hit of the table measured in this
    // training's band (the full band, or the round trip to sourceRate when that is a classifier's
    // standard rate) joins with this weight; 0 leaves the table out. Off for now: at 1 (the best
    // weight measured) it lifts the micro-F on recorded kits it never saw by about 4 points, but
    // the same loop at another rate then reads otherwise (layered hits appear at 48 kHz, a
    // 22.05 kHz copy names half its hits differently) and dark crashes and rides over their wash
    // lose their names (figures: README, the recorded-drum evaluation)
    float recordedHitWeight = 0.0f;
    // the table's family whose hits stay out, to judge its kits on a classifier that never saw
    // them (empty: none)
    std::string recordedHitsLeftOutFamily {};
    // the table; nullptr for the compiled-in one
    const RecordedHitTable* recordedHits = nullptr;
};

struct SyntheticExample
{
    static constexpr int length = 37926; // 0.86 s at 44100 Hz

    std::vector<float> samples;
    int hitStart = 0;         // sample position of the main hit
    int windowLength = 11025; // analysis window; a later hit shortens it
    int label = Inst::Other;  // the main hit's instrument

    // samples[offset + i] += gain x signal[i] where that lies inside the buffer.
    void mixIn (const std::vector<float>& signal, int offset, float gain);
};

// Resets the classifier, adds examplesPerClass synthetic examples of each instrument but
// "other", recordedExamplesPerClass recorded-like ones of each (weight 1),
// kitExamplesPerPatch of every patch but the snare a factory kit sets (kitExampleWeight) and the
// recorded hits of the table in its band (recordedHitWeight), and finalises it. The examples' random draws are
// made first, in their fixed order, then the examples are rendered and measured on numThreads
// threads (0: as many as help); the result does not depend on the thread count.
void trainClassifierOnSyntheticHits (KnnClassifier& classifier, const TrainingConfig& config, int numThreads = 0);

// The features of the example's main hit as the training measures them: from 25 ms before
// hitStart through its window, after the round trip to sourceRate when that lies below the
// analysis rate (0: none).
FeatureVector measureTrainingExample (const SyntheticExample& e, double sourceRate);

// The generator of a training seed, after its two discarded warm-up steps.
XorshiftRng makeTrainingGenerator (std::int64_t seed) noexcept;

// One example of the instrument, every draw taken from rng in the fixed order.
SyntheticExample synthesizeTrainingExample (int instrument, XorshiftRng& rng, bool augment);

// One example modelled on a recorded drum of the instrument: a varied factory patch reshaped
// the way acoustic drums measure, other such drums around it at times, and always some of what
// microphones, rooms and mixing do (transients, compression, band limits, room, noise).
SyntheticExample synthesizeRecordedLikeExample (int instrument, XorshiftRng& rng);

// One varied hit of the instrument: a voice seed, then the patch variation, both from rng.
std::vector<float> renderRandomisedHit (int instrument, XorshiftRng& rng, float velocity, int length);
