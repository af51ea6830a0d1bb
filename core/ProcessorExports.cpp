// The processor's MIDI and WAV exports: thin adapters from the document to the export modules.

#include "core/AudioExport.h"
#include "core/DuvaKAudioProcessor.h"
#include "core/MidiExport.h"

bool DuvaKAudioProcessor::exportMidi (const juce::File& target, const QuantizeSettings& settings)
{
    // Returns what writeMidiFile reports. The settings are passed to the builder, and the
    // document's hits are passed read-only.
    return writeMidiFile (buildMidiFile (result.hits, noteMap, result.bpm, settings, result.loopBeats), target);
}

juce::String DuvaKAudioProcessor::exportMidiForDrag (const QuantizeSettings& settings)
{
    // The temporary MIDI file is named from the loaded loop's file; after a groove or stems,
    // sourceFile is empty.
    return exportMidiToTempFile (result.hits, noteMap, result.bpm, settings, exportBaseName (sourceFile),
                                 result.loopBeats);
}

juce::AudioBuffer<float> DuvaKAudioProcessor::renderResynth (double sampleRate)
{
    // Renders the engine's current sound over the result's duration, however far the hits extend.
    return renderResynthBounce (engine, result.hits, result.durationSec, sampleRate);
}

bool DuvaKAudioProcessor::exportAudio (const juce::File& target)
{
    // The one rate drives both the render and the WAV header, so the file plays back at the speed
    // it was rendered.
    const double rate = bounceSampleRate (getSampleRate());
    return writeWavFile (renderResynth (rate), rate, target);
}

juce::String DuvaKAudioProcessor::exportAudioForDrag()
{
    const double rate = bounceSampleRate (getSampleRate());
    return exportWavToTempFile (renderResynth (rate), rate, resynthExportBaseName (sourceFile));
}
