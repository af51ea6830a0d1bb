/*
 * Tests for the kit and groove files kept in the user folder. Each test points the user data root
 * at a fresh temporary folder, saves through the processor, and then reads the files on disk or
 * loads them into a second processor. Kits are XML files named after the typed name with its
 * illegal characters dropped, and a name left empty by that is refused. Groove loading accepts
 * loosely written files and clamps or defaults bad numbers. A file that cannot be loaded leaves
 * the result and the listeners untouched.
 */
#include "core/DuvaKAudioProcessor.h"
#include "core/UserFiles.h"
#include "engine/FactoryPatches.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Counts processorChanged notifications, so a test can check that a refused load notified no one.
struct CountingListener : DuvaKAudioProcessor::Listener
{
    int calls = 0;
    void processorChanged() override { ++calls; }
};

// Every test works in its own temporary user folder, never the real home.
class UserFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile gives a unique path that does not exist yet, and createDirectory turns
        // that path into the test's user root.
        root = juce::File::createTempFile ("duvak-user");
        ASSERT_TRUE (root.createDirectory());
        platform::setUserDataRootForTesting (root);
        processor.addListener (&listener);
    }

    // The listener is removed first, because the processor must not keep a pointer to it once the
    // fixture is torn down. Passing an empty File clears the test root.
    void TearDown() override
    {
        processor.removeListener (&listener);
        platform::setUserDataRootForTesting (juce::File());
        root.deleteRecursively();
    }

    // Both helpers resolve inside the folders under the test root, so they find exactly the files
    // the processor wrote.
    juce::File kitFile (const juce::String& fileName) { return getUserPresetsFolder().getChildFile (fileName); }
    juce::File grooveFile (const juce::String& fileName) { return getUserGroovesFolder().getChildFile (fileName); }

    juce::File root;
    DuvaKAudioProcessor processor;
    CountingListener listener;
};
} // namespace

TEST_F (UserFiles, KitsAreSavedListedLoadedAndDeleted)
{
    // The getters alone are enough for the folders to exist, with nothing saved yet.
    EXPECT_EQ (getUserPresetsFolder(), root.getChildFile ("Quillfern Audio/DUVA-K/UserPresets"));
    EXPECT_TRUE (getUserGroovesFolder().isDirectory());

    // Every value is set away from its default, so the round trip below can tell a loaded value
    // from a reset one.
    SynthPatch patch = getFactoryPatch (Inst::Kick);
    patch[SynthParam::TonPitch] = 61.0f;
    processor.engine.slots[Inst::Kick].patch.store (patch);
    SlotMix mix;
    mix.gainDb = -3.0f;
    mix.mode = SlotMode::Hybrid;
    processor.setSlotMix (Inst::Kick, mix);
    processor.noteMap[Inst::Kick].store (35);
    processor.addHit (0.25, Inst::Snare, 0.7f);

    ASSERT_TRUE (processor.saveUserPreset ("My Kit"));
    // The colon and slash are dropped from the file name, giving "Kit AB", while the name
    // attribute keeps the typed text.
    ASSERT_TRUE (processor.saveUserPreset ("Kit: A/B"));
    ASSERT_TRUE (kitFile ("My Kit.duvakpreset").existsAsFile());
    const auto xml = juce::parseXML (kitFile ("Kit AB.duvakpreset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DuvaKEngine");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Kit: A/B");
    EXPECT_EQ (xml->getNumChildElements(), 21);
    // Saved kits use CRLF line endings on every platform.
    EXPECT_TRUE (kitFile ("My Kit.duvakpreset").loadFileAsString().contains ("\r\n"));

    // These check what listing skips: a folder with the preset extension, other extensions, and a
    // file whose name is only the extension.
    juce::File (kitFile ("beta.duvakpreset")).replaceWithText ("<DuvaKEngine/>");
    juce::File (kitFile ("alpha.duvakpreset")).replaceWithText ("<DuvaKEngine/>");
    juce::File (kitFile ("Alpha.duvakpreset")).replaceWithText ("<DuvaKEngine/>");
    kitFile ("folder.duvakpreset").createDirectory();
    kitFile ("other.txt").replaceWithText ("x");
    kitFile (".duvakpreset").replaceWithText ("<DuvaKEngine/>"); // a name of nothing: not listed
    // Listing is case-sensitive by code point, so "Alpha" sorts before "Kit AB" and "alpha" after
    // "My Kit".
    std::vector<juce::String> expected { "Alpha", "Kit AB", "My Kit", "alpha", "beta" };
    // Where file names fold case (Windows), "Alpha" replaced "alpha": one kit, the later spelling.
    if (! juce::File::areFileNamesCaseSensitive())
        expected.erase (std::find (expected.begin(), expected.end(), "alpha"));
    EXPECT_EQ (processor.listUserPresets(), expected);

    // The fresh processor already holds a hit of its own, which shows that loading a kit replaces
    // the sound settings but leaves the hits alone.
    DuvaKAudioProcessor fresh;
    fresh.addHit (1.0, Inst::Clap, 0.5f);
    ASSERT_TRUE (fresh.loadUserPreset ("My Kit"));
    EXPECT_TRUE (fresh.engine.slots[Inst::Kick].patch.load() == patch);
    EXPECT_EQ (fresh.engine.slots[Inst::Kick].mode.load(), SlotMode::Hybrid);
    EXPECT_EQ (fresh.getSlotParameterRaw (Inst::Kick, ParamIds::gain), -3.0f);
    EXPECT_EQ (fresh.noteMap[Inst::Kick].load(), 35);
    ASSERT_EQ (fresh.result.hits.size(), 1u); // the hits are not part of a kit
    EXPECT_EQ (fresh.result.hits[0].inst, Inst::Clap);

    EXPECT_TRUE (processor.deleteUserPreset ("My Kit"));
    EXPECT_FALSE (kitFile ("My Kit.duvakpreset").exists());
    // Deleting a kit that was never saved still reports success, while loading a deleted kit
    // fails.
    EXPECT_TRUE (processor.deleteUserPreset ("never saved"));
    EXPECT_FALSE (processor.loadUserPreset ("My Kit"));
}

// Every character of these names is illegal, so each reduces to an empty name. Every operation
// refuses it, and both folders stay empty.
TEST_F (UserFiles, NamesThatAreEmptyOnceLegalAreRefused)
{
    processor.addHit (0.25, Inst::Snare, 0.7f);
    for (const juce::String name : { "", ":/", "\"*?" })
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_FALSE (processor.saveUserPreset (name));
        EXPECT_FALSE (processor.saveUserGroove (name));
        EXPECT_FALSE (processor.loadUserPreset (name));
        EXPECT_FALSE (processor.deleteUserGroove (name));
    }
    EXPECT_EQ (getUserPresetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (getUserGroovesFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST_F (UserFiles, GroovesAreSavedAndLoadedAsUserHits)
{
    // With no hits there is no groove to write, so saving is refused.
    EXPECT_FALSE (processor.saveUserGroove ("Empty")); // no hits: nothing written
    EXPECT_FALSE (grooveFile ("Empty.duvakgroove").exists());

    // The tempo of 93 and the 8-beat length come back on load. The summary does not come from this
    // groove.
    Groove g ("Src", "House", 93.0, 8.0);
    g.addStep (0, Inst::Kick, 0.9f);
    g.addStep (2, Inst::Snare, 0.6f);
    g.addStep (4, Inst::Other, 0.5f);
    processor.applyGroove (g);
    // Hit 1 is left unassigned but carries a Clap suggestion, so it is saved and reloaded as Clap.
    processor.result.hits[1].inst = Inst::Other; // unassigned with a suggestion: saved as the suggestion
    processor.result.hits[1].suggestion = Inst::Clap;
    ASSERT_TRUE (processor.saveUserGroove ("Mine"));
    EXPECT_EQ (processor.listUserGrooves(), std::vector<juce::String> { "Mine" });

    DuvaKAudioProcessor fresh;
    // Loaded hits take their ids from the loading processor's counter, starting here at 70.
    fresh.nextHitId = 70;
    ASSERT_TRUE (fresh.loadUserGroove ("Mine"));
    const auto& r = fresh.result;
    EXPECT_EQ (r.bpm, 93.0);
    EXPECT_EQ (r.loopBeats, 8.0);
    // The summary is the file's listed name followed by " (User)".
    EXPECT_EQ (r.summary, "Mine (User)");
    ASSERT_EQ (r.hits.size(), 3u);
    EXPECT_EQ (r.hits[0].id, 70);
    EXPECT_EQ (r.hits[0].inst, Inst::Kick);
    EXPECT_EQ (r.hits[1].inst, Inst::Clap);
    EXPECT_EQ (r.hits[2].inst, Inst::Other);
    EXPECT_NEAR (r.hits[1].time, processor.result.hits[1].time, 1e-12);
    EXPECT_EQ (r.hits[1].velocity, 0.6f);
    EXPECT_TRUE (r.hits[1].userEdited);
}

TEST_F (UserFiles, GrooveFilesAsTheyCome)
{
    // The root tag's name is ignored and instrument keys are matched without case. An unknown key
    // ("cymbal") and the lowercase "h" element add no hit. A missing t becomes 0, a missing v
    // becomes 0.8, and the tempo and length fall back to 120 and 4.
    grooveFile ("Loose.duvakgroove")
        .replaceWithText ("<Whatever><H inst=\"KICK\"/><H inst=\"cymbal\" t=\"1\"/><H inst=\"snare\" t=\"0.5\" v=\"0.3\"/>"
                          "<h inst=\"clap\"/></Whatever>");
    ASSERT_TRUE (processor.loadUserGroove ("Loose"));
    const auto& r = processor.result;
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.loopBeats, 4.0);
    EXPECT_EQ (r.summary, "Loose (User)");
    ASSERT_EQ (r.hits.size(), 2u);
    EXPECT_EQ (r.hits[0].inst, Inst::Kick);
    EXPECT_EQ (r.hits[0].time, 0.0);
    EXPECT_EQ (r.hits[0].velocity, 0.8f);
    EXPECT_EQ (r.hits[1].velocity, 0.3f);

    // Hostile numbers are clamped or keep their defaults.
    grooveFile ("Hostile.duvakgroove")
        .replaceWithText ("<DuvaKGroove bpm=\"-inf\" loopBeats=\"1e300\"><H inst=\"kick\" t=\"nan\" v=\"inf\"/>"
                          "<H inst=\"kick\" t=\"-4\" v=\"-1\"/><H inst=\"kick\" t=\"1e200\"/>"
                          "<H inst=\"kick\" t=\"5e99999999999\" v=\"0.5e-99999999999\"/></DuvaKGroove>");
    // Trace of the results: bpm -inf keeps 120 and loopBeats 1e300 clamps to 1024. t nan becomes 0
    // and v inf keeps 0.8. t -4 and v -1 clamp to 0. t 1e200 clamps to 3600. An exponent too large
    // for a double is read as absent.
    ASSERT_TRUE (processor.loadUserGroove ("Hostile"));
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.loopBeats, 1024.0);
    ASSERT_EQ (r.hits.size(), 4u);
    EXPECT_EQ (r.hits[0].time, 0.0);
    EXPECT_EQ (r.hits[0].velocity, 0.8f);
    EXPECT_EQ (r.hits[1].time, 0.0);
    EXPECT_EQ (r.hits[1].velocity, 0.0f);
    EXPECT_EQ (r.hits[2].time, 3600.0);
    EXPECT_EQ (r.hits[3].time, 0.0); // beyond a double's range: as absent
    EXPECT_EQ (r.hits[3].velocity, 0.8f);

    // Broken files change nothing.
    grooveFile ("None.duvakgroove").replaceWithText ("<DuvaKGroove><H inst=\"cymbal\"/></DuvaKGroove>");
    grooveFile ("Text.duvakgroove").replaceWithText ("not xml at all");
    const char badUtf8[] = { '<', 'a', ' ', 'x', '=', '"', (char) 0xff, '"', '/', '>' };
    grooveFile ("Bytes.duvakgroove").replaceWithData (badUtf8, sizeof (badUtf8));
    // None yields no hits, Text is not XML, Bytes holds invalid UTF-8, and Missing does not exist.
    // None of them may change the result (still Hostile) or notify the listener.
    const int calls = listener.calls;
    for (const char* name : { "None", "Text", "Bytes", "Missing" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (processor.loadUserGroove (name));
        EXPECT_FALSE (processor.loadUserPreset (name));
    }
    EXPECT_EQ (r.summary, "Hostile (User)");
    EXPECT_EQ (listener.calls, calls);
}

TEST_F (UserFiles, SavingReportsTheFileItWouldReplaceAndTheNameItIsListedBy)
{
    processor.addHit (0.25, Inst::Snare, 0.7f);
    const struct { const char* typed; const char* listed; } cases[] = {
        { "My Kit", "My Kit" },
        { "Kit: A/B", "Kit AB" },
        { "back\\slash?", "backslash" },
        { "v1.2", "v1.2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // listedUserFileName drops the illegal characters: "back\\slash?" loses its backslash and
        // question mark, while the dot in "v1.2" stays.
        EXPECT_EQ (listedUserFileName (c.typed), c.listed);
        EXPECT_FALSE (processor.userPresetExists (c.typed));
        EXPECT_FALSE (processor.userGrooveExists (c.typed));

        ASSERT_TRUE (processor.saveUserPreset (c.typed));
        ASSERT_TRUE (processor.saveUserGroove (c.typed));
        EXPECT_TRUE (processor.userPresetExists (c.typed));
        EXPECT_TRUE (processor.userGrooveExists (c.typed));
        // Another spelling of the same legal name meets the same file.
        EXPECT_TRUE (processor.userPresetExists (c.listed));

        const auto kits = processor.listUserPresets();
        EXPECT_NE (std::find (kits.begin(), kits.end(), juce::String (c.listed)), kits.end());
        const auto grooves = processor.listUserGrooves();
        EXPECT_NE (std::find (grooves.begin(), grooves.end(), juce::String (c.listed)), grooves.end());
    }

    EXPECT_EQ (listedUserFileName (":/"), "");
    EXPECT_FALSE (processor.userPresetExists (":/"));
    kitFile ("folder.duvakpreset").createDirectory();
    // A folder with the preset extension does not count as an existing kit.
    EXPECT_FALSE (processor.userPresetExists ("folder")); // a folder is no file to replace
}
