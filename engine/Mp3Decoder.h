#pragma once

// MPEG audio (".mp3": layers 1 to 3) decoded with libmpg123, for the sample loader.

#include <juce_audio_basics/juce_audio_basics.h>

// Decodes the stream from its current position: at most maxSeconds at the stream's own rate,
// one or two channels of float samples, the encoder's delay and padding removed where the
// stream says them. The buffer grows as frames decode (never sized from the stream's length
// claims), so memory stays within maxSeconds of audio. A stream that opens at no valid frame,
// at a rate above maxRate, or that fails before any audio gives false with the buffer emptied;
// a damaged tail or a change of rate or channel count ends the audio where it happens.
// Safe to call from several threads at once.
bool decodeMp3 (juce::InputStream& in, double maxSeconds, double maxRate, juce::AudioBuffer<float>& buffer,
                double& sampleRate);
