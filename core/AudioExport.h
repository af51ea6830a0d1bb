#pragma once

// The offline bounce of the resynthesised loop (the hits played through a private copy of the
// engine's slots) and its 24-bit WAV file.

#include "model/DocumentRecords.h"
#include "engine/Engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// The longest bounce, in frames: ten minutes at 48 kHz (about 230 MB of float audio), so a
// hostile loop length never asks for gigabytes.
constexpr std::int64_t maxBounceFrames = 600LL * 48000;

// The rate a bounce runs at: the host's, or 44100 when it is not finite and positive.
double bounceSampleRate (double hostSampleRate) noexcept;

// Frames of a bounce: the loop's length (4 s when it has none) at the rate, rounded up, at
// least 1 and at most maxBounceFrames.
int bounceLengthFrames (double durationSec, double sampleRate) noexcept;

// Copies every setting of a slot (mode, patch, shared sample banks, mix, extra layers) into
// another engine's slot; the round-robin counters stay. Safe while the source plays.
void copySlotSettings (const Slot& source, Slot& destination);

// The peak a loud bounce is brought down to: -0.3 dBFS, so that 24-bit PCM never clips it.
constexpr float bounceCeilingDb = -0.3f;

// Scales the whole buffer by one gain to a peak of bounceCeilingDb when its peak exceeds full
// scale; leaves it untouched when it fits. Coincident hits sum far above 1 (four at full
// velocity peak near 1.7), which the integer PCM of the file would otherwise cut off.
void fitBouncePeak (juce::AudioBuffer<float>& audio);

// Stereo bounce of the hits through a private engine with the source's slot settings,
// including mute and solo; no tail, no master gain, its peak fitted below full scale. The same
// inputs give the same audio.
juce::AudioBuffer<float> renderResynthBounce (const Engine& source, const std::vector<Hit>& hits,
                                              double durationSec, double sampleRate);

// 24-bit integer PCM WAV. True only when the whole file was written and has replaced the
// target; otherwise the target is untouched.
bool writeWavFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target);

// The drag-out name of a bounce: the export base name followed by " (resynth)".
juce::String resynthExportBaseName (const juce::File& sourceFile);

// Writes a uniquely named ".wav" in the drag-file folder for dragging out; its full path, or
// an empty string when writing failed.
juce::String exportWavToTempFile (const juce::AudioBuffer<float>& audio, double sampleRate,
                                  const juce::String& baseName);
