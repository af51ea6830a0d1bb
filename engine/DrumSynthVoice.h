#pragma once

// One drum hit of the synthesizer: a tonal oscillator with a pitch sweep,
// filtered noise, a metallic cluster of square waves, a train of noise bursts and two
// resonators fed by their sum, then drive, a safety clamp, velocity and output gain.
// Deterministic for a given patch, velocity, semitone offset, decay scale, seed and rate.
// The voice copies what it needs at start, so the patch may change while it plays.

#include "dsp/Biquad.h"
#include "dsp/StateVariableFilter.h"
#include "engine/SynthPatch.h"
#include "dsp/XorshiftRng.h"

#include <cstdint>
#include <vector>

class DrumSynthVoice
{
public:
    DrumSynthVoice() noexcept = default;

    // Set before start; rates that are not finite and positive are ignored.
    void setSampleRate (double newRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    // Restarts from scratch. Hostile inputs are tamed here: a NaN velocity plays as 0, the
    // semitone offset is held within +-48, the patch is clamped into its table ranges.
    void start (const SynthPatch& patch, float velocity, float semitones, float decayScale,
                std::uint32_t seed) noexcept;

    // Writes the next samples into dest, stopping early when the voice ends; returns how many
    // were written. However a hit is split into blocks, its samples are the same.
    int renderBlock (float* dest, int numSamples) noexcept;

    // One sample; 0 when inactive. Convenient, but renderBlock is the efficient path.
    float renderNextSample() noexcept;

    // Linear fade to silence over max (8 samples, ms); nothing when inactive.
    void kill (float ms) noexcept;

    bool isActive() const noexcept { return active; }
    int getSampleIndex() const noexcept { return sampleIndex; }

private:
    static constexpr int chunkSize = 64;

    int renderChunk (float* dest, int numSamples) noexcept;
    void renderTonal (float* y, std::uint8_t* alive, int n) noexcept;
    void renderNoise (float* y, std::uint8_t* alive, const float* white, int n) noexcept;
    void renderMetal (float* y, std::uint8_t* alive, int n) noexcept;
    void renderBursts (float* y, std::uint8_t* alive, const float* white, int n) noexcept;
    void renderResonators (float* y, std::uint8_t* alive, int n) noexcept;
    int finishChunk (float* dest, float* y, const std::uint8_t* alive, int n) noexcept;
    void switchOffFadedSections() noexcept;
    double metalOscillatorSum() noexcept;

    static constexpr int maxOscs = 6;
    static constexpr int maxBursts = 24;

    // Common
    double sampleRate = 44100.0;
    bool active = false;
    std::int32_t sampleIndex = 0;
    std::int32_t maxSamples = 352800;
    XorshiftRng rng { 0xAE14C547A652E879ULL };
    float amp = 0.0f, outGain = 1.0f, driveK = 1.0f;
    bool driveOn = false;
    bool killing = false;
    float killGain = 1.0f, killStep = 0.0f;

    // Per-hit constants kept out of the per-sample loop.
    float tanhDrive = 1.0f;
    float rampLength = 1.0f;
    double inverseRate = 1.0 / 44100.0;

    // Tonal
    bool tonalOn = false;
    float tonalLevel = 0.0f, wave = 0.0f, baseFreq = 100.0f, pitchEnvDepth = 0.0f;
    float pitchEnv = 0.0f, pitchEnvCoeff = 0.0f, ampEnv = 0.0f, ampEnvCoeff = 0.0f;
    double phase = 0.0;
    bool tonalIncrementBelowOne = true;

    // Noise
    bool noiseOn = false;
    float noiseLevel = 0.0f, noiseMode = 0.5f, noiseEnv = 0.0f, noiseDecayCoeff = 0.0f;
    float noiseAttackSamples = 0.0f, noiseAttackCount = 0.0f;
    bool noiseSilent = false; // faded out: only its generator draws remain
    StateVariableFilter noiseFilter;

    // Metallic
    bool metalOn = false;
    float metalLevel = 0.0f, metalEnv = 0.0f, metalEnvCoeff = 0.0f, metalNorm = 1.0f;
    std::int32_t oscCount = 6;
    bool metalLowPassOn = false;
    double oscPhase[maxOscs] {};
    double oscInc[maxOscs] {};
    double oscInvInc[maxOscs] {};
    double oscWeight[maxOscs] {};
    Biquad highPass1, highPass2, lowPass;

    // Bursts
    bool burstOn = false;
    float burstLevel = 0.0f, burstEnv = 0.0f, burstSmooth = 0.0f, burstCoeff = 0.0f;
    std::int32_t burstCount = 0, nextBurst = 0;
    StateVariableFilter burstFilter;
    std::int32_t burstStart[maxBursts] {};
    float burstAmp[maxBursts] {};
    float burstDecay[maxBursts] {};

    // Resonators
    bool resOn = false;
    float resMix = 0.0f, resGain1 = 1.0f, resGain2 = 0.5f, resPeak = 0.0f;
    StateVariableFilter res1, res2;
};

// Offline render with a fresh voice: numSamples floats, zero after the hit ends. Runs with
// denormals flushed, as the audio thread does, so offline and live renders are identical.
std::vector<float> renderPatch (const SynthPatch& patch, double sampleRate, int numSamples, float velocity,
                                float semitones, float decayScale, std::uint32_t seed);
