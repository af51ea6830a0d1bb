// The loop panel: bringing audio in through the choosers' completions and drops, steering the
// analysis, and the quantize row.

#include "editor/EditorDialogs.h"
#include "editor/LoopPanel.h"
#include "tests/gui/ViewTestSupport.h"
#include "tests/unit/SyntheticDrums.h"
#include "tests/unit/TestAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh processor, a panel bound to it and an empty temporary folder for the
// audio it writes. The processor is declared before the panel, so it is built first and destroyed
// after the panel that refers to it.
class LoopPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile gives a unique path that does not exist yet, and the next line turns it
        // into a folder. Sizing the panel lays its controls out, so the drag and wheel tests have
        // real bounds to aim at.
        folder = juce::File::createTempFile ("duvak-looppanel");
        folder.createDirectory();
        panel.setSize (1240, 190);
    }

    void TearDown() override
    {
        // A test may end with an analysis still running in the background, so teardown waits for
        // it before removing the folder and destroying the fixture.
        if (processor.analysing.load())
            viewtest::waitForAnalysis (processor);
        folder.deleteRecursively();
    }

    // Two bars of kick, snare and hats at 120 BPM, with exactly known hit times.
    juce::File renderLoop (const juce::String& name)
    {
        using namespace synthetic_drums;
        // At 120 BPM a beat lasts 0.5 s, so beats 0 to 7 fall at 0, 0.5 … 3.5 s: two bars of four.
        // Even beats get a kick and odd beats a snare, and a hat sits 0.25 s after each, giving 16
        // events rendered into 4.0 s.
        std::vector<Event> events;
        for (int beat = 0; beat < 8; ++beat)
        {
            const double t = beat * 0.5;
            events.push_back ({ t, beat % 2 == 0 ? Drum::Kick : Drum::Snare });
            events.push_back ({ t + 0.25, Drum::Hat });
        }
        return writeMonoWav (folder.getChildFile (name), render (events, 4.0));
    }

    juce::File writeTone (const juce::String& name, double seconds = 0.3)
    {
        // A decaying sine to use as a one-shot or stem. At the default 0.3 s the buffer holds
        // 13230 samples. The envelope falls by a factor of e every 4000 samples, about 0.09 s.
        std::vector<float> x ((size_t) (seconds * 44100.0));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * (float) std::sin ((double) i * 0.07) * (float) std::exp (-(double) i / 4000.0);
        return writeMonoWav (folder.getChildFile (name), x);
    }

    // A drag as the slider reports it: its start, the values it passes, its end.
    static void dragSlider (juce::Slider& slider, std::initializer_list<double> values)
    {
        // onDragStart and onDragEnd are std::function members, so the panel must have set them:
        // calling an empty one throws. Each setValue with sendNotificationSync runs the value
        // callback at once, so the panel sees every value in between the start and the end.
        slider.onDragStart();
        for (double v : values)
            slider.setValue (v, juce::sendNotificationSync);
        slider.onDragEnd();
    }

    juce::File folder;
    DuvaKAudioProcessor processor;
    LoopPanel panel { processor };
};
} // namespace

// Choosing a loop starts an asynchronous analysis, and the hits must land on the known onsets of
// renderLoop.
TEST_F (LoopPanelFixture, ALoopChosenInTheChooserArrivesAsHits)
{
    const auto loop = renderLoop ("groove.wav");
    panel.loopFileChosen ({ loop });
    // The flag is already set when loopFileChosen returns, so the analysis runs after the call
    // rather than inside it.
    EXPECT_TRUE (processor.analysing.load());
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));

    // Eight is the number of kick and snare onsets; the hats may add more hits.
    ASSERT_GE (processor.result.hits.size(), 8u);
    // Every kick and snare onset was found within a few milliseconds.
    for (int beat = 0; beat < 8; ++beat)
    {
        SCOPED_TRACE (beat);
        const double t = beat * 0.5;
        // The tolerance is 0.02 s either side of each onset. For example, beat 3 passes if some
        // hit lies between 1.48 and 1.52 s.
        const auto near = std::count_if (processor.result.hits.begin(), processor.result.hits.end(),
                                         [t] (const Hit& h) { return std::abs (h.time - t) < 0.02; });
        EXPECT_GE (near, 1);
    }

    // The refresh shows the summary and the tempo.
    panel.timerCallback();
    EXPECT_EQ (panel.statusLabel.getText(), processor.result.summary);
    EXPECT_TRUE (panel.tempoLabel.getText().contains (" BPM  /  "));
    EXPECT_TRUE (panel.tempoLabel.getText().endsWith (" beats"));
    // Once the analysis has finished, the refresh hides the progress bar.
    EXPECT_FALSE (panel.progressBar.isVisible());
}

// Six choices that give nothing usable: a cancelled chooser (empty list), a missing file and a
// folder. None of them may start an analysis, fill the mix or stems, or leave a reference path
// waiting for the menu.
TEST_F (LoopPanelFixture, CancelledOrMissingChoicesChangeNothing)
{
    panel.loopFileChosen ({});
    panel.loopFileChosen ({ folder.getChildFile ("gone.wav") });
    panel.loopFileChosen ({ folder }); // a folder
    panel.stemFilesChosen ({});
    panel.referenceFileChosen ({});
    panel.referenceFileChosen ({ folder.getChildFile ("gone.wav") });
    EXPECT_FALSE (processor.analysing.load());
    EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 0);
    EXPECT_TRUE (processor.analysisInput.stems.empty());
    EXPECT_TRUE (panel.pendingReferenceFile.isEmpty());
}

TEST_F (LoopPanelFixture, DroppedFilesLoadAsALoopOrAsStemsWithGuessedInstruments)
{
    const auto kick = writeTone ("Kick Stem.wav");
    const auto hats = writeTone ("hihat_closed.wav");
    const auto other = writeTone ("mystery.wav");
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");

    // The panel accepts a drag if any path has an audio extension, even when other files come with
    // it; a text file on its own is refused.
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ text.getFullPathName(), kick.getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ text.getFullPathName() }));

    panel.fileDragEnter ({ kick.getFullPathName() }, 10, 10);
    EXPECT_TRUE (panel.waveform.dropHover);
    panel.fileDragExit ({ kick.getFullPathName() });
    EXPECT_FALSE (panel.waveform.dropHover);

    // Whatever this enter does to the hover flag, the drop that follows must leave it off.
    panel.fileDragEnter ({}, 10, 10);
    panel.filesDropped ({ kick.getFullPathName(), hats.getFullPathName(), other.getFullPathName(),
                         text.getFullPathName() },
                       10, 10);
    EXPECT_FALSE (panel.waveform.dropHover);
    // Several files dropped together load as stems in the order given, and a file that does not
    // decode is skipped.
    ASSERT_EQ (processor.analysisInput.stems.size(), 3u); // the text file does not decode
    // The instrument is guessed from the file name: "Kick Stem" gives Kick, "hihat_closed" gives
    // HatC, and "mystery" matches nothing.
    EXPECT_EQ (processor.analysisInput.stems[0].inst, (int) Inst::Kick);
    EXPECT_EQ (processor.analysisInput.stems[1].inst, (int) Inst::HatC);
    EXPECT_EQ (processor.analysisInput.stems[2].inst, (int) Inst::None); // the classifier decides
    // Stems and the loop mix exclude each other: loading stems leaves the mix empty.
    EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 0);
    // The drop itself started the analysis, so the test waits before dropping again.
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));

    // One file dropped while stems are loaded becomes the loop.
    panel.filesDropped ({ renderLoop ("loop.wav").getFullPathName() }, 10, 10);
    EXPECT_TRUE (processor.analysisInput.stems.empty());
    EXPECT_GT (processor.analysisInput.mix.getNumSamples(), 0);
}

// The chooser's order is kept, and the name guess ignores case ("CLAP" gives Clap). The stem's
// name keeps the whole file name, extensions included.
TEST_F (LoopPanelFixture, StemsChosenInTheChooserAreLoadedInOrder)
{
    const auto snare = writeTone ("snare.wav");
    const auto clap = writeTone ("CLAP.aiff.wav");
    panel.stemFilesChosen ({ snare, clap });
    ASSERT_EQ (processor.analysisInput.stems.size(), 2u);
    EXPECT_EQ (processor.analysisInput.stems[0].inst, (int) Inst::Snare);
    EXPECT_EQ (processor.analysisInput.stems[1].inst, (int) Inst::Clap);
    EXPECT_EQ (processor.analysisInput.stems[1].name, "CLAP.aiff.wav");
}

// referenceMenuFinished turns a menu result into an instrument for the file waiting in
// pendingReferenceFile. Results below 1 add nothing, and results past the last entry fall back to
// Other.
TEST_F (LoopPanelFixture, TheReferenceMenuResultAddsAReference)
{
    const auto oneShot = writeTone ("shot.wav");
    struct Case
    {
        int menuResult;
        int expectedInst; // -1: nothing added
    };
    const Case cases[] = {
        { 0, -1 },                   // dismissed
        { -1, -1 },
        { 2, Inst::Snare },          // item ids count from 1
        { 20, Inst::Other },         // the last entry, "Other / Unclassified"
        { 99, Inst::Other },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menuResult);
        // The list is cleared for every case, so each count reflects that case alone.
        processor.analysisInput.references.clear();
        // This mirrors what the reference chooser does before it opens the menu.
        panel.pendingReferenceFile = oneShot.getFullPathName();
        panel.referenceMenuFinished (c.menuResult);
        if (c.expectedInst < 0)
        {
            EXPECT_TRUE (processor.analysisInput.references.empty());
        }
        else
        {
            ASSERT_EQ (processor.analysisInput.references.size(), 1u);
            EXPECT_EQ (processor.analysisInput.references[0].inst, c.expectedInst);
        }
    }

    // The file vanished while the menu was open.
    processor.analysisInput.references.clear();
    // The path is stored but the file was never written, so it looks like a file deleted while the
    // menu was open.
    panel.pendingReferenceFile = folder.getChildFile ("vanished.wav").getFullPathName();
    panel.referenceMenuFinished (3);
    EXPECT_TRUE (processor.analysisInput.references.empty());
    EXPECT_FALSE (processor.analysing.load()); // nothing loaded: no analysis either
}

// At 120 BPM a 1/16 grid has four steps to a beat, so a step is 0.125 s. At full strength, 0.51 s
// moves to 0.5 s and 1.127 s moves to 9 × 0.125 = 1.125 s.
TEST_F (LoopPanelFixture, QuantizeRowWritesTheSettingsAndQuantizeNowMovesHits)
{
    viewtest::setDocument (processor, 2.0, 120.0,
                           { viewtest::makeHit (1, 0.51, Inst::Kick), viewtest::makeHit (2, 1.127, Inst::Snare) });

    // The combo's index maps to a division: index 3 gives 16 here, index 2 gives 8 (see the
    // refresh test) and index 0 gives 0.
    panel.gridCombo.setSelectedItemIndex (3, juce::sendNotificationSync); // 1/16
    EXPECT_EQ (processor.quantize.division, 16);
    panel.strengthSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.quantize.strength, 1.0f);
    panel.swingToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.quantize.swing);
    // Swing is switched back off before quantizing, so the hits snap to a straight grid and the
    // expected times above hold.
    panel.swingToggle.setToggleState (false, juce::sendNotificationSync);
    panel.swingAmountSlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.quantize.swingAmount, 0.3f);
    panel.autoQuantizeToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.autoQuantize);
    // None of them moved a hit.
    EXPECT_DOUBLE_EQ (processor.result.hits[0].time, 0.51);

    // onClick is called directly; it is the only step in this test that moves hits.
    panel.quantizeNowButton.onClick();
    EXPECT_NEAR (processor.result.hits[0].time, 0.5, 1e-9);
    EXPECT_NEAR (processor.result.hits[1].time, 1.125, 1e-9);

    panel.gridCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.quantize.division, 0);
}

// The refresh copies the processor's quantize settings into the row. Division 8 is shown as combo
// index 2.
TEST_F (LoopPanelFixture, RefreshCopiesTheSettingsBackButLeavesUnknownDivisions)
{
    processor.quantize.division = 8;
    processor.quantize.strength = 0.4f;
    processor.quantize.swing = true;
    processor.quantize.swingAmount = 0.2f;
    processor.autoQuantize = true;
    panel.timerCallback();
    EXPECT_EQ (panel.gridCombo.getSelectedItemIndex(), 2);
    EXPECT_DOUBLE_EQ (panel.strengthSlider.getValue(), 0.4);
    EXPECT_TRUE (panel.swingToggle.getToggleState());
    EXPECT_NEAR (panel.swingAmountSlider.getValue(), 0.2, 1e-6);
    EXPECT_TRUE (panel.autoQuantizeToggle.getToggleState());

    processor.quantize.division = 12; // restored from a state, not offered by the combo
    panel.timerCallback();
    // The combo keeps its last valid index, and the refresh does not write that index back to the
    // processor, so division 12 survives.
    EXPECT_EQ (panel.gridCombo.getSelectedItemIndex(), 2);
    EXPECT_EQ (processor.quantize.division, 12);
}

TEST_F (LoopPanelFixture, PlayTogglesPlaybackAndTheRefreshFollowsTheProcessor)
{
    // The expected captions are built from UTF-8 bytes, so the comparison matches the button text
    // exactly.
    const juce::String play (juce::CharPointer_UTF8 ("\xe2\x96\xb6 PLAY"));
    const juce::String stop (juce::CharPointer_UTF8 ("\xe2\x96\xa0 STOP"));
    EXPECT_EQ (panel.playButton.getButtonText(), play);
    panel.playButton.onClick();
    EXPECT_TRUE (processor.playing.load());
    // Starting playback also asks the processor to restart from the top.
    EXPECT_TRUE (processor.restartRequested.load());
    EXPECT_EQ (panel.playButton.getButtonText(), stop);

    processor.setPlaying (false); // stopped elsewhere
    // The caption follows the processor's playing flag at refresh, not only the panel's own
    // clicks.
    panel.timerCallback();
    EXPECT_EQ (panel.playButton.getButtonText(), play);
}

// Analysis settings are stored on the processor straight away. They start a new analysis only once
// a loop or stems are loaded.
TEST_F (LoopPanelFixture, SettingsStoreAndReanalyseOnlyWhenSomethingIsLoaded)
{
    // Nothing loaded: values are stored, no analysis starts.
    panel.sensitivitySlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.analysisOptions.sensitivity, 0.3f);
    panel.separateToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor.analysisOptions.separate);
    panel.bpmSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (processor.analysisOptions.manualBpm, 100.0);
    panel.reanalyseButton.onClick();
    EXPECT_FALSE (processor.analysing.load());

    panel.loopFileChosen ({ renderLoop ("loop.wav") });
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));

    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "a sensitivity drag", [&] { dragSlider (panel.sensitivitySlider, { 0.5, 0.6 }); } },
        { "a typed sensitivity", [&] { panel.sensitivitySlider.setValue (0.7, juce::sendNotificationSync); } },
        { "SEPARATE", [&] { panel.separateToggle.setToggleState (true, juce::sendNotificationSync); } },
        { "a tempo drag", [&] { dragSlider (panel.bpmSlider, { 110.0, 120.0 }); } },
        { "a typed tempo", [&] { panel.bpmSlider.setValue (126.0, juce::sendNotificationSync); } },
        { "RE-ANALYZE", [&] { panel.reanalyseButton.onClick(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        // A quick analysis may already have finished by this check, so a ready result counts as
        // started too. Waiting after every case lets the next one start from idle.
        EXPECT_TRUE (processor.analysing.load() || processor.resultReady.load());
        ASSERT_TRUE (viewtest::waitForAnalysis (processor));
    }
    // The last action on each control wins: the typed 0.7 after the drag to 0.6, and the typed 126
    // after the drag to 120.
    EXPECT_FLOAT_EQ (processor.analysisOptions.sensitivity, 0.7f);
    EXPECT_DOUBLE_EQ (processor.analysisOptions.manualBpm, 126.0);
}

TEST_F (LoopPanelFixture, TempoBoxReadsAutoAtZero)
{
    struct Case
    {
        double bpm;
        const char* text;
    };
    // Zero, negative and NaN tempos all read AUTO. Any other tempo shows one decimal, so 87.26
    // rounds to "87.3".
    for (const Case& c : { Case { 0.0, "AUTO" }, Case { -3.0, "AUTO" }, Case { 120.0, "120.0" },
                           Case { 87.26, "87.3" }, Case { std::nan (""), "AUTO" } })
    {
        SCOPED_TRACE (c.bpm);
        EXPECT_EQ (LoopPanel::bpmText (c.bpm), juce::String (c.text));
    }
    // The slider's text conversion uses the same rule in both directions, so typing AUTO stores 0
    // and means the tempo is detected.
    EXPECT_EQ (panel.bpmSlider.getTextFromValue (0.0), "AUTO");
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValueFromText ("AUTO"), 0.0);
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValueFromText ("128.5"), 128.5);

    processor.analysisOptions.manualBpm = 98.0;
    panel.timerCallback();
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValue(), 98.0);
}

namespace
{
// Records a dialog the panel asked for, together with its completion, so the test can answer it
// later.
struct AskedDialog
{
    DialogRequest request;
    DialogCompletion completion;
};

// A loaded loop whose hits the user has edited: every re-analysis would replace them.
class LoopPanelWithEdits : public LoopPanelFixture
{
protected:
    // The dialog presenter is replaced with a recorder, so no window opens and each completion
    // waits in asked until answer() runs it.
    void SetUp() override
    {
        LoopPanelFixture::SetUp();
        setEditorDialogPresenterForTesting ([this] (const DialogRequest& r, DialogCompletion c)
                                            { asked.push_back ({ r, std::move (c) }); });
        // One second of mono audio at 44.1 kHz, with 400-sample bursts every 11025 samples: four
        // bursts, at 0, 0.25, 0.5 and 0.75 s.
        processor.analysisInput.mix.setSize (1, 44100);
        for (int i = 0; i < 44100; ++i)
            processor.analysisInput.mix.setSample (0, i, i % 11025 < 400 ? 0.6f * (float) std::sin (i * 0.3) : 0.0f);
        viewtest::setDocument (processor, 1.0, 117.3, { viewtest::makeHit (1, 0.0, Inst::Kick) });
        // Adding a hit by hand is what marks the hits as edited. That flag is what makes every
        // re-analysis ask first.
        processor.addHit (0.5, Inst::Snare, 0.7f);
        ASSERT_TRUE (processor.hitsEditedByHand);
        // The refresh brings the controls in line with the processor before each test starts.
        panel.timerCallback();
    }

    void TearDown() override
    {
        // An empty presenter is installed before the base teardown, so later tests do not push
        // into this fixture's list.
        setEditorDialogPresenterForTesting ({});
        LoopPanelFixture::TearDown();
    }

    // The processor's saved state. Two equal blobs show that a declined action left nothing
    // changed that the state records.
    juce::MemoryBlock document()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    // The dialog is moved out and the list cleared before its completion runs. If that completion
    // asks again, its request lands in the now empty list.
    void answer (int result)
    {
        ASSERT_EQ (asked.size(), 1u);
        auto dialog = std::move (asked.back());
        asked.clear();
        dialog.completion (result, {});
    }

    // Analysis may already be done by the time the test looks, so a ready result also counts as
    // started.
    bool analysisStarted() { return processor.analysing.load() || processor.resultReady.load(); }

    std::vector<AskedDialog> asked;
};
} // namespace

// A wheel on the tempo box while it reads AUTO steps from the detected 117.3 BPM. The question
// waits until the wheel has rested.
TEST_F (LoopPanelWithEdits, AWheelNotchOnTheTempoStepsFromTheDetectedTempoAndAsksOnceWhenTheWheelRests)
{
    ASSERT_EQ (panel.bpmSlider.getTextFromValue (panel.bpmSlider.getValue()), "AUTO");
    const auto before = document();

    // One positive notch moves 0.1 BPM, and a larger delta in the next call still moves only one
    // step, to 117.5.
    viewtest::wheel (panel.bpmSlider, 80.0f, 9.0f, 0.0f, 0.2f, false);
    EXPECT_NEAR (processor.analysisOptions.manualBpm, 117.4, 1e-9); // one small step up from 117.3, not 8.8
    viewtest::wheel (panel.bpmSlider, 80.0f, 9.0f, 0.0f, 0.4f, false); // a bigger turn is still one step
    EXPECT_NEAR (panel.bpmSlider.getValue(), 117.5, 1e-9);
    // Nothing asked or analysed while the wheel turns.
    EXPECT_TRUE (asked.empty());
    EXPECT_FALSE (analysisStarted());
    ASSERT_TRUE (panel.bpmSlider.isWheelGestureOpen());

    // The wheel rests: one question. Declining restores AUTO and keeps the edited hits.
    viewtest::pumpMessages (SettingSlider::wheelRestMs + 300);
    EXPECT_FALSE (panel.bpmSlider.isWheelGestureOpen());
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Re-analyse Loop");
    EXPECT_EQ (asked[0].request.confirmText, "Re-analyse");
    answer (0);
    EXPECT_EQ (processor.analysisOptions.manualBpm, 0.0);
    EXPECT_EQ (panel.bpmSlider.getTextFromValue (panel.bpmSlider.getValue()), "AUTO");
    EXPECT_FALSE (analysisStarted());
    // Declining also put the tempo back to AUTO, yet the saved state equals the one taken before
    // the wheel turned.
    EXPECT_TRUE (document() == before);

    // Down from AUTO steps below the detected tempo; agreeing analyses with it.
    viewtest::wheel (panel.bpmSlider, 80.0f, 9.0f, 0.0f, -0.2f, false);
    EXPECT_NEAR (processor.analysisOptions.manualBpm, 117.2, 1e-9);
    // finishWheelGesture closes the gesture at once, so the question comes without waiting for the
    // rest time.
    panel.bpmSlider.finishWheelGesture();
    answer (1);
    EXPECT_TRUE (analysisStarted());
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));
    // Agreeing keeps the stepped tempo 117.2 for the new analysis.
    EXPECT_NEAR (processor.analysisOptions.manualBpm, 117.2, 1e-9);
}

TEST_F (LoopPanelWithEdits, APressDuringTheWheelCarriesTheGestureOnToItsRelease)
{
    // Laying the panel out again gives the sensitivity slider bounds that contain the drag points
    // at x 20 and 60.
    panel.setSize (1240, 190);
    panel.resized();
    auto& slider = panel.sensitivitySlider;
    const float before = processor.analysisOptions.sensitivity;
    viewtest::wheel (slider, 20.0f, 9.0f, 0.0f, 0.2f, false);
    ASSERT_TRUE (slider.isWheelGestureOpen());
    // Pressing and dragging while the wheel gesture is open takes that gesture over and ends it on
    // release.
    viewtest::drag (slider, { 20.0f, 9.0f }, { 60.0f, 9.0f });
    EXPECT_FALSE (slider.isWheelGestureOpen());
    // Pumping past the rest time shows that the wheel's timer does not end the gesture a second
    // time.
    viewtest::pumpMessages (SettingSlider::wheelRestMs + 200); // no second end from the wheel
    ASSERT_EQ (asked.size(), 1u);
    answer (0);
    // Declining restores the value from before the wheel, not the one from before the drag.
    EXPECT_FLOAT_EQ (processor.analysisOptions.sensitivity, before); // back to before the wheel
}

// Each way of starting a re-analysis over edited hits asks one question for the whole gesture and
// starts nothing before the answer. Declining restores the control, the setting and the saved
// state.
TEST_F (LoopPanelWithEdits, EveryReanalysisAsksOnceAndDecliningRestoresTheControl)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::function<void()> expectRestored;
    };
    // These are the values the declined cases must come back to.
    const float sensitivity = processor.analysisOptions.sensitivity;
    const bool separate = processor.analysisOptions.separate;
    const Case cases[] = {
        { "RE-ANALYZE", [&] { panel.reanalyseButton.onClick(); }, [] {} },
        { "SEPARATE", [&] { panel.separateToggle.setToggleState (! separate, juce::sendNotificationSync); },
          [&] {
              EXPECT_EQ (processor.analysisOptions.separate, separate);
              EXPECT_EQ (panel.separateToggle.getToggleState(), separate);
          } },
        { "a sensitivity drag", [&] { dragSlider (panel.sensitivitySlider, { 0.2, 0.25, 0.3 }); },
          [&] {
              EXPECT_FLOAT_EQ (processor.analysisOptions.sensitivity, sensitivity);
              EXPECT_NEAR (panel.sensitivitySlider.getValue(), sensitivity, 1e-6);
          } },
        { "a sensitivity wheel", [&] {
              for (int i = 0; i < 3; ++i)
                  viewtest::wheel (panel.sensitivitySlider, 80.0f, 9.0f, 0.0f, 0.2f, false);
              panel.sensitivitySlider.finishWheelGesture();
          },
          [&] { EXPECT_FLOAT_EQ (processor.analysisOptions.sensitivity, sensitivity); } },
        { "a typed tempo", [&] { panel.bpmSlider.setValue (140.0, juce::sendNotificationSync); },
          [&] {
              // A typed tempo, once declined, goes back to 0, which reads AUTO.
              EXPECT_EQ (processor.analysisOptions.manualBpm, 0.0);
              EXPECT_EQ (panel.bpmSlider.getValue(), 0.0);
          } },
        { "a tempo drag", [&] { dragSlider (panel.bpmSlider, { 90.0, 100.0, 140.0 }); },
          [&] { EXPECT_EQ (processor.analysisOptions.manualBpm, 0.0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = document();
        c.act();
        EXPECT_EQ (asked.size(), 1u); // one question for the whole gesture
        EXPECT_FALSE (analysisStarted());
        answer (0);
        c.expectRestored();
        EXPECT_FALSE (analysisStarted());
        EXPECT_TRUE (document() == before);
    }

    // A drag that ends where it started asks nothing; agreeing re-analyses.
    dragSlider (panel.sensitivitySlider, { 0.9, sensitivity });
    EXPECT_TRUE (asked.empty());
    panel.reanalyseButton.onClick();
    answer (1);
    EXPECT_TRUE (analysisStarted());
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));
    // Agreeing replaced the hand-edited hits with fresh ones and cleared the flag.
    EXPECT_FALSE (processor.hitsEditedByHand);
    // Fresh hits: the next re-analysis goes ahead without a question.
    panel.reanalyseButton.onClick();
    EXPECT_TRUE (asked.empty());
    EXPECT_TRUE (analysisStarted());
}

// An unusable file never replaces what is loaded. The warning names the file and the reason, and
// offers only OK.
TEST_F (LoopPanelWithEdits, UnusableFilesKeepTheLoopAndSayWhichFileAndWhy)
{
    // 0.06 s is 2646 samples, which the message reports as 60 ms. 0.005 s is 220 samples.
    const auto shortFile = writeTone ("short.wav", 0.06);
    const auto renamed = folder.getChildFile ("notes.wav");
    renamed.replaceWithText ("a text file renamed .wav");
    const auto tick = writeTone ("tick.wav", 0.005);
    // A copy of the mix taken before the cases run, used to show the loaded loop is still there
    // afterwards.
    const juce::AudioBuffer<float> mixBefore (processor.analysisInput.mix);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* title;
        std::vector<const char*> mentions;
    };
    const Case cases[] = {
        { "a short loop from the chooser", [&] { panel.loopFileChosen ({ shortFile }); }, "Loop Not Loaded",
          { "\"short.wav\"", "too short to analyse (60 ms", "The loop you had stays loaded" } },
        { "a text file dropped as a loop", [&] { panel.filesDropped ({ renamed.getFullPathName() }, 5, 5); },
          "Loop Not Loaded", { "\"notes.wav\"", "not audio in a format" } },
        { "stems that are all unusable", [&] { panel.stemFilesChosen ({ shortFile, renamed }); },
          "Stems Not Loaded", { "\"short.wav\": it is too short", "\"notes.wav\": it is not audio" } },
        { "unusable stems dropped",
          [&] { panel.filesDropped ({ shortFile.getFullPathName(), renamed.getFullPathName() }, 5, 5); },
          "Stems Not Loaded", { "short.wav", "notes.wav" } },
        { "a reference too short to use",
          [&] {
              panel.pendingReferenceFile = tick.getFullPathName();
              panel.referenceMenuFinished (2);
              ASSERT_EQ (asked.size(), 1u);
              // Adding a reference would re-analyse over the edits, so the warning only comes once
              // this first question is agreed to.
              EXPECT_EQ (asked[0].request.title, "Add Reference"); // it would re-analyse over the edits
              answer (1);
          },
          "Reference Not Added", { "\"tick.wav\"", "too short to use" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = document();
        const auto references = processor.analysisInput.references.size();
        c.act();
        // By now only the warning is left waiting; answer() removed the reference case's first
        // question.
        ASSERT_EQ (asked.size(), 1u);
        const auto& r = asked[0].request;
        EXPECT_EQ (r.title, c.title);
        for (const char* m : c.mentions)
            EXPECT_TRUE (r.message.contains (m)) << m << " in: " << r.message;
        EXPECT_EQ (r.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (r.confirmText, "OK");
        EXPECT_TRUE (r.cancelText.isEmpty());
        answer (1);

        EXPECT_TRUE (document() == before);
        EXPECT_FALSE (analysisStarted());
        EXPECT_EQ (processor.analysisInput.references.size(), references);
        EXPECT_TRUE (processor.analysisInput.stems.empty());
        ASSERT_EQ (processor.analysisInput.mix.getNumSamples(), mixBefore.getNumSamples());
        // Sample 100 lies inside the first 400-sample burst, so it is a non-silent value that
        // would differ if the mix had been replaced.
        EXPECT_EQ (processor.analysisInput.mix.getSample (0, 100), mixBefore.getSample (0, 100));
    }

    // Stems of which some load: they replace the loop, and the others are named.
    panel.stemFilesChosen ({ writeTone ("kick.wav"), renamed });
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Stems Left Out");
    EXPECT_TRUE (asked[0].request.message.contains ("notes.wav"));
    EXPECT_TRUE (asked[0].request.message.contains ("The other stems were loaded."));
    EXPECT_EQ (processor.analysisInput.stems.size(), 1u);
}

// Forty seconds of clicks every 22050 samples, half a second apart. Each click is 200 samples of
// decaying alternating sign; the loop bound keeps the last click inside the buffer.
TEST_F (LoopPanelFixture, ALongLoopIsAnalysedAsItsFirstThirtySecondsAndTheStatusLineSaysSo)
{
    std::vector<float> x ((size_t) (40 * 44100), 0.0f);
    for (size_t i = 0; i + 200 < x.size(); i += 22050)
        for (size_t k = 0; k < 200; ++k)
            x[i + k] = 0.8f * (float) std::exp (-(double) k / 40.0) * (k % 2 == 0 ? 1.0f : -1.0f);
    panel.loopFileChosen ({ writeMonoWav (folder.getChildFile ("three minutes.wav"), x) });
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));
    // Only the first 30 s are analysed, and the status line names the file it was cut from.
    EXPECT_NEAR (processor.result.durationSec, 30.0, 0.01);
    panel.timerCallback();
    EXPECT_TRUE (panel.statusLabel.getText().endsWith ("only the first 30 s of three minutes.wav were taken"))
        << panel.statusLabel.getText();
}

// An audio extension counts only after the last separator and regardless of case. Both slash and
// backslash act as separators, so a folder named like a wav file does not count.
TEST (LoopPanelFiles, AudioExtensionsAfterTheLastSeparatorOnly)
{
    struct Case
    {
        const char* path;
        bool audio;
    };
    const Case cases[] = {
        { "/a/b/loop.wav", true },   { "/a/b/LOOP.WAV", true },   { "/a/b/x.aif", true },
        { "/a/b/x.aiff", true },     { "/a/b/x.flac", true },     { "/a/b/x.ogg", true },
        { "/a/b/x.mp3", true },      { "/a/b/x.wma", false },     { "/a/b/x.wav.txt", false },
        { "/a/b.wav/readme", false }, { "C:\\music.wav\\kick", false }, { "noextension", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (LoopPanel::hasAudioExtension (c.path), c.audio);
    }
}

// At 1240 × 190 there are three control rows, at y 26, 53 and 78 with heights 24, 22 and 18. The
// waveform fills the rest: 6 px margins give 1228 wide, and 99 + 85 leaves 6 px at the bottom.
TEST (LoopPanelLayout, RowsUnderTheTitleAndTheWaveformBelow)
{
    DuvaKAudioProcessor processor;
    LoopPanel panel (processor);
    panel.setSize (1240, 190);

    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { &panel.loadLoopButton, { 6, 26, 80, 24 } },
        { &panel.loadStemsButton, { 90, 26, 90, 24 } },
        { &panel.addReferenceButton, { 184, 26, 110, 24 } },
        { &panel.reanalyseButton, { 298, 26, 90, 24 } },
        { &panel.playButton, { 398, 26, 76, 24 } },
        { &panel.syncToggle, { 478, 26, 58, 24 } },
        { &panel.separateToggle, { 550, 26, 78, 24 } },
        { &panel.sensitivityLabel, { 642, 26, 84, 24 } },
        { &panel.sensitivitySlider, { 726, 26, 220, 24 } },
        { &panel.quantizeLabel, { 6, 53, 62, 22 } },
        { &panel.gridCombo, { 68, 53, 64, 22 } },
        { &panel.strengthLabel, { 140, 53, 56, 22 } },
        { &panel.strengthSlider, { 196, 53, 90, 22 } },
        { &panel.swingToggle, { 296, 53, 58, 22 } },
        { &panel.swingAmountSlider, { 354, 53, 90, 22 } },
        { &panel.autoQuantizeToggle, { 454, 53, 70, 22 } },
        { &panel.quantizeNowButton, { 534, 53, 104, 22 } },
        { &panel.tempoLabel, { 6, 78, 150, 18 } },
        { &panel.setBpmLabel, { 166, 78, 60, 18 } },
        { &panel.bpmSlider, { 226, 78, 160, 18 } },
        { &panel.progressBar, { 394, 78, 120, 18 } },
        { &panel.statusLabel, { 514, 78, 720, 18 } },
        { &panel.waveform, { 6, 99, 1228, 85 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.c->getName() + " " + c.bounds.toString());
        EXPECT_EQ (c.c->getBounds(), c.bounds);
    }

    // A tiny panel keeps every control inside its bounds.
    panel.setSize (200, 40);
    // After shrinking, each child must either fit inside the panel or be collapsed to an empty
    // rectangle.
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (panel.getLocalBounds().contains (child->getBounds()) || child->getBounds().isEmpty());
}

TEST (LoopPanelTransport, SyncIsDisabledAndSaysWhyWhereNoHostTransportExists)
{
    // The wrapper type applies to the next processor built, so it is set to Standalone only around
    // this construction. Resetting it keeps the later processor a plain one.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    DuvaKAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // A state saved with SYNC on, opened in the Standalone app.
    auto* sync = standalone.parameters.getParameter ("syncToHost");
    // The parameter is set before the panel exists, as it would be after restoring a saved state.
    sync->setValueNotifyingHost (1.0f);

    LoopPanel panel (standalone);
    EXPECT_FALSE (panel.syncToggle.isEnabled());
    EXPECT_FALSE (panel.syncToggle.getToggleState());
    EXPECT_TRUE (panel.syncToggle.getTooltip().contains ("Standalone"));
    // Disabling the switch leaves the stored parameter on.
    EXPECT_GT (sync->getValue(), 0.5f);

    // PLAY plays: the button turns to STOP and the processor's transport runs.
    panel.playButton.triggerClick();
    // triggerClick delivers the click through the message loop, so messages are pumped before the
    // playing flag is read.
    viewtest::pumpMessages();
    EXPECT_TRUE (standalone.playing.load());
    panel.timerCallback();
    EXPECT_TRUE (panel.playButton.getButtonText().contains ("STOP"));

    // In a host the switch follows the parameter.
    DuvaKAudioProcessor plugin;
    // This processor was built with the undefined wrapper type, so the switch is enabled and shows
    // the parameter.
    plugin.parameters.getParameter ("syncToHost")->setValueNotifyingHost (1.0f);
    LoopPanel hosted (plugin);
    EXPECT_TRUE (hosted.syncToggle.isEnabled());
    EXPECT_TRUE (hosted.syncToggle.getToggleState());
}
