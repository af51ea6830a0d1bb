#pragma once

// Decoded audio and the velocity-layered sample banks that slots play. Both are immutable once
// built and shared by pointer between the message thread and the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One decoded file: a loop, a stem, a reference hit or a one-shot.
struct SampleData
{
    juce::AudioBuffer<float> buffer; // one or two channels, at least one frame
    double sampleRate = 44100.0;     // the file's own rate
    juce::String name;               // file name with extension, no folder
    juce::String path;               // full path of the file it was read from (saved with the state)
    bool cutShort = false;           // the file went on past the part the loader takes
};

struct VelocityLayer
{
    float lo = 0.0f, hi = 1.0f; // velocity bounds, 0..1
    std::vector<std::shared_ptr<const SampleData>> samples; // played round robin
};

// One counter per velocity layer, advanced on the audio thread with an atomic fetch-and-add.
using RoundRobinCounters = std::vector<std::atomic<std::uint32_t>>;

class SampleBank
{
public:
    // Drops the layers without samples and sorts the rest by lower bound.
    explicit SampleBank (std::vector<VelocityLayer> layers);

    // The first layer holding the velocity, else the nearest (the first of equals); -1 when
    // the bank has no layers.
    int findLayer (float velocity) const noexcept;

    // The layer's sample for this hit: its only one, else the next by round robin (the first
    // one when the counters do not reach the layer). Null for a bad layer index.
    const SampleData* pickSample (int layer, RoundRobinCounters& counters) const noexcept;

    const std::vector<VelocityLayer> layers;
};
