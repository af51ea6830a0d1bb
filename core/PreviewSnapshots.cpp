/*
 * Derives the tempo and loop length that both previews use, and builds their snapshots from an
 * analysis result. Because both builders share previewBpm and previewLoopBeats, the note preview
 * and the audio preview loop over the same length.
 */
#include "core/PreviewSnapshots.h"

double previewBpm (const AnalysisResult& result) noexcept
{
    return result.bpm > 1.0 ? result.bpm : 120.0;
}

double previewLoopBeats (const AnalysisResult& result) noexcept
{
    if (result.loopBeats > 0.0)
        return result.loopBeats;
    // For example, 8 seconds at 120 BPM gives 16 beats.
    if (result.durationSec > 0.0)
        return result.durationSec * previewBpm (result) / 60.0;
    return 16.0;
}

PreviewSet buildPreviewSet (const AnalysisResult& result)
{
    PreviewSet set;
    set.bpm = previewBpm (result);
    set.loopBeats = previewLoopBeats (result);
    set.notes.reserve (result.hits.size());
    for (const auto& hit : result.hits)
    {
        const int inst = hit.effectiveInst();
        if (inst < 0 || inst >= Inst::Other)
            continue;
        // Converts seconds to beats; at 120 BPM a hit at 1.5 s sits on beat 3.
        set.notes.push_back ({ set.bpm * hit.time / 60.0, inst, hit.velocity });
    }
    return set;
}

PreviewAudioSet buildPreviewAudioSet (const AnalysisResult& result)
{
    PreviewAudioSet set;
    set.bpm = previewBpm (result);
    set.loopBeats = previewLoopBeats (result);
    set.audio = result.analysisAudio;
    return set;
}
