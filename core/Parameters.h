#pragma once

// The 162 host parameters: two global ones, then eight per instrument in table order.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace ParamIds
{
inline constexpr const char* masterGainDb = "masterGainDb";
inline constexpr const char* syncToHost = "syncToHost";

// Slot parameter suffixes; a slot parameter's ID is "<key>.<suffix>".
inline constexpr const char* mode = "mode";
inline constexpr const char* gain = "gain";
inline constexpr const char* pan = "pan";
inline constexpr const char* velSense = "velSense";
inline constexpr const char* mute = "mute";
inline constexpr const char* solo = "solo";
inline constexpr const char* hybSynth = "hybSynth";
inline constexpr const char* hybSample = "hybSample";

inline constexpr const char* slotSuffixes[] = { mode, gain, pan, velSense, mute, solo, hybSynth, hybSample };
} // namespace ParamIds

constexpr int numSlotParameters = 8;
constexpr int numParameters = 2 + 20 * numSlotParameters;

// "<key>.<suffix>" with the instrument index clamped to 0..19.
juce::String makeSlotParamId (int inst, const char* suffix);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Value-to-text functions (the maximum length is ignored).
juce::String masterGainText (float value, int maximumLength);
juce::String slotGainText (float value, int maximumLength);
juce::String velSenseText (float value, int maximumLength);

// The raw-value pointers of every parameter, looked up once so that the audio thread never
// builds an ID string or searches the tree.
struct ParameterPointers
{
    struct Slot
    {
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* pan = nullptr;
        std::atomic<float>* velSense = nullptr;
        std::atomic<float>* mute = nullptr;
        std::atomic<float>* solo = nullptr;
        std::atomic<float>* hybSynth = nullptr;
        std::atomic<float>* hybSample = nullptr;
    };

    std::atomic<float>* masterGainDb = nullptr;
    std::atomic<float>* syncToHost = nullptr;
    std::array<Slot, 20> slots;

    explicit ParameterPointers (juce::AudioProcessorValueTreeState& tree);
};
