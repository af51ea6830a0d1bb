#pragma once

// The host state's binary wrapper and the checked reading of values from untrusted XML (state
// blobs, kit and groove files). A value that is absent, not a number or not finite keeps its
// fallback; every other one is clamped into its range, in double precision before any narrowing.

#include "engine/SynthPatch.h"

#include <juce_core/juce_core.h>

#include <memory>

// The XML inside a "VC2!" blob: at least 9 bytes, the magic, a positive length, then
// min(size - 8, length) bytes of valid UTF-8. Null when any of that fails or the text does not
// parse (or is not safe to parse: see parseXmlText).
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

// XML text parsed whole; null when it is not XML, nests too deeply, declares a document type or
// holds a processing instruction after the XML declaration (each of which the parser mishandles).
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

// The deepest element nesting of XML text, over-estimated rather than under (the parser
// recurses once per level, so hostile nesting would exhaust the stack).
int estimateXmlNesting (const juce::String& text);

double readNumber (const juce::XmlElement& e, juce::StringRef name, double fallback, double lo, double hi);
float readFloat (const juce::XmlElement& e, juce::StringRef name, float fallback, float lo, float hi);
// The whole part of the number, clamped (numbers are read as doubles, so no integer overflow).
int readInteger (const juce::XmlElement& e, juce::StringRef name, int fallback, int lo, int hi);
// True when the text's first character after white space is 1, t, T, y or Y.
bool readFlag (const juce::XmlElement& e, juce::StringRef name, bool fallback);

// Whether the path names a regular file. Files a state names are opened only then: a device or
// a pipe named by a hostile state could block the reader for ever.
bool isRegularFile (const juce::File& file);

// A "Patch" element: each parameter id present with a finite value replaces start's value,
// then every value is clamped into its range and integer rows are rounded.
SynthPatch readPatchXml (const juce::XmlElement& patch, SynthPatch start);
void writePatchXml (juce::XmlElement& patch, const SynthPatch& values);
