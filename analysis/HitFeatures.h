#pragma once

// The 32 measurements of one drum hit: spectral shape, seven band shares, mel cepstrum, the
// envelope in three frequency bands (attack, decay, late levels, re-attacks), crest factor,
// zero-crossing rate and pitch. Computed the same way for synthetic training hits, reference
// one-shots and the hits of an analysed loop. Signals are mono at 44100 Hz; all scratch
// state is per thread, so any number of threads may extract at once.

#include "model/FeatureVector.h"

#include <vector>

// Slot numbers of the FeatureVector.
namespace FeatureSlot
{
enum : int
{
    centroid, spread, rolloff85, rolloff15, flatness, zeroCrossingRate,
    bandShare0, bandShare1, bandShare2, bandShare3, bandShare4, bandShare5, bandShare6,
    attack, decay, level30, level80, crest,
    mfcc1, mfcc2, mfcc3, mfcc4, mfcc5, mfcc6,
    pitch, tonality, reattacks, lowDecay, highDecay, pitchGlide, peakiness, dominantBand,
    count
};
} // namespace FeatureSlot

static_assert (FeatureSlot::count == FeatureVector::size, "one slot per feature");

// A signal split into low (30-300 Hz), mid (300-3000 Hz) and high (3000-16000 Hz) bands with
// zero-phase filters, made once per signal. Read-only after construction; the signal it
// points to must outlive it.
struct ThreeBandSplit
{
    ThreeBandSplit (const float* samples, int numSamples);

    const float* samples;
    int numSamples;
    std::vector<float> band[3];
};

// Features of the hit at onsetSample, looking at windowSamples (clamped to 882 .. 11025).
FeatureVector extractFeatures (const ThreeBandSplit& split, int onsetSample, int windowSamples);

// Builds the split of the signal and extracts (reference one-shots, synthetic hits).
FeatureVector computeHitFeatures (const float* samples, int numSamples, int onsetSample, int windowSamples);

// One band's envelope around a hit, in dB relative to its peak after removing the noise floor
// measured before the onset; frames are 44 samples apart and frame 10 is centred one sample
// before the onset.
struct BandEnvelopeProfile
{
    std::vector<float> levelDb;
    int peakFrame = 10;
    int lastFrame = 0;
    float peakMagnitude = 1.0e-9f;
    float peakPower = 0.0f; // peak magnitude squared, not floored
};

// RMS window of a band's envelope: 440, 176 or 66 samples for low, mid and high.
int bandEnvelopeWindow (int band);

// RMS envelope (hop 44) of n samples of the band signal from start, zero outside it.
std::vector<float> bandEnvelope (const std::vector<float>& bandSignal, int start, int n, int band);

// The cleaned, peak-relative envelope of a band for a hit at onsetSample with the clamped
// window length e.
BandEnvelopeProfile dominantPeakProfile (const std::vector<float>& bandSignal, int onsetSample, int e, int band);

// Level (dB, -80 .. 0) framesAfterPeak frames after the peak, extrapolated along the average
// falling slope past the envelope's end.
float levelAfterPeak (const BandEnvelopeProfile& profile, int framesAfterPeak);

// Frames from the peak until the level falls below -20 dB, from the slope when it never does
// within the envelope; at most 1000.
float decayLengthFromEnvelope (const BandEnvelopeProfile& profile);
