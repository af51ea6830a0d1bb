// duvak_standalone_session: prepares a Standalone session for measuring the app as a user runs
// it (scripts/measure-idle.sh):
//
//   duvak_standalone_session DIR [PERCENT]
//
// renders a factory groove through the factory kit into DIR/loop.wav, analyses it like a dropped
// loop, and writes DIR/.config/DUVA-K.settings, the settings file of the Standalone run with
// HOME=DIR: the plug-in state with that loop, the audio going to ALSA's default device (which the
// script routes to a null sink, so the audio callback runs in real time without a sound card),
// the window at the screen's top-left at 100 % (or PERCENT). Prints the PLAY button's centre in
// the editor's coordinates at 100 % ("play X Y"). Exits with 2 and a message on failure.

#include "core/AudioExport.h"
#include "core/DuvaKAudioProcessor.h"
#include "editor/DuvaKAudioProcessorEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
int fail (const char* message)
{
    std::fprintf (stderr, "duvak_standalone_session: %s\n", message);
    return 2;
}

int run (const juce::String& dirArg, int percent)
{
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (dirArg);
    if (! dir.createDirectory())
        return fail ("cannot create the session folder");

    DuvaKAudioProcessor processor;
    if (processor.factoryGrooves.empty())
        return fail ("no factory grooves");
    processor.applyFactoryGroove (0);
    const auto wav = dir.getChildFile ("loop.wav");
    if (! writeWavFile (processor.renderResynth (44100.0), 44100.0, wav) || ! processor.loadLoop (wav))
        return fail ("could not write or load the rendered loop");

    const auto deadline = juce::Time::getMillisecondCounter() + 600000u;
    while ((processor.analysing.load() || processor.resultReady.load()) && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    if (processor.analysing.load() || processor.result.hits.empty())
        return fail ("the analysis did not finish with hits");
    processor.uiScalePercent.store (percent);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::PropertiesFile::Options options;
    options.applicationName = "DUVA-K";
    options.filenameSuffix = ".settings";
    options.folderName = dir.getChildFile (".config").getFullPathName(); // the app's own folder with HOME=DIR
    juce::PropertiesFile settings (options);
    juce::XmlElement audio ("DEVICESETUP");
    audio.setAttribute ("deviceType", "ALSA");
    audio.setAttribute ("audioOutputDeviceName", "Default ALSA Output");
    audio.setAttribute ("audioInputDeviceName", "");
    audio.setAttribute ("audioDeviceRate", 44100);
    audio.setAttribute ("audioDeviceBufferSize", 512);
    settings.setValue ("audioSetup", &audio);
    settings.setValue ("filterState", state.toBase64Encoding());
    settings.setValue ("windowX", 0);
    settings.setValue ("windowY", 0);
    if (! settings.save())
        return fail ("could not write the settings file");

    DuvaKAudioProcessorEditor editor (processor);
    const auto play = editor.getLocalArea (&editor.loopPanel, editor.loopPanel.playButton.getBounds()).getCentre();
    std::printf ("play %d %d\n", play.x, play.y);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    if (argc < 2 || argc > 3 || argv[1][0] == '-')
        return fail ("usage: duvak_standalone_session DIR [PERCENT]");
    return run (argv[1], argc == 3 ? juce::jlimit (40, 200, juce::String (argv[2]).getIntValue()) : 100);
}
