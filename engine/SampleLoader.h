#pragma once

// The process-wide audio format manager behind Engine::loadSampleFile.

#include <juce_audio_formats/juce_audio_formats.h>

// WAV, AIFF, FLAC and Ogg Vorbis (registration order, WAV first; MP3 is decoded apart, see
// Mp3Decoder.h); created once on first use, read-only afterwards, destroyed when the module
// unloads.
juce::AudioFormatManager& getAudioFormatManager();

// The loader takes at most this much of a file, from its start.
inline constexpr double maxSampleFileSeconds = 30.0;
