#pragma once

// The immutable snapshots the audio thread previews: the hits in beats for the resynthesis
// preview, and the analysed mono audio for the audio preview. Rebuilt by the message thread
// whenever the hits change.

#include "model/DocumentRecords.h"

#include <vector>

struct PreviewNote
{
    double beat = 0.0; // from the loop start
    int inst = Inst::Kick;
    float velocity = 0.0f;
};

struct PreviewSet
{
    double loopBeats = 16.0;
    double bpm = 120.0;
    std::vector<PreviewNote> notes; // time order
};

struct PreviewAudioSet
{
    double loopBeats = 16.0;
    double bpm = 120.0;
    std::vector<float> audio; // mono, 44100 Hz
};

// Tempo and loop length of a result as the previews use them: bpm above 1 else 120; the loop
// length, else the duration in beats, else 16.
double previewBpm (const AnalysisResult& result) noexcept;
double previewLoopBeats (const AnalysisResult& result) noexcept;

// Hits whose effective instrument is Other (or out of range) are left out.
PreviewSet buildPreviewSet (const AnalysisResult& result);
PreviewAudioSet buildPreviewAudioSet (const AnalysisResult& result);
