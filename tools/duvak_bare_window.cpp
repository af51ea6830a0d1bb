// duvak_bare_window: an empty JUCE window of the editor's size with the Standalone's audio
// device playing silence, and nothing else: what the framework alone costs an open app, the
// floor the Standalone's figures in scripts/measure-idle.sh are read against. Runs until closed.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Silence : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

struct Window : juce::DocumentWindow
{
    Window() : DocumentWindow ("duvak_bare_window", juce::Colours::black, allButtons)
    {
        setUsingNativeTitleBar (true);
        auto* content = new juce::Component();
        content->setSize (1280, 860);
        setContentOwned (content, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }
    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }
};

struct BareWindowApp : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "duvak_bare_window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        devices.initialiseWithDefaultDevices (0, 2);
        devices.addAudioCallback (&silence);
        window = std::make_unique<Window>();
    }

    void shutdown() override
    {
        devices.removeAudioCallback (&silence);
        window = nullptr;
    }

    juce::AudioDeviceManager devices;
    Silence silence;
    std::unique_ptr<Window> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApp)
