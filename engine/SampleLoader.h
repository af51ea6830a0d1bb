#pragma once

// The process-wide audio format manager behind Engine::loadSampleFile.

#include <juce_audio_formats/juce_audio_formats.h>

// WAV, AIFF, FLAC, Ogg Vorbis and MP3 (registration order, WAV first); created once on first
// use, read-only afterwards, destroyed when the module unloads.
juce::AudioFormatManager& getAudioFormatManager();
