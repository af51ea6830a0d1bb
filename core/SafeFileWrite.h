#pragma once

// Writing a file so that a failure never damages what was there, and naming the temporary
// files that drag-out exports leave for the host to pick up.

#include <juce_core/juce_core.h>

#include <functional>

// Writes through a fresh sibling of the target: writeContent fills the stream; the target is
// replaced only when writeContent returned true and the stream still reports success after
// flushing. Otherwise the target is untouched and false is returned. The sibling is removed in
// every case; the target's folder is created when missing.
bool writeFileSafely (const juce::File& target, size_t bufferSize,
                      const std::function<bool (juce::OutputStream&)>& writeContent);

// A new, empty file in folder named after baseName (made legal), an underscore, a token and the
// extension (with its dot). The token joins the wall clock with a process-wide counter and a
// random part, and a name already taken is never reused, so exports started together (even
// from several plug-in instances) get different files. Returns an empty File when no file
// could be created there.
juce::File createUniqueExportFile (const juce::File& folder, const juce::String& baseName,
                                   const juce::String& extension);
