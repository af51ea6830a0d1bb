#pragma once

// Audio files the tests write for themselves.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// A mono 24-bit WAV of the samples, replacing any file of that name.
inline juce::File writeMonoWav (const juce::File& file, const std::vector<float>& samples, double rate = 44100.0)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
    juce::AudioBuffer<float> b (1, (int) samples.size());
    b.copyFrom (0, 0, samples.data(), (int) samples.size());
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    return file;
}
