// The user's kits and grooves: saved from, and loaded into, the document (message thread).

#include "core/DuvaKAudioProcessor.h"

#include "core/UserFiles.h"

namespace
{
// Written through a temporary file beside the target, which replaces the old file only when
// the whole write succeeded.
bool writeUserFile (const juce::XmlElement& xml, const juce::File& file)
{
    // An empty File is what getUserFile returns for a name that is empty once made legal; refusing
    // it here means such a name makes no write at all.
    return file != juce::File() && xml.writeTo (file);
}

bool deleteUserFile (const juce::File& file)
{
    // The same empty-File guard as the write. The result is also false when the file is absent or
    // cannot be removed.
    return file != juce::File() && file.deleteFile();
}
} // namespace

// The whole engine state from createEngineXml, tagged with the typed name. Saving under a name
// that is already listed replaces that file.
bool DuvaKAudioProcessor::saveUserPreset (const juce::String& name)
{
    auto xml = createEngineXml();
    xml->setAttribute ("name", name);
    return writeUserFile (*xml, getUserFile (getUserPresetsFolder(), name, userPresetExtension));
}

bool DuvaKAudioProcessor::loadUserPreset (const juce::String& name)
{
    // Null for a missing, oversized, non-UTF-8 or unparseable file. In that case the engine keeps
    // its state and no listener is told.
    const auto xml = readUserFileXml (getUserFile (getUserPresetsFolder(), name, userPresetExtension));
    if (xml == nullptr)
        return false;
    readEngineXml (*xml);
    // Listeners hear of the change only after readEngineXml has applied the whole file.
    notifyListeners();
    return true;
}

std::vector<juce::String> DuvaKAudioProcessor::listUserPresets() const
{
    return listUserFiles (getUserPresetsFolder(), userPresetExtension);
}

bool DuvaKAudioProcessor::deleteUserPreset (const juce::String& name)
{
    return deleteUserFile (getUserFile (getUserPresetsFolder(), name, userPresetExtension));
}

bool DuvaKAudioProcessor::saveUserGroove (const juce::String& name)
{
    // An analysis without hits is not saved, since loadUserGroove would refuse such a file anyway.
    if (result.hits.empty())
        return false;
    const auto xml = createGrooveXml (name, result);
    return writeUserFile (*xml, getUserFile (getUserGroovesFolder(), name, userGrooveExtension));
}

bool DuvaKAudioProcessor::loadUserGroove (const juce::String& name)
{
    const auto xml = readUserFileXml (getUserFile (getUserGroovesFolder(), name, userGrooveExtension));
    if (xml == nullptr)
        return false;
    const Groove groove = readGrooveXml (*xml, name);
    // A file whose hits were all skipped for naming no instrument leaves the current groove in
    // place and reports failure.
    if (groove.hits.empty())
        return false;
    applyGroove (groove);
    return true;
}

std::vector<juce::String> DuvaKAudioProcessor::listUserGrooves() const
{
    return listUserFiles (getUserGroovesFolder(), userGrooveExtension);
}

bool DuvaKAudioProcessor::deleteUserGroove (const juce::String& name)
{
    return deleteUserFile (getUserFile (getUserGroovesFolder(), name, userGrooveExtension));
}

bool DuvaKAudioProcessor::userPresetExists (const juce::String& name) const
{
    // Uses the same name-to-file mapping as saving, so two typed names that become one legal name
    // are one file. A name with no legal form maps to the empty File, which never exists.
    return getUserFile (getUserPresetsFolder(), name, userPresetExtension).existsAsFile();
}

bool DuvaKAudioProcessor::userGrooveExists (const juce::String& name) const
{
    return getUserFile (getUserGroovesFolder(), name, userGrooveExtension).existsAsFile();
}
