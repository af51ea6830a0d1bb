#pragma once

// Drum-hit onsets of the mono 44.1 kHz analysis signal: three spectral-flux detection bands
// (low, mid, high with high-frequency content), peak picking with a decaying mask, attack
// times refined on band-filtered fine envelopes, then grouped across bands.

#include <vector>

struct OnsetParams
{
    float sensitivity = 0.6f; // 0..1, lowers the peak floor
    float minGapMs = 40.0f;   // minimum distance between two peaks of one band
    bool oneDrum = false;     // the audio is a stem of one drum: nothing else rings under its strokes
};

struct Onset
{
    double time = 0.0;                          // refined attack of the group's strongest band onset
    float strength = 0.0f;                      // largest band strength in the group
    float bandStrength[3] = { 0.0f, 0.0f, 0.0f }; // low, mid, high; 0 where the band has none
    double bandTime[3] = { 0.0, 0.0, 0.0 };
    // Per band: its onset rises out of the gaps of a sound that has not begun to die away since
    // the band's onset 40-80 ms before (a shaker's last grain, or a stroke over a ringing sound).
    bool bandSwell[3] = { false, false, false };
};

struct OnsetAnalysis
{
    std::vector<Onset> onsets;   // ascending by time
    std::vector<float> envelope; // one detection value per STFT frame
    double frameRate = 0.0;      // 44100 / 256, or 0 when the signal was too short
};

struct OnsetPeak
{
    int frame;
    float value;
};

struct OnsetBandRange
{
    int firstBin, endBin; // bins [firstBin, endBin) of the 1024-point STFT
};

// The detection bands: 0 low (43-172 Hz), 1 mid (215-2928 Hz), 2 high (2972-15934 Hz).
OnsetBandRange onsetBandBins (int band) noexcept;

OnsetAnalysis detectOnsets (const float* x, int n, const OnsetParams& params);

// Peaks of a detection function above max (1.35 x local mean, floor), at least minGapFrames
// apart, each masked by the previous one with a 60 ms decay.
std::vector<OnsetPeak> pickOnsetPeaks (const std::vector<float>& detection, float floor, int minGapFrames, double frameRate);

// Mean over the 81 frames centred on each frame (clipped at the ends).
std::vector<float> localMeanEnvelope (const std::vector<float>& values);

// Median of the prominent local maxima (above a quarter of the maximum), else the maximum;
// at least 1e-9.
float onsetReferenceLevel (const std::vector<float>& values);

// Walks back from the loudest fine-envelope frame near timeSec to where the attack starts
// (below 18 % of that peak, or within 3 dB of the valley that a decaying earlier sound left
// in the 100 ms before the peak), never before minTimeSec.
double refineAttackStart (const std::vector<float>& fineEnvelope, double timeSec, double minTimeSec);
