#pragma once

// The playback engine: twenty instrument slots and a fixed pool of 96 voices. A hit triggers
// its slot, which starts a drum-synth voice, a sample voice or both, plus up to three extra
// layers; rendering mixes every active voice into the output. The audio thread (or an offline
// bounce's thread) triggers and renders; the message thread writes the slots.

#include "model/InstrumentTable.h"
#include "engine/BankHolder.h"
#include "engine/DrumSynthVoice.h"
#include "engine/SampleBank.h"
#include "engine/Slot.h"
#include "engine/TriggerEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class Engine
{
public:
    using SampleData = ::SampleData;
    using SampleBank = ::SampleBank;

    static constexpr int numVoices = 96;
    static constexpr int numSlots = numInstruments;
    static constexpr int roundRobinLayers = 16;

    struct Voice
    {
        bool active = false;
        std::int64_t id = 0; // start order: larger is younger
        int slot = Inst::Other;
        int chokeGroup = -1; // -1 none; the hi-hats use 1
        float gain = 1.0f;   // the slot's linear gain at trigger time

        bool synthOn = false;
        DrumSynthVoice synth;
        float synthWeight = 1.0f, synthPan = 0.0f;

        bool samplePlaying = false;
        const SampleData* sample = nullptr;
        std::shared_ptr<const SampleBank> sampleOwner; // keeps `sample` alive while it plays
        double position = 0.0; // read position in frames
        double rate = 1.0;     // frames per output sample
        float sampleAmp = 1.0f, samplePan = 0.0f;
    };

    Engine();

    // Before playback and whenever the rate changes, while nothing renders. Rates that are not
    // finite and positive mean 44100. Resets the voices and the round-robin counters.
    void prepare (double newSampleRate);

    // Silences every voice (as prepare, without touching the slots).
    void resetVoices();

    // Starts the voices of a hit; a slot outside 0..19 is ignored. Audio thread.
    void triggerSlot (int slot, float velocity, int variation) noexcept;

    // Adds every active voice into out's range. Audio thread.
    void renderVoices (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept;

    // Renders numSamples with each event triggered at its offset (sorted in place, stably, so
    // events at one offset keep their order). Audio thread, and the offline bounce.
    void renderWithEvents (juce::AudioBuffer<float>& buffer, int numSamples, std::vector<TriggerEvent>& events) noexcept;

    // Frees the replaced sample banks that no voice plays any more. Message thread (the
    // processor's timer); returns how many are still waiting.
    int releaseRetired();

    // 1 for the hi-hats (a new hat cuts every sounding hat), else -1.
    static int chokeGroupForSlot (int slot) noexcept;

    int getNumActiveVoices() const noexcept;

    // The one audio-file loader (loops, stems, references, one-shots): WAV, AIFF, FLAC, Ogg
    // Vorbis and MP3, the first 30 seconds, one or two channels. Empty on any failure; a
    // corrupt or hostile file never crashes, and non-finite or absurd sample values read as 0.
    // On failure whyNot (when given) receives the reason, a clause for the user ("it holds no
    // audio").
    static std::shared_ptr<SampleData> loadSampleFile (const juce::File& file, juce::String* whyNot = nullptr);

    // One layer per loaded file, evenly over 0..1 in list order; failed files are dropped.
    // whyNot (when given) receives one entry per file: empty where it loaded, else the reason.
    static std::vector<VelocityLayer> loadVelocityLayers (const juce::Array<juce::File>& files,
                                                          juce::StringArray* whyNot = nullptr);

    Voice voices[numVoices];
    Slot slots[numSlots];
    std::int64_t nextVoiceId = 0;
    double sampleRate = 44100.0;

private:
    void startSynthVoice (int slot, int chokeGroup, float gain, const SynthPatch& patch, float weight, float pan,
                          float semitones, float decayScale, float velocity, std::uint32_t seed) noexcept;
    void startSampleVoice (int slot, int chokeGroup, float gain, const std::shared_ptr<const SampleBank>& bank,
                           RoundRobinCounters& roundRobin, float weight, float pan, float semitones,
                           float velocity) noexcept;
    Voice& allocateVoice() noexcept;
    // A reset voice, started for the slot (allocated, stealing the oldest when all are busy).
    Voice& claimVoice (int slot, int chokeGroup, float gain) noexcept;
    void choke (int group) noexcept;
    void renderSynthPart (Voice& voice, float* left, float* right, int numSamples) noexcept;
    void renderSamplePart (Voice& voice, float* left, float* right, int numSamples) noexcept;

    BankRetireList retiredBanks;
};
