#pragma once

// The twenty instruments every part of the system speaks of, their display data and
// default MIDI notes, the live note map, and the stem-name guess.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Inst
{
enum : int
{
    Kick, Snare, Clap, Rim, TomL, TomM, TomH, HatC, HatO, Ride, Crash, Shaker, Tamb, Cowbell,
    Clave, Conga, Bongo, Doum, Tek, Other,
    None,                // no instrument: unmatched key or note, stem left to the classifier
};
} // namespace Inst

constexpr int numInstruments = 20;

struct InstInfo
{
    int id;
    const char* key;       // used in parameter IDs, XML attributes and files
    const char* name;      // display name
    const char* shortName; // upper-case label for lanes and rows
    const char* group;     // family label
    std::uint32_t colour;  // ARGB
    int defaultNote;
};

// The MIDI note of each instrument; written on the message thread, read on the audio thread.
using NoteMap = std::array<std::atomic<int>, numInstruments>;

int clampInst (int index) noexcept;

// Row of the clamped index: below 0 gives "kick", above 19 gives "other".
const InstInfo& getInstInfo (int index) noexcept;

// Row id whose key matches ignoring case, or Inst::None.
int instFromKey (const juce::String& key);

// First instrument (table order) holding the note, or Inst::None.
int instForNote (const int notes[numInstruments], int note) noexcept;

void resetNoteMap (NoteMap& map) noexcept;

// "C3 (60)": pitch class with sharps, octave note / 12 - 2, then the number.
juce::String getMidiNoteLabel (int note);

// Instrument guessed from a stem's file name (no folder, no extension); Inst::Other when
// no keyword matches. Never Inst::None.
int guessInstFromFileName (const juce::String& name);
