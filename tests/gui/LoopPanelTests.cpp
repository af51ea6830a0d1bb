// The loop panel: bringing audio in through the choosers' completions and drops, steering the
// analysis, and the quantize row.

#include "editor/LoopPanel.h"
#include "tests/gui/ViewTestSupport.h"
#include "tests/unit/SyntheticDrums.h"
#include "tests/unit/TestAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
class LoopPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("duvak-looppanel");
        folder.createDirectory();
        panel.setSize (1240, 190);
    }

    void TearDown() override
    {
        if (processor.analysing.load())
            viewtest::waitForAnalysis (processor);
        folder.deleteRecursively();
    }

    // Two bars of kick, snare and hats at 120 BPM, with exactly known hit times.
    juce::File renderLoop (const juce::String& name)
    {
        using namespace synthetic_drums;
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
        std::vector<float> x ((size_t) (seconds * 44100.0));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * (float) std::sin ((double) i * 0.07) * (float) std::exp (-(double) i / 4000.0);
        return writeMonoWav (folder.getChildFile (name), x);
    }

    juce::File folder;
    DuvaKAudioProcessor processor;
    LoopPanel panel { processor };
};
} // namespace

TEST_F (LoopPanelFixture, ALoopChosenInTheChooserArrivesAsHits)
{
    const auto loop = renderLoop ("groove.wav");
    panel.loopFileChosen ({ loop });
    EXPECT_TRUE (processor.analysing.load());
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));

    ASSERT_GE (processor.result.hits.size(), 8u);
    // Every kick and snare onset was found within a few milliseconds.
    for (int beat = 0; beat < 8; ++beat)
    {
        SCOPED_TRACE (beat);
        const double t = beat * 0.5;
        const auto near = std::count_if (processor.result.hits.begin(), processor.result.hits.end(),
                                         [t] (const Hit& h) { return std::abs (h.time - t) < 0.02; });
        EXPECT_GE (near, 1);
    }

    // The refresh shows the summary and the tempo.
    panel.timerCallback();
    EXPECT_EQ (panel.statusLabel.getText(), processor.result.summary);
    EXPECT_TRUE (panel.tempoLabel.getText().contains (" BPM  /  "));
    EXPECT_TRUE (panel.tempoLabel.getText().endsWith (" beats"));
    EXPECT_FALSE (panel.progressBar.isVisible());
}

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

    EXPECT_TRUE (panel.isInterestedInFileDrag ({ text.getFullPathName(), kick.getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ text.getFullPathName() }));

    panel.fileDragEnter ({ kick.getFullPathName() }, 10, 10);
    EXPECT_TRUE (panel.waveform.dropHover);
    panel.fileDragExit ({ kick.getFullPathName() });
    EXPECT_FALSE (panel.waveform.dropHover);

    panel.fileDragEnter ({}, 10, 10);
    panel.filesDropped ({ kick.getFullPathName(), hats.getFullPathName(), other.getFullPathName(),
                         text.getFullPathName() },
                       10, 10);
    EXPECT_FALSE (panel.waveform.dropHover);
    ASSERT_EQ (processor.analysisInput.stems.size(), 3u); // the text file does not decode
    EXPECT_EQ (processor.analysisInput.stems[0].inst, (int) Inst::Kick);
    EXPECT_EQ (processor.analysisInput.stems[1].inst, (int) Inst::HatC);
    EXPECT_EQ (processor.analysisInput.stems[2].inst, (int) Inst::None); // the classifier decides
    EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 0);
    ASSERT_TRUE (viewtest::waitForAnalysis (processor));

    // One file dropped while stems are loaded becomes the loop.
    panel.filesDropped ({ renderLoop ("loop.wav").getFullPathName() }, 10, 10);
    EXPECT_TRUE (processor.analysisInput.stems.empty());
    EXPECT_GT (processor.analysisInput.mix.getNumSamples(), 0);
}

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
        processor.analysisInput.references.clear();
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
    panel.pendingReferenceFile = folder.getChildFile ("vanished.wav").getFullPathName();
    panel.referenceMenuFinished (3);
    EXPECT_TRUE (processor.analysisInput.references.empty());
    EXPECT_FALSE (processor.analysing.load()); // nothing loaded: no analysis either
}

TEST_F (LoopPanelFixture, QuantizeRowWritesTheSettingsAndQuantizeNowMovesHits)
{
    viewtest::setDocument (processor, 2.0, 120.0,
                           { viewtest::makeHit (1, 0.51, Inst::Kick), viewtest::makeHit (2, 1.127, Inst::Snare) });

    panel.gridCombo.setSelectedItemIndex (3, juce::sendNotificationSync); // 1/16
    EXPECT_EQ (processor.quantize.division, 16);
    panel.strengthSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.quantize.strength, 1.0f);
    panel.swingToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.quantize.swing);
    panel.swingToggle.setToggleState (false, juce::sendNotificationSync);
    panel.swingAmountSlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.quantize.swingAmount, 0.3f);
    panel.autoQuantizeToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.autoQuantize);
    // None of them moved a hit.
    EXPECT_DOUBLE_EQ (processor.result.hits[0].time, 0.51);

    panel.quantizeNowButton.onClick();
    EXPECT_NEAR (processor.result.hits[0].time, 0.5, 1e-9);
    EXPECT_NEAR (processor.result.hits[1].time, 1.125, 1e-9);

    panel.gridCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.quantize.division, 0);
}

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
    EXPECT_EQ (panel.gridCombo.getSelectedItemIndex(), 2);
    EXPECT_EQ (processor.quantize.division, 12);
}

TEST_F (LoopPanelFixture, PlayTogglesPlaybackAndTheRefreshFollowsTheProcessor)
{
    const juce::String play (juce::CharPointer_UTF8 ("\xe2\x96\xb6 PLAY"));
    const juce::String stop (juce::CharPointer_UTF8 ("\xe2\x96\xa0 STOP"));
    EXPECT_EQ (panel.playButton.getButtonText(), play);
    panel.playButton.onClick();
    EXPECT_TRUE (processor.playing.load());
    EXPECT_TRUE (processor.restartRequested.load());
    EXPECT_EQ (panel.playButton.getButtonText(), stop);

    processor.setPlaying (false); // stopped elsewhere
    panel.timerCallback();
    EXPECT_EQ (panel.playButton.getButtonText(), play);
}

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
        { "a typed sensitivity", [&] { panel.sensitivitySlider.setValue (0.7, juce::sendNotificationSync); } },
        { "the end of a sensitivity drag", [&] { panel.sensitivitySlider.onDragEnd(); } },
        { "SEPARATE", [&] { panel.separateToggle.setToggleState (true, juce::sendNotificationSync); } },
        { "a typed tempo", [&] { panel.bpmSlider.setValue (126.0, juce::sendNotificationSync); } },
        { "the end of a tempo drag", [&] { panel.bpmSlider.onDragEnd(); } },
        { "RE-ANALYZE", [&] { panel.reanalyseButton.onClick(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        EXPECT_TRUE (processor.analysing.load() || processor.resultReady.load());
        ASSERT_TRUE (viewtest::waitForAnalysis (processor));
    }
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
    for (const Case& c : { Case { 0.0, "AUTO" }, Case { -3.0, "AUTO" }, Case { 120.0, "120.0" },
                           Case { 87.26, "87.3" }, Case { std::nan (""), "AUTO" } })
    {
        SCOPED_TRACE (c.bpm);
        EXPECT_EQ (LoopPanel::bpmText (c.bpm), juce::String (c.text));
    }
    EXPECT_EQ (panel.bpmSlider.getTextFromValue (0.0), "AUTO");
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValueFromText ("AUTO"), 0.0);
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValueFromText ("128.5"), 128.5);

    processor.analysisOptions.manualBpm = 98.0;
    panel.timerCallback();
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValue(), 98.0);
}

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

TEST (LoopPanelLayout, RowsFromTheTopAndTheWaveformBelow)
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
        { &panel.loadLoopButton, { 6, 6, 80, 24 } },
        { &panel.loadStemsButton, { 90, 6, 86, 24 } },
        { &panel.addReferenceButton, { 180, 6, 100, 24 } },
        { &panel.reanalyseButton, { 284, 6, 90, 24 } },
        { &panel.playButton, { 384, 6, 76, 24 } },
        { &panel.syncToggle, { 464, 6, 58, 24 } },
        { &panel.separateToggle, { 536, 6, 78, 24 } },
        { &panel.sensitivityLabel, { 628, 6, 84, 24 } },
        { &panel.sensitivitySlider, { 712, 6, 220, 24 } },
        { &panel.quantizeLabel, { 6, 33, 62, 22 } },
        { &panel.gridCombo, { 68, 33, 64, 22 } },
        { &panel.strengthLabel, { 140, 33, 56, 22 } },
        { &panel.strengthSlider, { 196, 33, 90, 22 } },
        { &panel.swingToggle, { 296, 33, 58, 22 } },
        { &panel.swingAmountSlider, { 354, 33, 90, 22 } },
        { &panel.autoQuantizeToggle, { 454, 33, 70, 22 } },
        { &panel.quantizeNowButton, { 534, 33, 104, 22 } },
        { &panel.tempoLabel, { 6, 58, 150, 18 } },
        { &panel.setBpmLabel, { 166, 58, 60, 18 } },
        { &panel.bpmSlider, { 226, 58, 160, 18 } },
        { &panel.progressBar, { 394, 58, 120, 18 } },
        { &panel.statusLabel, { 514, 58, 720, 18 } },
        { &panel.waveform, { 6, 79, 1228, 105 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.c->getName() + " " + c.bounds.toString());
        EXPECT_EQ (c.c->getBounds(), c.bounds);
    }

    // A tiny panel keeps every control inside its bounds.
    panel.setSize (200, 40);
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (panel.getLocalBounds().contains (child->getBounds()) || child->getBounds().isEmpty());
}

TEST (LoopPanelTransport, SyncIsDisabledAndSaysWhyWhereNoHostTransportExists)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    DuvaKAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // A state saved with SYNC on, opened in the Standalone app.
    auto* sync = standalone.parameters.getParameter ("syncToHost");
    sync->setValueNotifyingHost (1.0f);

    LoopPanel panel (standalone);
    EXPECT_FALSE (panel.syncToggle.isEnabled());
    EXPECT_FALSE (panel.syncToggle.getToggleState());
    EXPECT_TRUE (panel.syncToggle.getTooltip().contains ("Standalone"));
    EXPECT_GT (sync->getValue(), 0.5f);

    // PLAY plays: the button turns to STOP and the processor's transport runs.
    panel.playButton.triggerClick();
    viewtest::pumpMessages();
    EXPECT_TRUE (standalone.playing.load());
    panel.timerCallback();
    EXPECT_TRUE (panel.playButton.getButtonText().contains ("STOP"));

    // In a host the switch follows the parameter.
    DuvaKAudioProcessor plugin;
    plugin.parameters.getParameter ("syncToHost")->setValueNotifyingHost (1.0f);
    LoopPanel hosted (plugin);
    EXPECT_TRUE (hosted.syncToggle.isEnabled());
    EXPECT_TRUE (hosted.syncToggle.getToggleState());
}
