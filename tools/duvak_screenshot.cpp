// duvak_screenshot: renders the plug-in window headless into a PNG, with a loop analysed, so
// the README's picture can be refreshed with one command:
//
//   xvfb-run -a build/tools/duvak_screenshot docs/window.png [--scale 1.5] [--groove N] [--original]
//                                            [--synth INST] [--drop] [--state saved.bin]
//
// --synth opens the synth editor on the instrument (its index), --drop shows the waveform's
// drop overlay as while a file is dragged over it, --state restores a saved state first.
//
// The loop is a factory groove played through the factory kit, written to a temporary WAV and
// analysed like a loop the user dropped (so the waveform, the hits and the rack are real).
// A saved plug-in state (--state) is restored first, so its slot setup and samples show under
// the analysed loop. Exits with 2 and a message when the analysis or the image fails.

#include "core/AudioExport.h"
#include "core/DuvaKAudioProcessor.h"
#include "editor/DuvaKAudioProcessorEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
int fail (const char* message)
{
    std::fprintf (stderr, "duvak_screenshot: %s\n", message);
    return 2;
}

int run (const juce::StringArray& args)
{
    if (args.isEmpty() || args[0].startsWith ("-"))
        return fail ("usage: duvak_screenshot OUT.png [--scale S] [--groove N] [--original] [--synth INST] [--drop] [--state FILE]");
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    float scale = 1.0f;
    int groove = 0;
    bool original = false; // the preview on the loaded audio, with the listening hint showing
    int synth = -1;
    bool drop = false;
    juce::File state;
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--original")
            original = true;
        else if (args[i] == "--scale" && i + 1 < args.size())
            scale = juce::jlimit (0.5f, 2.0f, args[++i].getFloatValue());
        else if (args[i] == "--groove" && i + 1 < args.size())
            groove = args[++i].getIntValue();
        else if (args[i] == "--synth" && i + 1 < args.size())
            synth = args[++i].getIntValue();
        else if (args[i] == "--drop")
            drop = true;
        else if (args[i] == "--state" && i + 1 < args.size())
            state = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
    }

    DuvaKAudioProcessor processor;
    if (state != juce::File())
    {
        juce::MemoryBlock data;
        if (! state.loadFileAsData (data))
            return fail ("could not read the state file");
        processor.setStateInformation (data.getData(), (int) data.getSize());
        const auto until = juce::Time::getMillisecondCounter() + 60000u;
        while (processor.isRestoringSamples() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    if (processor.factoryGrooves.empty())
        return fail ("no factory grooves");
    groove = juce::jlimit (0, (int) processor.factoryGrooves.size() - 1, groove);
    processor.applyFactoryGroove (groove);
    const auto audio = processor.renderResynth (44100.0);

    const auto wav = juce::File::createTempFile (".wav");
    if (! writeWavFile (audio, 44100.0, wav) || ! processor.loadLoop (wav))
        return fail ("could not write or load the rendered loop");

    const auto deadline = juce::Time::getMillisecondCounter() + 600000u;
    while ((processor.analysing.load() || processor.resultReady.load()) && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    wav.deleteFile();
    if (processor.analysing.load() || processor.result.hits.empty())
        return fail ("the analysis did not finish with hits");

    DuvaKAudioProcessorEditor editor (processor);
    if (! processor.result.hits.empty())
    {
        const int id = processor.result.hits[processor.result.hits.size() / 3].id;
        editor.loopPanel.waveform.onHitSelected (id);
        editor.loopPanel.waveform.selectedHitId = id;
    }
    editor.previewSourceCombo.setSelectedItemIndex (original ? 1 : 0, juce::sendNotificationSync);
    editor.zoomChanged (juce::roundToInt (scale * 100.0f), false); // what the window's wrapper reports
    editor.timerCallback();
    if (synth >= 0)
        editor.openSynthEditor (synth);
    editor.loopPanel.waveform.dropHover = drop;
    for (int i = 0; i < 10; ++i) // let every panel's timer refresh once
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    juce::Image image (juce::Image::RGB, juce::roundToInt (editor.getWidth() * scale),
                       juce::roundToInt (editor.getHeight() * scale), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, false);
    }

    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("could not write the PNG");
    std::printf ("%s: %d x %d, %d hits\n", out.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight(),
                 (int) processor.result.hits.size());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    return run (args);
}
