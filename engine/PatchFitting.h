#pragma once

// Fitting a synth patch to a recorded hit: measure the hit that starts a reference window
// (decay, pitch, noisiness of the attack), measure a render of the patch the same way, and
// derive the patch macros that move the patch towards the reference. The measuring functions
// take mono audio at 44100 Hz; everything runs on the calling thread without shared state.

#include "engine/PatchMacros.h"
#include "engine/SynthPatch.h"

struct SoundMeasure
{
    float decayFrames = 50.0f;    // whole envelope frames (hop 44) from the peak to 20 dB below it
    float pitchHz = 0.0f;         // 0 = none
    float pitchConfidence = 0.0f; // 0..1
    float flatness = 0.5f;        // spectral flatness of the attack, 0 tonal .. 1 noise
};

// The hit's peak is searched only within the first 50 ms, so a louder hit later in the window
// is never measured in its place.
SoundMeasure measureSound (const float* samples, int n);

void measurePitch (const float* samples, int n, float& pitchHz, float& confidence);

// Pitch of samples[start .. start + length - 1] from its normalised autocorrelation over lags
// 29..1470 (about 30 Hz to 1.5 kHz); (0, 0) when the range does not end before n or shows no
// clear period.
void estimatePitchByAutocorrelation (const float* samples, int n, int start, int length, float& pitchHz,
                                     float& confidence);

// Spectral flatness of the first 30 ms between 100 Hz and 12 kHz; 0.5 under 512 samples.
float measureFlatness (const float* samples, int n);

// Where a second hit begins in a window that starts with a hit: the sample index of the quiet
// point before the first later attack (at least 40 ms after the first hit's peak) that rises
// 12 dB above the tail before it and comes within 20 dB of the first peak; n when there is
// none. Callers that know no hit list can cut a reference window with it.
int findNextHitStart (const float* samples, int n);

// Macros that move the patch towards the reference hit (any rate, resampled to 44100 Hz). The
// reference is the window the caller cut: from just before the hit to the next hit or the end
// of the audio. Neutral for no samples or fewer than 256 after resampling.
PatchMacros fitPatchMacros (const SynthPatch& patch, const float* samples, int numSamples, double sampleRate);

// applyPatchMacros (patch, fitPatchMacros (...)).
SynthPatch fitPatchToSample (const SynthPatch& patch, const float* samples, int numSamples, double sampleRate);
