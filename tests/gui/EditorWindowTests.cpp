// The main window: layout, toolbar, the listening hint, the wiring between the views and the
// synth overlay's life.

#include "editor/DuvaKAudioProcessorEditor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/ViewTestSupport.h"
#include "tests/unit/SyntheticDrums.h"
#include "tests/unit/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Each test gets a fresh processor and an editor built over it. The editor sits in a unique_ptr so
// a test can destroy it partway through while the processor lives on. Members are built in
// declaration order, so the processor exists before the editor is made from it, and it is
// destroyed after the editor.
class EditorFixture : public ::testing::Test
{
protected:
    DuvaKAudioProcessor processor;
    std::unique_ptr<DuvaKAudioProcessorEditor> editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);
};
} // namespace

// The expected rectangles are at the 1280 x 860 base size. Gaps follow from them: the kit combo
// ends at 496 + 220 = 716, so "kit <" starts 6 px later at 722, and "kit >" starts at 722 + 28 + 3
// = 753.
TEST_F (EditorFixture, ControlsAndPanelsAtTheirBaseBounds)
{
    auto& e = *editor;
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1280, 860));
    ASSERT_NE (e.dragMidiHandle, nullptr);
    ASSERT_NE (e.dragAudioHandle, nullptr);

    // Each case pairs a name with its actual and expected rectangle, so a failure says which
    // control moved.
    struct Case
    {
        const char* what;
        juce::Rectangle<int> actual, expected;
    };
    // The inspector and the note map are laid out in the same side area. Only one of them is
    // visible at a time, as the panel selector test shows.
    const Case cases[] = {
        { "header", e.headerArea, { 20, 16, 1240, 88 } },
        { "nameplate", e.nameplateArea, { 20, 12, 280, 88 } },
        { "footer", e.footerArea, { 20, 836, 1240, 16 } },
        { "kit label", e.kitLabel.getBounds(), { 320, 22, 40, 26 } },
        { "kit genre", e.kitGenreCombo.getBounds(), { 360, 22, 130, 26 } },
        { "kit", e.kitCombo.getBounds(), { 496, 22, 220, 26 } },
        { "kit <", e.kitPrevButton.getBounds(), { 722, 22, 28, 26 } },
        { "kit >", e.kitNextButton.getBounds(), { 753, 22, 28, 26 } },
        { "kit save", e.kitSaveButton.getBounds(), { 791, 22, 70, 26 } },
        { "kit delete", e.kitDeleteButton.getBounds(), { 867, 22, 70, 26 } },
        { "groove label", e.grooveLabel.getBounds(), { 320, 54, 58, 26 } },
        { "groove genre", e.grooveGenreCombo.getBounds(), { 378, 54, 130, 26 } },
        { "groove", e.grooveCombo.getBounds(), { 514, 54, 220, 26 } },
        { "groove <", e.groovePrevButton.getBounds(), { 740, 54, 28, 26 } },
        { "groove >", e.grooveNextButton.getBounds(), { 771, 54, 28, 26 } },
        { "groove save", e.grooveSaveButton.getBounds(), { 809, 54, 70, 26 } },
        { "groove delete", e.grooveDeleteButton.getBounds(), { 885, 54, 70, 26 } },
        { "master label", e.masterLabel.getBounds(), { 20, 110, 56, 40 } },
        { "master knob", e.masterKnob.getBounds(), { 76, 110, 46, 40 } },
        { "export midi", e.exportMidiButton.getBounds(), { 138, 110, 110, 40 } },
        { "drag midi", e.dragMidiHandle->getBounds(), { 254, 110, 90, 40 } },
        { "export audio", e.exportAudioButton.getBounds(), { 354, 110, 116, 40 } },
        { "drag audio", e.dragAudioHandle->getBounds(), { 476, 110, 96, 40 } },
        { "inc. uncertain", e.includeUncertainToggle.getBounds(), { 582, 110, 110, 40 } },
        { "preview source", e.previewSourceCombo.getBounds(), { 702, 110, 116, 40 } },
        // The panel selector is wide enough to read its items; the hint gave up the room.
        { "hint", e.hintLabel.getBounds(), { 824, 110, 146, 40 } },
        { "panel selector", e.panelCombo.getBounds(), { 972, 110, 86, 40 } },
        { "size label", e.sizeLabel.getBounds(), { 1062, 110, 44, 40 } },
        { "size", e.sizeCombo.getBounds(), { 1110, 110, 74, 40 } },
        { "donate", e.donateButton.getBounds(), { 1190, 110, 70, 40 } },
        { "loop area", e.loopArea, { 20, 158, 1240, 190 } },
        { "loop panel", e.loopPanel.getBounds(), { 20, 158, 1240, 190 } },
        { "piano area", e.pianoArea, { 20, 354, 1240, 300 } },
        { "piano roll", e.pianoRoll.getBounds(), { 20, 354, 1240, 300 } },
        { "rack area", e.rackArea, { 20, 660, 744, 170 } },
        { "rack", e.slotRack.getBounds(), { 20, 660, 744, 170 } },
        { "side area", e.sideArea, { 770, 660, 490, 170 } },
        { "inspector", e.inspector.getBounds(), { 770, 660, 490, 170 } },
        { "note map", e.noteMap.getBounds(), { 770, 660, 490, 170 } },
    };
    for (const auto& c : cases)
    {
        // SCOPED_TRACE adds the case name to any failure raised in this loop pass.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.actual, c.expected);
    }
}

TEST_F (EditorFixture, ToolbarTextsAndInitialChoices)
{
    auto& e = *editor;
    EXPECT_EQ (e.masterLabel.getText(), "MASTER");
    EXPECT_EQ (e.sizeLabel.getText(), "SIZE");
    EXPECT_EQ (e.donateButton.getButtonText(), "Donate");
    EXPECT_EQ (e.previewSourceCombo.getItemText (0), "Resynth");
    EXPECT_EQ (e.previewSourceCombo.getItemText (1), "Original");
    // A fresh processor plays the loaded audio: "Original" is shown.
    EXPECT_EQ (e.previewSourceCombo.getSelectedItemIndex(), 1);
    EXPECT_EQ (e.panelCombo.getSelectedItemIndex(), 0);
    // Twelve size choices are offered.
    EXPECT_EQ (e.sizeCombo.getNumItems(), 12);
    EXPECT_FALSE (e.hintLabel.isVisible());
    // Both flags start true so the check shows the call really wrote false.
    bool clicks = true, childClicks = true;
    e.hintLabel.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // The master knob is bound to the master gain parameter.
    auto* gain = processor.parameters.getParameter ("masterGainDb");
    ASSERT_NE (gain, nullptr);
    // sendNotificationSync runs the knob's listeners before returning, so the parameter already
    // holds -6 dB when it is read back on the next line.
    e.masterKnob.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("masterGainDb")->load(), -6.0f, 1e-3f);

    // Index 0 is "Resynth", so choosing it clears the processor's previewOriginal flag.
    e.previewSourceCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.previewOriginal.load(), 0);
}

TEST_F (EditorFixture, PanelSelectorSwitchesTheSidePanelAndItsHeader)
{
    auto& e = *editor;
    EXPECT_TRUE (e.inspector.isVisible());
    EXPECT_FALSE (e.noteMap.isVisible());
    // The whole editor is painted before the switch so header strips can be compared afterwards.
    const auto before = guitest::paintComponent (e);

    e.panelCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (e.noteMap.isVisible());
    EXPECT_FALSE (e.inspector.isVisible());
    EXPECT_EQ (e.noteMap.getBounds(), juce::Rectangle<int> (770, 660, 490, 170));
    const auto after = guitest::paintComponent (e);
    // The side panel's header text changed; the rest of the header row did not.
    const juce::Rectangle<int> sideTitle (782, 665, 200, 16);
    EXPECT_NE (guitest::hashPixels (before.getClippedImage (sideTitle)),
               guitest::hashPixels (after.getClippedImage (sideTitle)));
    const juce::Rectangle<int> rackTitle (32, 665, 200, 16);
    EXPECT_EQ (guitest::hashPixels (before.getClippedImage (rackTitle)),
               guitest::hashPixels (after.getClippedImage (rackTitle)));

    e.panelCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_TRUE (e.inspector.isVisible());
    EXPECT_FALSE (e.noteMap.isVisible());
}

TEST_F (EditorFixture, ListeningHintPulsesWhileOriginalPlaysHitsAndGoesForGoodOnResynth)
{
    auto& e = *editor;
    // timerCallback is called by hand, so no real timer has to fire.
    e.timerCallback();
    EXPECT_FALSE (e.hintLabel.isVisible()); // no hits

    // The document is 2 s long at 120 BPM, with one kick at 0.5 s and id 1.
    viewtest::setDocument (processor, 2.0, 120.0, { viewtest::makeHit (1, 0.5, Inst::Kick) });
    float lowest = 1.0f, highest = 0.0f;
    // The ticks are called by hand, so the 50 ms sleep is what lets real time pass for the pulse.
    // lowest starts at 1 and highest at 0, so the first sample sets both.
    for (int i = 0; i < 70; ++i) // 3.5 s of ticks: more than one period
    {
        e.timerCallback();
        ASSERT_TRUE (e.hintLabel.isVisible());
        lowest = std::min (lowest, e.hintLabel.getAlpha());
        highest = std::max (highest, e.hintLabel.getAlpha());
        juce::Thread::sleep (50);
    }
    // The alpha stays between 0.55 (with 0.01 slack) and 1, and it swings by more than 0.2 over
    // the run.
    EXPECT_GE (lowest, 0.55f - 0.01f);
    EXPECT_LE (highest, 1.0f);
    EXPECT_GT (highest - lowest, 0.2f);

    e.previewSourceCombo.setSelectedItemIndex (0, juce::sendNotificationSync); // Resynth
    e.timerCallback();
    // Choosing Resynth hides the hint, and choosing Original again does not bring it back.
    EXPECT_FALSE (e.hintLabel.isVisible());
    e.previewSourceCombo.setSelectedItemIndex (1, juce::sendNotificationSync); // Original again
    e.timerCallback();
    EXPECT_FALSE (e.hintLabel.isVisible()); // dismissed for this editor

    // The new editor is built on the same processor while the first one still exists. Its hint
    // shows, so the dismissal belongs to the editor object and not to the processor.
    DuvaKAudioProcessorEditor reopened (processor); // a new editor starts undismissed
    reopened.timerCallback();
    EXPECT_TRUE (reopened.hintLabel.isVisible());
}

TEST_F (EditorFixture, ViewsShareSelectionAndEditTheDocument)
{
    auto& e = *editor;
    viewtest::setDocument (processor, 2.0, 120.0,
                           { viewtest::makeHit (1, 0.5, Inst::Kick), viewtest::makeHit (2, 1.0, Inst::Snare) });

    // Calling a view's callback directly stands in for a selection made in that view. The editor
    // passes the id on to the other two views.
    e.loopPanel.waveform.onHitSelected (2);
    EXPECT_EQ (e.pianoRoll.selectedHitId, 2);
    EXPECT_EQ (e.inspector.selectedHitId, 2);
    e.pianoRoll.onHitSelected (1);
    EXPECT_EQ (e.loopPanel.waveform.selectedHitId, 1);
    EXPECT_EQ (e.inspector.selectedHitId, 1);

    // An empty click on the waveform adds a hit at 1.25 s as Inst::Other with velocity 0.8, taking
    // the count from 2 to 3.
    e.loopPanel.waveform.onEmptyClick (1.25);
    ASSERT_EQ (processor.result.hits.size(), 3u);
    // The new hit's id is not known, so it is found by its time, within 1e-9.
    const auto added = std::find_if (processor.result.hits.begin(), processor.result.hits.end(),
                                     [] (const Hit& h) { return std::abs (h.time - 1.25) < 1e-9; });
    ASSERT_NE (added, processor.result.hits.end());
    EXPECT_EQ (added->inst, (int) Inst::Other);
    EXPECT_FLOAT_EQ (added->velocity, 0.8f);

    // An empty click in the piano roll carries the lane's instrument, here Clap at 0.75 s.
    e.pianoRoll.onEmptyClick (0.75, Inst::Clap);
    ASSERT_EQ (processor.result.hits.size(), 4u);
    EXPECT_TRUE (std::any_of (processor.result.hits.begin(), processor.result.hits.end(),
                              [] (const Hit& h) { return h.inst == Inst::Clap && std::abs (h.time - 0.75) < 1e-9; }));

    // Right clicks delete hits: ids 1 and 2 are removed, taking the count from 4 to 2.
    e.loopPanel.waveform.onHitRightClick (1);
    e.pianoRoll.onHitRightClick (2);
    EXPECT_EQ (processor.result.hits.size(), 2u);

    // A real click on the waveform goes the same way.
    const auto wave = e.loopPanel.waveform.getBounds();
    ASSERT_GT (wave.getWidth(), 100);
    // timeToX puts the click at 1.75 s, and y 40 lies inside the waveform. Going through the mouse
    // path adds a hit just as onEmptyClick does.
    viewtest::click (e.loopPanel.waveform, (float) e.loopPanel.waveform.timeToX (1.75), 40.0f);
    EXPECT_EQ (processor.result.hits.size(), 3u);
}

TEST_F (EditorFixture, AHitClickedOntoTheWaveformShowsInThePianoRoll)
{
    auto& e = *editor;
    viewtest::setDocument (processor, 2.0, 120.0,
                           { viewtest::makeHit (1, 0.5, Inst::Kick), viewtest::makeHit (2, 1.0, Inst::Snare) });
    // updateLanes rebuilds the visible lanes from the hits: kick and snare give 2 lanes.
    processor.updateLanes();
    ASSERT_EQ (e.pianoRoll.getVisibleLanes().size(), 2u);

    viewtest::click (e.loopPanel.waveform, (float) e.loopPanel.waveform.timeToX (1.25), 40.0f);
    const auto added = std::find_if (processor.result.hits.begin(), processor.result.hits.end(),
                                     [] (const Hit& h) { return h.inst == Inst::Other; });
    ASSERT_NE (added, processor.result.hits.end());

    const auto lanes = e.pianoRoll.getVisibleLanes();
    const int lane = PianoRollView::laneIndexOf (*added, lanes);
    ASSERT_GE (lane, 0);
    // The added Other hit brings a third lane.
    EXPECT_EQ (lanes.size(), 3u);

    // Its bar is drawn in that lane, in the instrument's colour.
    const auto layout = e.pianoRoll.computeLayout();
    // Each lane gets an equal share of the lanes area, and y is the middle of the hit's lane. For
    // example, an area 240 tall gives lanes 80 tall, and lane 2 gives top + 2.5 * 80 = top + 200.
    const float laneH = layout.lanes.getHeight() / (float) lanes.size();
    // Two pixels right of the hit's start lands inside its bar.
    const int x = (int) e.pianoRoll.getMapping().timeToX (added->time) + 2;
    const int y = (int) (layout.lanes.getY() + ((float) lane + 0.5f) * laneH);
    const auto pixel = guitest::pixelAt (guitest::paintComponent (e.pianoRoll), x, y);
    const juce::Colour c (getInstInfo (Inst::Other).colour);
    // 0.8 * 0.4 + 0.55 = 0.87, using the velocity 0.8 that a waveform click gives. Each channel is
    // expected near the instrument colour scaled by 0.87, within 40 levels.
    const float alpha = 0.8f * 0.4f + 0.55f;
    EXPECT_NEAR (pixel.getRed(), c.getRed() * alpha, 40.0f);
    EXPECT_NEAR (pixel.getGreen(), c.getGreen() * alpha, 40.0f);
    EXPECT_NEAR (pixel.getBlue(), c.getBlue() * alpha, 40.0f);
}

TEST_F (EditorFixture, SynthOverlayOpensReplacesAndClosesSafely)
{
    auto& e = *editor;
    e.openSynthEditor (Inst::Snare);
    ASSERT_NE (e.synthEditor, nullptr);
    EXPECT_EQ (e.synthEditorInst, (int) Inst::Snare);
    EXPECT_TRUE (e.synthEditor->isVisible());
    // The overlay spans from the piano area's top at 354 to the rack's bottom, since 354 + 476 =
    // 830 = 660 + 170.
    EXPECT_EQ (e.synthEditor->getBounds(), juce::Rectangle<int> (20, 354, 1240, 476));

    auto* first = e.synthEditor.get();
    e.openSynthEditor (Inst::Kick);
    EXPECT_NE (e.synthEditor.get(), nullptr);
    EXPECT_EQ (e.synthEditorInst, (int) Inst::Kick);
    // The old pointer is only compared and never dereferenced, because that overlay may already be
    // freed.
    EXPECT_EQ (e.getIndexOfChildComponent (first), -1); // the old one is gone (ASan checks the rest)

    for (int bad : { -1, 20, 1000 })
    {
        e.openSynthEditor (bad);
        EXPECT_EQ (e.synthEditorInst, (int) Inst::Kick);
    }
    e.slotRack.onOpenSynth (25);
    e.inspector.onOpenSynth (-3);
    EXPECT_EQ (e.synthEditorInst, (int) Inst::Kick);

    // CLOSE runs inside the overlay's own callback: the overlay disappears at once and is
    // deleted after the callback has returned.
    e.synthEditor->onClose();
    // Just after onClose the overlay is still owned but hidden.
    ASSERT_NE (e.synthEditor, nullptr);
    EXPECT_FALSE (e.synthEditor->isVisible());
    // Pumping messages lets the posted deletion run.
    viewtest::pumpMessages();
    EXPECT_EQ (e.synthEditor, nullptr);

    // A close followed by an open before the deletion ran keeps the new overlay.
    e.openSynthEditor (Inst::Clap);
    e.synthEditor->onClose();
    e.openSynthEditor (Inst::Rim);
    // The deletion queued by the Clap overlay's close must not remove the Rim overlay opened after
    // it.
    viewtest::pumpMessages();
    ASSERT_NE (e.synthEditor, nullptr);
    EXPECT_EQ (e.synthEditorInst, (int) Inst::Rim);

    // A close pending when the editor goes away does nothing.
    e.synthEditor->onClose();
    // The editor is destroyed while a close is still queued. The pump after it runs that message,
    // which must not touch the destroyed editor.
    editor.reset();
    viewtest::pumpMessages();
}

TEST_F (EditorFixture, AnalysisTicksRepaintOnlyWhatMoves)
{
    viewtest::setDocument (processor, 2.0, 120.0, { viewtest::makeHit (1, 0.5, Inst::Kick) });
    // documentKey is a static function of the processor's state alone.
    const auto key = DuvaKAudioProcessorEditor::documentKey (processor);

    // The worker's progress and status do not change the key...
    processor.progress = 0.7f;
    {
        // statusText is written under statusLock.
        const platform::ScopedLock lock (processor.statusLock);
        processor.statusText = "Separating";
    }
    EXPECT_EQ (DuvaKAudioProcessorEditor::documentKey (processor), key);

    // ...every edit a view shows does.
    const std::function<void()> edits[] = {
        [&] { processor.setHitVelocity (1, 0.2f); },
        [&] { processor.addHit (1.03, Inst::Snare, 0.5f); }, // off the grid
        [&] { processor.relabelHit (1, Inst::Clap); },
        [&] { processor.lanes[Inst::Ride] = ! processor.lanes[Inst::Ride]; },
        [&] { processor.quantize.division = 16; processor.quantizeAllHits(); },
    };
    // Each key is compared with the one just before it, so every edit must change the key by
    // itself.
    auto last = key;
    for (size_t i = 0; i < std::size (edits); ++i)
    {
        SCOPED_TRACE (i);
        edits[i]();
        const auto now = DuvaKAudioProcessorEditor::documentKey (processor);
        EXPECT_NE (now, last);
        last = now;
    }
}

TEST (EditorLifetime, CreatedAndDestroyedWhileTheProcessorNotifiesAndPlays)
{
    DuvaKAudioProcessor processor;
    // The processor is set up with no inputs, two outputs, 44.1 kHz and 512-sample blocks.
    processor.setPlayConfigDetails (0, 2, 44100.0, 512);
    processor.prepareToPlay (44100.0, 512);

    // An analysis keeps the processor notifying on every tick.
    const auto folder = juce::File::createTempFile ("duvak-lifetime");
    folder.createDirectory();
    // The loop is 2 s long, with kick and snare alternating every 0.5 s from 0 s.
    const auto loop = writeMonoWav (folder.getChildFile ("loop.wav"),
                                    synthetic_drums::render ({ { 0.0, synthetic_drums::Drum::Kick },
                                                               { 0.5, synthetic_drums::Drum::Snare },
                                                               { 1.0, synthetic_drums::Drum::Kick },
                                                               { 1.5, synthetic_drums::Drum::Snare } },
                                                             2.0));
    ASSERT_TRUE (processor.loadLoop (loop));
    processor.setPlaying (true);

    std::atomic<bool> stop { false };
    // A second thread calls processBlock about every 2 ms while editors are created and destroyed
    // on this thread.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int i = 0; i < 20; ++i)
    {
        // Each pass builds an editor, pumps messages, paints it at scale 0.5, and destroys it when
        // the pointer leaves scope.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        viewtest::pumpMessages (40);
        guitest::paintComponent (*editor, 0.5f);
        // i / 5 runs from 0 to 3 for i = 0, 5, 10 and 15, so hats are added at 0, 0.25, 0.5 and
        // 0.75 s.
        if (i % 5 == 0)
            processor.addHit (0.25 * (i / 5), Inst::HatC, 0.5f);
    }

    // The audio thread is stopped and joined before waiting for the analysis, and the folder
    // holding the loop is deleted only after that wait.
    stop = true;
    audio.join();
    viewtest::waitForAnalysis (processor);
    folder.deleteRecursively();
}
