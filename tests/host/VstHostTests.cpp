// Loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW does, and checks
// what a host sees: identity, buses, parameters and audio.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#if ! JUCE_WINDOWS
#include <dlfcn.h>
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
const char* const instrumentNames[] = { "Kick", "Snare", "Clap", "Rim / Sidestick", "Tom Low", "Tom Mid",
                                        "Tom High", "Closed Hat", "Open Hat", "Ride", "Crash", "Shaker",
                                        "Tambourine", "Cowbell", "Clave", "Conga", "Bongo", "Darbuka Doum",
                                        "Darbuka Tek", "Other / Unclassified" };

struct ExpectedParameter
{
    juce::String name;
    juce::String defaultText; // text of the default value
    juce::String minText;     // text at normalised 0
    juce::String maxText;     // text at normalised 1
};

std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> table;
    table.push_back ({ "Master Gain", "0.0 dB", "-24.0 dB", "+12.0 dB" });
    table.push_back ({ "Sync To Host", "Off", "Off", "On" });
    for (const char* inst : instrumentNames)
    {
        const juce::String n (inst);
        table.push_back ({ n + " Mode", "Synth", "Sample", "Hybrid" });
        table.push_back ({ n + " Gain", "0.0 dB", "-24.0 dB", "+12.0 dB" });
        table.push_back ({ n + " Pan", "0.00", "-1.00", "1.00" });
        table.push_back ({ n + " Velocity Sense", "100%", "0%", "100%" });
        table.push_back ({ n + " Mute", "Off", "Off", "On" });
        table.push_back ({ n + " Solo", "Off", "Off", "On" });
        table.push_back ({ n + " Hybrid Synth", "0.600", "0.000", "1.000" });
        table.push_back ({ n + " Hybrid Sample", "0.750", "0.000", "1.000" });
    }
    return table;
}

class VstHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, DUVAK_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << DUVAK_VST3_BUNDLE;
        description() = *found[0];
    }

    static juce::VST3PluginFormat& format()
    {
        static juce::VST3PluginFormat f;
        return f;
    }

    static juce::PluginDescription& description()
    {
        static juce::PluginDescription d;
        return d;
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format().createInstanceFromDescription (description(), 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};
} // namespace

TEST_F (VstHost, IdentityAndBuses)
{
    EXPECT_EQ (description().name, "DUVA-K");
    EXPECT_EQ (description().manufacturerName, "Quillfern Audio");
    EXPECT_EQ (description().version, "1.0.1");
    EXPECT_TRUE (description().isInstrument);
    EXPECT_TRUE (description().category.contains ("Drum"));

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
}

TEST_F (VstHost, ParametersAsTabled)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    const auto expected = expectedParameters();
    ASSERT_EQ (expected.size(), 162u);
    // The 162 of the plug-in plus the bypass parameter the VST3 wrapper adds; no MIDI-CC stand-ins.
    ASSERT_EQ (params.size(), 163);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* p = params[(int) i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
        EXPECT_EQ (p->getText (0.0f, 100), e.minText);
        EXPECT_EQ (p->getText (1.0f, 100), e.maxText);
        EXPECT_TRUE (p->isAutomatable());
    }
    EXPECT_EQ (params[162]->getName (100), "Bypass");
}

TEST_F (VstHost, ProcessesFiniteAudio)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 16; ++block)
    {
        buffer.clear();
        midi.clear();
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    plugin->releaseResources();
}

TEST_F (VstHost, MidiNoteOnSoundsTheMappedInstrument)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    auto peakAfterNote = [&] (int note) {
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 120), 16);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            peak = std::max ({ peak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
        }
        return peak;
    };

    EXPECT_EQ (peakAfterNote (0), 0.0f);   // no instrument holds note 0
    EXPECT_GT (peakAfterNote (36), 0.05f); // the kick
    plugin->releaseResources();
}

TEST_F (VstHost, StateRoundTripsIntoAFreshInstance)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);
    const auto& params = original->getParameters();
    // Master gain, then the kick's gain, mode and mute, the snare's pan: changed by the host
    // and saved before any block has run.
    const std::pair<int, float> changes[] = { { 0, 0.25f }, { 3, 0.8f }, { 2, 0.0f }, { 6, 1.0f }, { 12, 0.1f } };
    for (const auto& [index, value] : changes)
        params[index]->setValueNotifyingHost (value);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 1000u);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& restoredParams = restored->getParameters();
    ASSERT_EQ (restoredParams.size(), params.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (restoredParams[i]->getValue(), params[i]->getValue(), 1e-6) << params[i]->getName (100);

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, saved);

    // A damaged blob changes nothing.
    juce::MemoryBlock damaged (saved.getData(), 7);
    restored->setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_NEAR (restoredParams[3]->getValue(), params[3]->getValue(), 1e-6);
}

#if ! JUCE_WINDOWS
namespace
{
// A host application installs its own X error handler (JUCE does so only for its own
// applications, which this test is not); without one, Xlib ends the process on the first
// harmless error, such as asking for a window-manager property on a display that has none.
void ignoreXErrorsLikeAHost()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    if (x11 == nullptr)
        return;
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        setHandler ([] (void*, void*) { return 0; });
}
} // namespace

// A host opening the window over and over while the audio runs on its own thread: open, resize
// to three sizes, close, ten times. Each size reaches the plug-in's own window, which stores the
// zoom the state then carries.
TEST_F (VstHost, EditorOpensResizesAndClosesWhileAudioRuns)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int n = 0; ! stop.load(); ++n)
        {
            midi.clear();
            if (n % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (n / 8) % 12, (juce::uint8) 100), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite.store (false);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The window size the plug-in keeps in its state ("" when the state cannot be read). The
    // host keeps the plug-in's own blob, base64 encoded, as its component state.
    const auto storedScale = [&]() -> juce::String
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        const auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock pluginState;
        if (component == nullptr || ! pluginState.fromBase64Encoding (component->getAllSubText()))
            return {};
        const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
        const auto* params = xml != nullptr ? xml->getChildByName ("PARAMS") : nullptr;
        return params != nullptr ? params->getStringAttribute ("uiScale") : juce::String();
    };

    // Without a display the window cannot be shown; it is still built, resized and closed.
    const bool onScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    ignoreXErrorsLikeAHost();
    const juce::Point<int> sizes[] = { { 512, 344 }, { 2560, 1720 }, { 1472, 989 } };
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        if (onScreen)
        {
            editor->addToDesktop (0); // no title bar: a display without a window manager has no frame
            editor->setVisible (true);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        // The window opens at a zoom of the plug-in's fixed aspect.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1280.0 / 860.0, 0.01);

        for (const auto& size : sizes)
        {
            editor->setSize (size.x, size.y);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            EXPECT_EQ (editor->getWidth(), size.x);
            EXPECT_EQ (editor->getHeight(), size.y);
        }
        // The window passes its new size on through posted messages: on a loaded machine the
        // last one can take longer than the pauses above.
        for (int wait = 0; onScreen && wait < 100 && storedScale() != "115"; ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        // JUCE's host side answers each resize of the embedded window with a callback it posts
        // holding a raw pointer to the window: let those run before the window goes.
        editor->setVisible (false);
        editor->removeFromDesktop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        editor.reset(); // a host closes the window before it releases the plug-in
    }

    stop.store (true);
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 10);

    if (onScreen) // the last size, 115 %, reached the plug-in's window, which stored it
        EXPECT_EQ (storedScale(), "115");
    plugin->releaseResources();
}
#endif

// The window a host opens when the user shows the plug-in, then closes; twice, as users do.
TEST_F (VstHost, EditorOpensAndCloses)
{
#if ! JUCE_WINDOWS
    // JUCE 7's Linux host embeds the plug-in's view over XEmbed, which asks the X server for
    // atoms only a window manager creates: on a bare virtual display it fails with BadAtom.
    GTEST_SKIP() << "the Linux host side of the window needs a window manager";
#endif
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display to open a window on";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_TRUE (editor->isOnDesktop());
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    // Still a working instrument after its window has come and gone.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 120), 0);
    buffer.clear();
    plugin->processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
    plugin->releaseResources();
}
