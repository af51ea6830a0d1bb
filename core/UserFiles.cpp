/*
 * Finds, names, lists and reads the user's kit and groove files, and turns an analysis result into
 * groove XML and back. The folders sit below the platform's user data root. getUserFile passes
 * every typed name through listedUserFileName, so saving, loading and listing agree on one legal
 * name. Reading goes through readUserFileXml, which bounds size and checks UTF-8 before parsing.
 * readGrooveXml then clamps every number it takes.
 */
#include "core/UserFiles.h"

#include "core/StateFormat.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bounds for hit times, tempo and loop length in readGrooveXml. Out-of-range values are clamped to
// them, not rejected.
constexpr double maxTimeSec = 3600.0;
constexpr double minBpm = 1.0, maxBpm = 1000.0;
constexpr double minLoopBeats = 0.25, maxLoopBeats = 1024.0;
// Kit and groove files are a few kilobytes; anything far larger is not one of ours.
constexpr juce::int64 maxUserFileBytes = 16 * 1024 * 1024;

juce::File getUserFolder (const char* name)
{
    const juce::File folder = platform::getUserDataRoot().getChildFile ("Quillfern Audio/DUVA-K").getChildFile (name);
    // Created on every call so a save can write at once. A failure to create the folder is not
    // reported here.
    folder.createDirectory();
    return folder;
}
} // namespace

juce::File getUserPresetsFolder()
{
    return getUserFolder ("UserPresets");
}

juce::File getUserGroovesFolder()
{
    return getUserFolder ("UserGrooves");
}

juce::File getUserFile (const juce::File& folder, const juce::String& name, const char* extension)
{
    const juce::String legal = listedUserFileName (name);
    if (legal.isEmpty())
        return {};
    // The extension is appended as given: "Kit 1" with ".duvakpreset" gives "Kit 1.duvakpreset".
    return folder.getChildFile (legal + extension);
}

juce::String listedUserFileName (const juce::String& name)
{
    return juce::File::createLegalFileName (name);
}

std::vector<juce::String> listUserFiles (const juce::File& folder, const char* extension)
{
    std::vector<juce::String> names;
    // Not recursive, files only, matched by the extension's wildcard.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
    {
        // The pattern guarantees the suffix; JUCE's own split keeps the whole name of a file
        // that starts with its only dot.
        const juce::String name = file.getFileName().dropLastCharacters ((int) std::strlen (extension));
        if (name.isNotEmpty())
            names.push_back (name);
    }
    // Sorted so the listing does not depend on the order in which the directory returns entries.
    std::sort (names.begin(), names.end());
    return names;
}

std::unique_ptr<juce::XmlElement> createGrooveXml (const juce::String& name, const AnalysisResult& result)
{
    auto root = std::make_unique<juce::XmlElement> ("DuvaKGroove");
    root->setAttribute ("name", name);
    root->setAttribute ("bpm", result.bpm);
    root->setAttribute ("loopBeats", result.loopBeats);
    for (const Hit& h : result.hits)
    {
        auto* e = root->createNewChildElement ("H");
        e->setAttribute ("t", h.time);
        e->setAttribute ("v", (double) h.velocity);
        // clampInst keeps the effective instrument inside the table, so getInstInfo always has a
        // key to write.
        e->setAttribute ("inst", getInstInfo (clampInst (h.effectiveInst())).key);
    }
    return root;
}

Groove readGrooveXml (const juce::XmlElement& root, const juce::String& name)
{
    // A missing or non-numeric tempo reads as 120 bpm, and a missing length reads as 4 beats.
    Groove g (name, "User", readNumber (root, "bpm", 120.0, minBpm, maxBpm),
              readNumber (root, "loopBeats", 4.0, minLoopBeats, maxLoopBeats));
    for (const auto* e : root.getChildIterator())
    {
        if (e->getTagName() != "H")
            continue;
        const int inst = instFromKey (e->getStringAttribute ("inst"));
        if (inst == Inst::None)
            continue;
        // A missing time reads as 0 seconds and a missing velocity as 0.8, each clamped into its
        // range.
        g.hits.push_back ({ readNumber (*e, "t", 0.0, 0.0, maxTimeSec), inst, readFloat (*e, "v", 0.8f, 0.0f, 1.0f) });
    }
    return g;
}

std::unique_ptr<juce::XmlElement> readUserFileXml (const juce::File& file)
{
    // Size is checked before loading, so an oversized file is never read into memory.
    if (! file.existsAsFile() || file.getSize() > maxUserFileBytes)
        return {};
    juce::MemoryBlock data;
    // An empty file is refused rather than parsed.
    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};
    // The text functions walk UTF-8 sequence by sequence; broken sequences are refused up front.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data.getData()), (int) data.getSize()))
        return {};
    return parseXmlText (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}
