#pragma once

// What every fuzz target shares: JUCE set up once, the user folders redirected to a private
// temporary folder, and the checks that a read left nothing out of range or non-finite.

#include "core/DuvaKAudioProcessor.h"

#include <cstddef>
#include <cstdint>

namespace fuzz
{
// JUCE's message manager and the temporary user data root; call once before anything else.
void initialise();

// The private folder the user data root points at.
juce::File getScratchFolder();

// Writes the bytes to the file (replacing it).
void writeFile (const juce::File& file, const std::uint8_t* data, size_t size);

// Aborts with a message when any slot, layer, patch, note, parameter, quantize setting or hit
// holds a value that is not finite or lies outside its range.
void checkProcessor (const DuvaKAudioProcessor& processor);

// Plays every instrument through the processor's audio callback and aborts when the output is
// not finite.
void checkRender (DuvaKAudioProcessor& processor);

[[noreturn]] void fail (const char* what);
} // namespace fuzz
