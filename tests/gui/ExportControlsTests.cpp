// The export group: the chooser completions write MIDI and WAV files, the drag handles write
// their files and start (or fail to start) a drag, INC. UNCERTAIN steers the MIDI, and the
// dialogs never outlive the editor. No real chooser, dialog or drag is opened, except one
// asynchronous dialog that the editor must close as it goes.

#include "core/DragFileFolder.h"
#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/EditorDialogs.h"
#include "editor/ExternalFileDrag.h"
#include "editor/Palette.h"
#include "platform/Platform.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct AskedDialog
{
    DialogRequest request;
    DialogCompletion completion;
};

// Drags the handle as a user would: press, then move with the button down.
void dragHandle (juce::Component& handle)
{
    handle.mouseDrag (viewtest::mouseAt (handle, 40.0f, 20.0f, viewtest::Button::left, { 10.0f, 20.0f }, true));
}

int countNotes (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in) || midi.getNumTracks() < 1)
        return -1;
    int notes = 0;
    for (const auto* e : *midi.getTrack (0))
        if (e->message.isNoteOn())
            ++notes;
    return notes;
}

class ExportControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("duvak-export-controls-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory().wasOk());
        setEditorDialogPresenterForTesting ([this] (const DialogRequest& r, DialogCompletion c)
                                            { asked.push_back ({ r, std::move (c) }); });
        processor.result.durationSec = 0.5;
        processor.result.bpm = 120.0;
        editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);
    }

    void TearDown() override
    {
        editor.reset();
        setEditorDialogPresenterForTesting ({});
        setExternalFileDragStarterForTesting ({});
        platform::setTempFolderForTesting ({});
        for (const auto& f : madeForDrag)
            f.deleteFile();
        folder.deleteRecursively();
    }

    void addHits()
    {
        processor.quantize.includeOther = false;
        processor.addHit (0.0, Inst::Kick, 1.0f);
        processor.addHit (0.25, Inst::Snare, 0.8f);
        processor.addHit (0.375, Inst::Other, 0.6f); // unassigned, no suggestion
    }

    // Records the drag starts and the paths they were given; answers with started.
    void replaceSystemDrag (bool started)
    {
        setExternalFileDragStarterForTesting ([this, started] (const juce::String& path, std::function<void()> done)
        {
            madeForDrag.push_back (juce::File (path));
            finishDrag = std::move (done);
            ++dragStarts;
            return started;
        });
    }

    juce::File folder;
    std::vector<AskedDialog> asked;
    std::vector<juce::File> madeForDrag;
    std::function<void()> finishDrag;
    int dragStarts = 0;
    DuvaKAudioProcessor processor;
    std::unique_ptr<DuvaKAudioProcessorEditor> editor;
};
} // namespace

TEST_F (ExportControls, ControlsCarryTheirTextsTooltipsAndToggleState)
{
    auto& e = *editor;
    EXPECT_EQ (e.exportMidiButton.getButtonText(), "EXPORT MIDI...");
    EXPECT_EQ (e.exportAudioButton.getButtonText(), "EXPORT AUDIO...");
    EXPECT_EQ (e.dragMidiHandle->label, "DRAG MIDI");
    EXPECT_EQ (e.dragAudioHandle->label, "DRAG AUDIO");
    EXPECT_EQ (e.includeUncertainToggle.getButtonText(), "INC. UNCERTAIN");
    EXPECT_EQ (e.includeUncertainToggle.findColour (juce::ToggleButton::tickColourId), Palette::accent);
    EXPECT_TRUE (e.includeUncertainToggle.getTooltip().contains ("(\"Other\")"));
    for (auto* handle : { e.dragMidiHandle.get(), e.dragAudioHandle.get() })
    {
        // The platform's file manager, named neutrally.
        EXPECT_FALSE (handle->getTooltip().contains ("Finder"));
        EXPECT_FALSE (handle->getTooltip().contains ("Explorer"));
        EXPECT_TRUE (handle->isEnabled()); // dimmed, never disabled: the tooltip stays
    }
    EXPECT_TRUE (e.dragMidiHandle->getTooltip().contains ("file manager"));

    EXPECT_EQ (e.includeUncertainToggle.getToggleState(), processor.quantize.includeOther);
    processor.quantize.includeOther = ! processor.quantize.includeOther;
    DuvaKAudioProcessorEditor reopened (processor);
    EXPECT_EQ (reopened.includeUncertainToggle.getToggleState(), processor.quantize.includeOther);
}

TEST_F (ExportControls, ChosenFilesGetTheExportsWithTheirExtension)
{
    addHits();
    editor->midiExportFileChosen (folder.getChildFile ("take"));
    editor->audioExportFileChosen (folder.getChildFile ("bounce"));
    editor->midiExportFileChosen (folder.getChildFile ("named.mid"));
    editor->midiExportFileChosen (juce::File()); // the chooser was cancelled
    editor->audioExportFileChosen (juce::File());
    EXPECT_TRUE (asked.empty());

    EXPECT_EQ (countNotes (folder.getChildFile ("take.mid")), 2); // the Other hit left out
    EXPECT_EQ (countNotes (folder.getChildFile ("named.mid")), 2);
    EXPECT_FALSE (folder.getChildFile ("take").exists());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (folder.getChildFile ("bounce.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0); // no host rate yet
    EXPECT_EQ (reader->lengthInSamples, 22050);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);

    // INC. UNCERTAIN changes the next export, not a file already written.
    EXPECT_FALSE (processor.quantize.includeOther);
    editor->includeUncertainToggle.setToggleState (true, juce::dontSendNotification);
    editor->includeUncertainToggle.onClick();
    EXPECT_TRUE (processor.quantize.includeOther);
    editor->midiExportFileChosen (folder.getChildFile ("all.mid"));
    EXPECT_EQ (countNotes (folder.getChildFile ("all.mid")), 3);
    EXPECT_EQ (countNotes (folder.getChildFile ("take.mid")), 2);
}

TEST_F (ExportControls, AnAddedExtensionThatMeetsAFileAsksBeforeReplacingIt)
{
    addHits();
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> chosen;
        const char* typed;
        const char* existing;
    };
    const Case cases[] = {
        { "midi", [this] (const juce::File& f) { editor->midiExportFileChosen (f); }, "song", "song.mid" },
        { "audio", [this] (const juce::File& f) { editor->audioExportFileChosen (f); }, "song", "song.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::File existing = folder.getChildFile (c.existing);
        ASSERT_TRUE (existing.replaceWithText ("keep me"));

        c.chosen (folder.getChildFile (c.typed));
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.title, "Replace File");
        EXPECT_TRUE (asked[0].request.message.contains (c.existing));
        EXPECT_EQ (asked[0].request.confirmText, "Replace");
        asked[0].completion (0, {});
        asked.clear();
        EXPECT_EQ (existing.loadFileAsString(), "keep me");

        c.chosen (folder.getChildFile (c.typed));
        ASSERT_EQ (asked.size(), 1u);
        asked[0].completion (1, {});
        asked.clear();
        EXPECT_GT (existing.getSize(), 20);
        EXPECT_NE (existing.loadFileAsString(), "keep me");
    }

    // The editor closed before the answer: nothing is written.
    const juce::File late = folder.getChildFile ("late.mid");
    ASSERT_TRUE (late.replaceWithText ("keep me"));
    editor->midiExportFileChosen (folder.getChildFile ("late"));
    ASSERT_EQ (asked.size(), 1u);
    editor.reset();
    asked[0].completion (1, {});
    EXPECT_EQ (late.loadFileAsString(), "keep me");
}

TEST_F (ExportControls, FailedExportsAndDragsSayWhichFileAndWhyAndSuccessStaysQuiet)
{
    addHits();
    // A folder that cannot be written in, even by root: a plain file stands where it should be.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    const auto stuck = folder.getChildFile ("taken.wav"); // a folder that is not empty
    ASSERT_TRUE (stuck.getChildFile ("inside").create().wasOk());
    const juce::String notAFolder = "\"" + blocker.getFullPathName() + "\" is a file, not a folder";

    struct Case
    {
        const char* what;
        std::function<void()> act;
        juce::String title;
        std::vector<juce::String> mentions;
    };
    const Case cases[] = {
        { "MIDI export", [&] { editor->midiExportFileChosen (blocker.getChildFile ("out.mid")); }, "Export Failed",
          { "The MIDI file could not be written to \"" + blocker.getChildFile ("out.mid").getFullPathName() + "\"",
            notAFolder } },
        { "audio export", [&] { editor->audioExportFileChosen (blocker.getChildFile ("out")); }, "Export Failed",
          { "The WAV file", blocker.getChildFile ("out.wav").getFullPathName(), notAFolder } },
        { "a folder in the way", [&] { editor->audioExportFileChosen (stuck); }, "Export Failed",
          { "a folder of that name is in the way" } },
        { "MIDI drag", [&] {
              platform::setTempFolderForTesting (blocker.getChildFile ("tmp"));
              // The moves of one press try once and tell once.
              auto& handle = *editor->dragMidiHandle;
              const auto move = viewtest::mouseAt (handle, 40.0f, 20.0f, viewtest::Button::left, { 10.0f, 20.0f }, true);
              for (int i = 0; i < 3; ++i)
                  handle.mouseDrag (move);
          },
          "Drag Failed", { "The MIDI file to drag", "is a file, not a folder", "EXPORT MIDI..." } },
        { "audio drag", [&] { dragHandle (*editor->dragAudioHandle); }, "Drag Failed",
          { "The WAV file to drag", "EXPORT AUDIO..." } },
    };
    replaceSystemDrag (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.title, c.title);
        EXPECT_EQ (asked[0].request.icon, juce::MessageBoxIconType::WarningIcon);
        for (const auto& m : c.mentions)
            EXPECT_TRUE (asked[0].request.message.contains (m)) << m << " in: " << asked[0].request.message;
        asked.clear();
    }
    EXPECT_EQ (dragStarts, 0);
    EXPECT_FALSE (editor->dragMidiHandle->dragging);
    EXPECT_FALSE (blocker.getChildFile ("out.mid").exists());

    // Written where they can be: not a word.
    platform::setTempFolderForTesting ({});
    editor->midiExportFileChosen (folder.getChildFile ("fine.mid"));
    editor->audioExportFileChosen (folder.getChildFile ("fine.wav"));
    dragHandle (*editor->dragMidiHandle);
    EXPECT_TRUE (asked.empty());
    EXPECT_TRUE (folder.getChildFile ("fine.mid").existsAsFile());
    EXPECT_EQ (dragStarts, 1);
}

TEST_F (ExportControls, HandlesWriteTheirFilesOnlyWithHits)
{
    auto& midi = *editor->dragMidiHandle;
    auto& audio = *editor->dragAudioHandle;
    replaceSystemDrag (true);

    // No hits: dimmed, and a drag writes nothing.
    EXPECT_FALSE (midi.isEnabledFn());
    EXPECT_FALSE (audio.isEnabledFn());
    dragHandle (midi);
    dragHandle (audio);
    EXPECT_EQ (dragStarts, 0);
    EXPECT_FALSE (midi.dragging);

    addHits();
    ASSERT_TRUE (midi.isEnabledFn());
    const juce::File midiFile (midi.makeFile());
    madeForDrag.push_back (midiFile);
    EXPECT_TRUE (midiFile.existsAsFile());
    EXPECT_EQ (midiFile.getParentDirectory(), getDragFileFolder());
    EXPECT_TRUE (midiFile.getFileName().startsWith ("DUVA-K Export_"));
    EXPECT_EQ (countNotes (midiFile), 2);
    const juce::File audioFile (audio.makeFile());
    madeForDrag.push_back (audioFile);
    EXPECT_TRUE (audioFile.getFileName().startsWith ("DUVA-K Export (resynth)_"));
    EXPECT_TRUE (audioFile.hasFileExtension ("wav"));

    // A press without movement is no drag.
    midi.mouseDrag (viewtest::mouseAt (midi, 10.0f, 20.0f));
    EXPECT_EQ (dragStarts, 0);
}

TEST_F (ExportControls, OneDragAtATimeAndAFailedStartFreesTheHandle)
{
    addHits();
    auto& midi = *editor->dragMidiHandle;

    replaceSystemDrag (true);
    dragHandle (midi);
    ASSERT_EQ (dragStarts, 1);
    EXPECT_TRUE (midi.dragging);
    EXPECT_TRUE (madeForDrag.back().existsAsFile());
    dragHandle (midi); // the first drag has not finished
    EXPECT_EQ (dragStarts, 1);
    finishDrag();
    EXPECT_FALSE (midi.dragging);
    dragHandle (midi);
    EXPECT_EQ (dragStarts, 2);
    finishDrag();

    // The system refused the drag and will never call back: the handle is free again.
    replaceSystemDrag (false);
    dragHandle (midi);
    EXPECT_EQ (dragStarts, 3);
    EXPECT_FALSE (midi.dragging);

    // JUCE's own call without a pointer drag under way (as on Linux) gives the same.
    setExternalFileDragStarterForTesting ({});
    dragHandle (*editor->dragAudioHandle);
    EXPECT_FALSE (editor->dragAudioHandle->dragging);

    // Without a drag-and-drop container above it, a handle is ready again at once.
    replaceSystemDrag (true);
    DuvaKAudioProcessorEditor::DragHandle loose;
    loose.makeFile = [this] { return processor.exportMidiForDrag (processor.quantize); };
    dragHandle (loose);
    EXPECT_FALSE (loose.dragging);
    EXPECT_EQ (dragStarts, 3);
}

TEST_F (ExportControls, ADragThatEndsAfterTheEditorClosedTouchesNothing)
{
    addHits();
    replaceSystemDrag (true);
    dragHandle (*editor->dragMidiHandle);
    ASSERT_TRUE (finishDrag != nullptr);
    editor.reset();
    finishDrag(); // an X11 drag ends asynchronously, after the handle is gone
    SUCCEED();
}

// A host may play a dropped file from where it lies: neither a later drag nor closing the window
// takes an earlier drag's file away.
TEST_F (ExportControls, EveryDragFileStaysWhenMoreFollowAndTheEditorCloses)
{
    addHits();
    replaceSystemDrag (true);
    for (int i = 0; i < 3; ++i)
    {
        dragHandle (i % 2 == 0 ? *editor->dragMidiHandle : *editor->dragAudioHandle);
        finishDrag();
    }
    ASSERT_EQ (madeForDrag.size(), 3u);

    editor.reset();
    editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);
    dragHandle (*editor->dragMidiHandle);
    ASSERT_EQ (madeForDrag.size(), 4u);
    for (size_t i = 0; i < madeForDrag.size(); ++i)
        EXPECT_TRUE (madeForDrag[i].existsAsFile()) << i;
}

TEST_F (ExportControls, HandlesDimTheirCaptionWithoutHits)
{
    auto& handle = *editor->dragMidiHandle;
    handle.setBounds (0, 0, 90, 40);
    const auto caption = juce::Rectangle<int> (8, 12, 74, 16);
    const auto brightPixels = [&]
    {
        const auto image = guitest::paintComponent (handle);
        int n = 0;
        for (int y = caption.getY(); y < caption.getBottom(); ++y)
            for (int x = caption.getX(); x < caption.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.75f)
                    ++n;
        return n;
    };
    const auto plate = guitest::paintComponent (handle);
    EXPECT_EQ (plate.getPixelAt (0, 20).getAlpha(), 0); // the plate leaves a 1-pixel margin
    EXPECT_GT (plate.getPixelAt (45, 2).getAlpha(), 200);

    const int dim = brightPixels();
    addHits();
    const int lit = brightPixels();
    EXPECT_GT (lit, 20);
    EXPECT_LT (dim, lit / 4);
}

// A real asynchronous dialog, closed by the editor going away; its late callback must not
// touch the destroyed editor (run under ASan by the test script).
TEST (EditorClosing, ClosesAnOpenDialogWhoseCallbackThenDoesNothing)
{
    const juce::File root = juce::File::createTempFile ("duvak-closing");
    ASSERT_TRUE (root.createDirectory());
    platform::setUserDataRootForTesting (root);
    {
        DuvaKAudioProcessor processor;
        processor.addHit (0.1, Inst::Kick, 0.9f);
        auto editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);

        editor->showSaveKitDialog();
        auto* modal = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dynamic_cast<juce::AlertWindow*> (modal), nullptr);
        juce::Component::SafePointer<juce::Component> dialog (modal);
        EXPECT_EQ (&dialog->getLookAndFeel(), &editor->lookAndFeel);

        editor.reset();
        EXPECT_EQ (dialog.getComponent(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_TRUE (processor.listUserPresets().empty());
    }
    platform::setUserDataRootForTesting (juce::File());
    root.deleteRecursively();
}
