#pragma once

// The hit list as a Standard MIDI File: one track with the tempo, 4/4 and one note per
// exported hit, through the note map and the quantize settings.

#include "model/DocumentRecords.h"
#include "model/InstrumentTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The tempo a file can declare: a tempo event holds 1..0xFFFFFF microseconds per quarter, so
// tempi below about 3.58 BPM (including 0) become that floor; a non-finite tempo means 120.
double midiExportTempo (double bpm) noexcept;

// One track at the settings' resolution. Note times and the grid follow midiExportTempo, so
// the notes sit where the declared tempo puts them. The track ends at loopBeats (whole loops
// line up when a sequencer repeats the file), or at its last event when that is later; 0 or
// less ends it at its last event.
juce::MidiFile buildMidiFile (const std::vector<Hit>& hits, const NoteMap& notes, double bpm,
                              const QuantizeSettings& settings, double loopBeats = 0.0);

// True only when the whole file was written and has replaced the target; otherwise the
// target is untouched.
bool writeMidiFile (const juce::MidiFile& midi, const juce::File& target);

// Writes a uniquely named ".mid" in the drag-file folder for dragging out; its full path, or
// an empty string when writing failed.
juce::String exportMidiToTempFile (const std::vector<Hit>& hits, const NoteMap& notes, double bpm,
                                   const QuantizeSettings& settings, const juce::String& baseName,
                                   double loopBeats = 0.0);

// The loop file's name without extension when it exists as a file, else "DUVA-K Export".
juce::String exportBaseName (const juce::File& sourceFile);
