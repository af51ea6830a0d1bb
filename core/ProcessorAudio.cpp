// The audio callback and the loop preview: live MIDI through the note map, the free-running or
// host-synced transport, the audio and resynthesis previews, the render, master gain and meter.

#include "core/DuvaKAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// After a restart, relocation or wrap, the search window reaches back this many beats, so a note
// at or just before the new position is still played.
constexpr double lookBackBeats = 0.0005;
// This floor keeps the wrap and the divisions by loop length away from zero or tiny loops.
constexpr double minimumLoopBeats = 0.25;
// The host may drift from the expected position by this many beats before the preview relocates to
// it.
constexpr double hostJumpBeats = 0.02;

double loopLengthOf (double loopBeats) noexcept
{
    return loopBeats > minimumLoopBeats ? loopBeats : minimumLoopBeats;
}

// Holds what the play head reported for one block; each flag says whether the field after it is
// valid.
struct HostTransport
{
    bool hasPosition = false;
    bool isPlaying = false;
    double bpm = 0.0;
    bool hasPpq = false;
    double ppq = 0.0;
};

// A missing play head or position leaves everything unset; a non-finite tempo or position counts
// as absent.
HostTransport readHost (juce::AudioPlayHead* playHead) noexcept
{
    HostTransport t;
    if (playHead == nullptr)
        return t;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return t;
    t.hasPosition = true;
    t.isPlaying = position->getIsPlaying();
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
        t.bpm = *bpm;
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        t.hasPpq = true;
        t.ppq = *ppq;
    }
    return t;
}
} // namespace

//==============================================================================
void DuvaKAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

void DuvaKAudioProcessor::rebuildPreviewSet()
{
    previewSet.store (std::make_shared<const PreviewSet> (buildPreviewSet (result)));
}

void DuvaKAudioProcessor::rebuildPreviewAudioSet()
{
    previewAudio.store (std::make_shared<const PreviewAudioSet> (buildPreviewAudioSet (result)));
}

void DuvaKAudioProcessor::setPlaying (bool on)
{
    // Only a change from stopped to playing asks for a restart at the loop start; pressing play
    // while already playing keeps the position.
    if (on && ! playing.load())
        restartRequested.store (true);
    playing.store (on);
}

//==============================================================================
void DuvaKAudioProcessor::pushSlotToParameters (int inst)
{
    // Re-sends the engine slot's current mix to the host parameters, so the two agree.
    setSlotMix (inst, getSlotMix (inst));
}

DuvaKAudioProcessor::SlotMix DuvaKAudioProcessor::getSlotMix (int inst) const
{
    return loadSlotMix (engine.slots[clampInst (inst)]);
}

// Both the engine slot and the host parameters receive the mix. Because copyParametersIntoSlots
// copies the parameters back into the slots every block, the parameters are what lasts.
void DuvaKAudioProcessor::setSlotMix (int inst, const SlotMix& mix)
{
    inst = clampInst (inst);
    storeSlotMix (engine.slots[inst], mix);

    setSlotParameter (inst, ParamIds::mode, (float) mix.mode);
    setSlotParameter (inst, ParamIds::gain, mix.gainDb);
    setSlotParameter (inst, ParamIds::pan, mix.pan);
    setSlotParameter (inst, ParamIds::mute, mix.mute ? 1.0f : 0.0f);
    setSlotParameter (inst, ParamIds::solo, mix.solo ? 1.0f : 0.0f);
    setSlotParameter (inst, ParamIds::hybSynth, mix.hybSynth);
    setSlotParameter (inst, ParamIds::hybSample, mix.hybSample);
    setSlotParameter (inst, ParamIds::velSense, mix.velSense);
}

//==============================================================================
void DuvaKAudioProcessor::copyParametersIntoSlots() noexcept
{
    for (int i = 0; i < numInstruments; ++i)
    {
        const auto& p = params.slots[(size_t) i];
        Slot& s = engine.slots[i];
        const float mode = p.mode->load();
        // A NaN mode falls back to Synth; otherwise the float is truncated, so 2.0 becomes mode 2.
        s.mode.store (std::isfinite (mode) ? (int) mode : (int) SlotMode::Synth);
        s.gainDb.store (p.gain->load());
        s.pan.store (p.pan->load());
        // Switches stored as floats count as on above 0.5.
        s.mute.store (p.mute->load() > 0.5f);
        s.solo.store (p.solo->load() > 0.5f);
        s.hybSynth.store (p.hybSynth->load());
        s.hybSample.store (p.hybSample->load());
        s.velSense.store (p.velSense->load());
    }
}

void DuvaKAudioProcessor::addEvent (int offset, int slot, float velocity) noexcept
{
    // The running event number wraps instead of overflowing after 2^31 events.
    eventCounter = (int) ((unsigned) eventCounter + 1u);
    // Events beyond the reserved capacity are dropped, so the audio thread never grows the vector.
    if (blockEvents.size() < blockEvents.capacity())
        blockEvents.push_back ({ offset, slot, velocity, eventCounter });
}

void DuvaKAudioProcessor::collectMidiEvents (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Copies the note map once, so the whole block uses one mapping even if the map changes
    // meanwhile.
    int notes[numInstruments];
    for (int i = 0; i < numInstruments; ++i)
        notes[i] = noteMap[(size_t) i].load (std::memory_order_relaxed);

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        // Only note-ons with a non-zero velocity are taken, on any channel; velocity 0 would be a
        // note-off.
        if (metadata.numBytes < 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
            continue;
        // An index at or past numInstruments means no slot takes this note.
        const int inst = instForNote (notes, data[1]);
        if (inst >= numInstruments)
            continue;
        // The sample position is kept inside the block, so 600 in a 512-sample block becomes 511.
        const int offset = juce::jlimit (0, std::max (0, numSamples - 1), metadata.samplePosition);
        // MIDI velocity 1..127 becomes about 0.008..1.
        addEvent (offset, inst, (float) data[2] * (1.0f / 127.0f));
    }
}

void DuvaKAudioProcessor::playAudioPreview (juce::AudioBuffer<float>& buffer, const PreviewAudioSet& set,
                                            double sampleRate) noexcept
{
    const auto len = set.audio.size();
    const double lenD = (double) len;
    // The snapshot runs at 44100 Hz, so at a 48000 Hz host the read position advances 0.91875
    // samples per output sample.
    const double step = 44100.0 / sampleRate;
    const float* audio = set.audio.data();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // A position from a longer, replaced snapshot is brought back inside this one.
    if (! (audioSamplePos >= 0.0 && audioSamplePos < lenD))
        audioSamplePos = std::isfinite (audioSamplePos) ? std::fmod (std::abs (audioSamplePos), lenD) : 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Interpolates linearly between this sample and the next; the last sample blends into the
        // first, so the loop seam stays continuous.
        const auto idx = (size_t) audioSamplePos % len;
        const auto next = (idx + 1) % len;
        const float frac = (float) (audioSamplePos - std::floor (audioSamplePos));
        const float v = (1.0f - frac) * audio[idx] + frac * audio[next];
        left[i] += v;
        if (right != nullptr)
            right[i] += v;
        audioSamplePos += step;
        if (audioSamplePos >= lenD)
            audioSamplePos -= lenD;
    }
    // The fraction of the loop played, read by the playhead display.
    playPosition.store ((float) (audioSamplePos / lenD), std::memory_order_relaxed);
}

void DuvaKAudioProcessor::emitPreviewEvents (const PreviewSet& set, int numSamples, double tempo,
                                             double sampleRate) noexcept
{
    const double loop = loopLengthOf (set.loopBeats);
    // Seconds per beat, with the tempo held at 1 BPM or more.
    const double spb = 60.0 / (tempo > 1.0 ? tempo : 1.0);
    double pos = loopBeatPos;
    if (! (pos >= 0.0 && pos < loop)) // a shorter snapshot replaced a longer one
    {
        pos = std::isfinite (pos) ? std::fmod (std::abs (pos), loop) : 0.0;
        previewLookBack = true;
    }

    int off = 0;
    while (off < numSamples)
    {
        // The number of samples left to the loop end, at least one so every pass advances. For
        // example, 0.5 beat left at 120 BPM and 48 kHz is 12000 samples.
        const double toEnd = std::max (1.0, (loop - pos) * spb * sampleRate);
        // Splits the block at the loop end, so notes after the wrap are searched in the next chunk
        // from beat 0.
        const int chunk = (int) std::min ((double) (numSamples - off), toEnd);
        const double chunkBeats = chunk / sampleRate / spb;
        const double from = previewLookBack ? pos - lookBackBeats : pos;
        const double to = pos + chunkBeats;

        for (const auto& note : set.notes)
            if (note.beat >= from && note.beat < to)
                addEvent ((int) std::llround ((note.beat - pos) * spb * sampleRate) + off, note.inst, note.velocity);

        previewLookBack = false;
        off += chunk;
        pos += chunkBeats;
        // After a wrap the look-back is switched on, so a note on beat 0 of the new lap is caught.
        if (pos >= loop)
        {
            pos -= loop;
            previewLookBack = true;
        }
    }
    loopBeatPos = pos;
    playPosition.store ((float) (pos / loop), std::memory_order_relaxed);
}

void DuvaKAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;
    buffer.clear();
    // Falls back to 44100 Hz when the host has not given a sample rate.
    const double sr = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    // Copying the parameters before any event is rendered makes this block use the host's current
    // values.
    copyParametersIntoSlots();

    blockEvents.clear();
    collectMidiEvents (midi, n);

    // Transport.
    // A SYNC state restored into the Standalone would otherwise silence PLAY there for good.
    const bool sync = hasHostTransport() && params.syncToHost->load() > 0.5f;
    HostTransport host;
    bool isPlaying = false;
    if (sync)
    {
        host = readHost (getPlayHead());
        isPlaying = host.hasPosition && host.isPlaying;
    }
    else
    {
        isPlaying = playing.load (std::memory_order_relaxed);
    }

    if (! isPlaying)
    {
        wasSynced = false;
    }
    else
    {
        if (restartRequested.exchange (false))
        {
            loopBeatPos = 0.0;
            audioSamplePos = 0.0;
            wasSynced = false;
            previewLookBack = true;
        }

        const int original = previewOriginal.load (std::memory_order_relaxed);
        const auto audioSet = previewAudio.load();
        const auto noteSet = previewSet.load();

        double loop = 16.0;
        // The loop length comes from the snapshot the chosen preview plays, or is 16 beats when
        // that snapshot is missing.
        if (original == 0 ? noteSet != nullptr : audioSet != nullptr)
            loop = loopLengthOf (original == 0 ? noteSet->loopBeats : audioSet->loopBeats);

        if (sync && host.hasPpq)
        {
            const double tempo = host.bpm > 1.0 ? host.bpm : 120.0;
            // Where the host should be if it ran on from the last block. For example, 512 samples
            // at 48 kHz and 120 BPM advance about 0.0213 beats.
            const double expected = lastHostPpq + (n / sr) * (tempo / 60.0);
            // Relocates on the first synced block, or when the host jumps by more than the
            // tolerance, as on a seek or a cycle wrap.
            const bool relocate = ! wasSynced || std::abs (host.ppq - expected) > hostJumpBeats;
            lastHostPpq = host.ppq;
            wasSynced = true;
            if (relocate)
            {
                // Folds the host position into the loop and wraps negative values up, so ppq -1 in
                // a 16-beat loop becomes 15.
                double pos = std::fmod (host.ppq, loop);
                if (pos < 0.0)
                    pos += loop;
                loopBeatPos = pos;
                // The audio preview moves to the same fraction of its snapshot.
                if (audioSet != nullptr)
                    audioSamplePos = (double) audioSet->audio.size() * pos / loop;
                previewLookBack = true;
            }
        }
        else if (sync)
        {
            wasSynced = false;
        }

        if (original == 1)
        {
            if (audioSet != nullptr && ! audioSet->audio.empty())
                playAudioPreview (buffer, *audioSet, sr);
        }
        else if (noteSet != nullptr && ! noteSet->notes.empty())
        {
            // The note preview follows the host tempo while synced, and its own snapshot tempo
            // otherwise.
            const double tempo = (sync && host.hasPpq && host.bpm > 1.0) ? host.bpm : noteSet->bpm;
            emitPreviewEvents (*noteSet, n, tempo, sr);
        }
    }

    // Live MIDI events and preview events are rendered together in one pass.
    engine.renderWithEvents (buffer, n, blockEvents);

    const float g = params.masterGainDb->load();
    // Converts dB to a linear gain, so -6 dB gives about 0.501; at -100 dB or below the output is
    // silenced.
    const float gain = g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f;
    buffer.applyGain (gain);

    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, n));
    // The peak meter decays: the held value drops by 10% per block unless this block's peak is
    // higher.
    outputPeak.store (std::max (outputPeak.load (std::memory_order_relaxed) * 0.9f, peak), std::memory_order_relaxed);
}
