#pragma once

// The user's own kits and grooves: one small XML file each in a per-user folder shared by every
// instance and every host, named after what the user typed.

#include "model/DocumentRecords.h"
#include "core/Groove.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

inline constexpr const char* userPresetExtension = ".duvakpreset";
inline constexpr const char* userGrooveExtension = ".duvakgroove";

// The kit and groove folders below the user data root, created (with their parents) on every call.
juce::File getUserPresetsFolder();
juce::File getUserGroovesFolder();

// The folder's file for a typed name, or no file when the name is empty once made legal (it
// would be a hidden file that no listing shows and no name loads).
juce::File getUserFile (const juce::File& folder, const juce::String& name, const char* extension);

// The name a file saved under the typed name is listed by: the name cleaned of the characters
// file names cannot hold; empty when it would be refused.
juce::String listedUserFileName (const juce::String& name);

// The names (file names without extension, on every platform) of the folder's files with that
// extension, sorted code point by code point. A file named only by the extension gives an
// empty name that nothing could select or load: it is not listed.
std::vector<juce::String> listUserFiles (const juce::File& folder, const char* extension);

// A "DuvaKGroove" element: name, tempo, length and one "H" per hit with its effective instrument.
std::unique_ptr<juce::XmlElement> createGrooveXml (const juce::String& name, const AnalysisResult& result);

// The groove of a groove file's root, named name, genre "User"; hits naming no instrument are
// skipped. Every number is checked and clamped.
Groove readGrooveXml (const juce::XmlElement& root, const juce::String& name);

// A kit or groove file parsed whole; null when missing, unreadable, not XML or nested too deeply.
std::unique_ptr<juce::XmlElement> readUserFileXml (const juce::File& file);
