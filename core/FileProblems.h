#pragma once

// Telling the user why a file gave nothing: audio files that cannot serve as a loop, a stem or a
// reference, and files that could not be written. Each reason is a short clause that follows
// the file's name in a message ("\"kick.wav\" could not be used: the file is empty").

#include "engine/SampleBank.h"

#include <juce_core/juce_core.h>

#include <memory>

// What an audio file serves as: loops and stems must be long enough to analyse, a reference
// one-shot only needs a few milliseconds.
enum class AudioFileUse
{
    loopOrStem,
    reference
};

// A decoded file, or the reason it gives no audio that the use can take (data is then null).
struct DecodedAudioFile
{
    std::shared_ptr<SampleData> data;
    juce::String problem;
};
DecodedAudioFile decodeAudioFileFor (const juce::File& file, AudioFileUse use);

// That only the first part of the named long files was taken (empty for none).
juce::String describeCutFiles (const juce::StringArray& fileNames);

// Why writing the file failed, found by looking at its place: a folder that is a file, one that
// cannot be made or written in, a read-only file or a full disk. Call it after a write failed
// (it makes a missing folder, as the write would have, and tries a file of its own there).
juce::String describeWriteFailure (const juce::File& target);

// Why deleting the file failed.
juce::String describeDeleteFailure (const juce::File& target);
