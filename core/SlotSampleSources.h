#pragma once

// The sample files behind the slots' banks, as the host state keeps them: per bank (a slot's own
// or one of its extra layers') its velocity layers, each with its range and its files by path.
// Restoring reads the files again; one that is gone or gives no audio is reported by name.

#include "engine/SampleBank.h"
#include "model/InstrumentTable.h"

#include <juce_core/juce_core.h>

#include <vector>

// A slot's own bank and its three extra layers' banks, numbered slot x 4 + (layer + 1).
constexpr int banksPerSlot = 4;
constexpr int numBankTargets = numInstruments * banksPerSlot;
constexpr int bankTarget (int slot, int extraLayer = -1) noexcept { return slot * banksPerSlot + extraLayer + 1; }
constexpr int slotOfTarget (int target) noexcept { return target / banksPerSlot; }
constexpr int extraOfTarget (int target) noexcept { return target % banksPerSlot - 1; }

// What a hostile state may ask to be decoded.
constexpr int maxStoredLayersPerBank = 32;
constexpr int maxStoredFilesPerLayer = 16;
constexpr int maxStoredSampleFiles = 256;
constexpr int maxStoredPathLength = 4096;

struct StoredSampleLayer
{
    float lo = 0.0f, hi = 1.0f;
    juce::StringArray paths; // round-robin order
};
using StoredSampleBank = std::vector<StoredSampleLayer>; // bank order (softest first)

// A saved sample file that gave no audio, and why, in words ("not found" ...).
struct SampleProblem
{
    juce::String path;
    juce::String reason;
};

// The files behind layers just loaded (samples not read from a file are left out).
StoredSampleBank describeLayers (const std::vector<VelocityLayer>& layers);

// "Samples": one "Bank" per non-empty entry ("key", and "extra" 0..2 for a layer's bank), its
// "Layer" children ("lo", "hi") and their "File" children ("path").
void writeSamplesXml (juce::XmlElement& samples, const std::vector<StoredSampleBank>& banks);

// The banks a "Samples" element asks for, checked: unknown keys and layer numbers, relative or
// overlong paths and layers without a file are skipped, ranges clamped into 0..1, counts capped
// by the limits above; a bank named twice keeps its first entry. Entries absent stay empty;
// `listed` tells which banks the element named at all.
std::vector<StoredSampleBank> readSamplesXml (const juce::XmlElement& samples, std::vector<bool>& listed);

// Decodes a stored bank (any thread): the layers of the files that loaded, keeping their saved
// ranges, and a problem for each file that did not.
struct LoadedSampleBank
{
    std::vector<VelocityLayer> layers;
    std::vector<SampleProblem> problems;
};
LoadedSampleBank loadStoredBank (const StoredSampleBank& bank);
