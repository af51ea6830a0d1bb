#pragma once

// Kits: sound sets that give some of the twenty slots their own synth patch and mode. The
// factory kits are factory patches shaped by the patch macros. Applying a kit also resets the
// mix of every slot.

#include "model/InstrumentTable.h"
#include "engine/Slot.h"
#include "engine/SynthPatch.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class Engine;

struct Kit
{
    juce::String name;
    juce::String genre;
    std::array<bool, numInstruments> hasPatch {};      // index = instrument; false leaves the factory patch
    std::array<SynthPatch, numInstruments> patch {};   // meaningful where hasPatch is set
    std::array<int, numInstruments> slotMode {};       // SlotMode, meaningful where hasPatch is set

    Kit() = default;
    Kit (const char* kitName, const char* kitGenre);
};

// The mix that applyKit wrote, slot by slot, so that the caller can hand the very same values
// to the host parameters (the audio thread copies those back into the slots every block).
// A kit leaves the velocity sensitivity alone: its entry holds the slot's current value.
using KitMix = std::array<SlotMix, numInstruments>;

// The six kit genres in menu order ("User" is not among them).
std::vector<juce::String> getKitGenres();

// The eleven factory kits in browser order.
std::vector<Kit> createFactoryKits();

// The factory patch of inst (clamped to 0..19) with the macros tune, decay and tone applied.
SynthPatch makeKitPatch (int inst, float tune, float decay, float tone);

// Writes the kit's patches and modes (unset slots get their factory patch and Synth mode),
// resets every slot's mix and switches every extra layer off, all with atomic stores. Leaves
// the velocity sensitivity, the sample banks, the round-robin counters and the extra layers'
// patches and banks alone. Message thread; returns the mix it wrote, slot by slot.
KitMix applyKit (Engine& engine, const Kit& kit);
