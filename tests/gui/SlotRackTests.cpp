// The mixer rack and its rows: which rows show, where their controls sit, what reaches the
// host parameters, and samples dropped on a row.

#include "editor/EditorDialogs.h"
#include "editor/Palette.h"
#include "editor/SlotRack.h"
#include "PanelTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/unit/SyntheticDrums.h"
#include "tests/unit/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace panels;

namespace
{
class Rack : public ::testing::Test
{
protected:
    void SetUp() override { rack.setBounds (0, 0, 744, 170); }

    SlotRow& row (int inst) { return *rack.rows[(size_t) inst]; }

    std::vector<int> shownRowYs() const
    {
        std::vector<int> ys;
        for (const auto& r : rack.rows)
            if (r->isVisible())
                ys.push_back (r->getY());
        return ys;
    }

    DuvaKAudioProcessor processor;
    SlotRack rack { processor };
};

int currentLaneCount (const DuvaKAudioProcessor& p)
{
    return (int) std::count (std::begin (p.lanes), std::end (p.lanes), true);
}

std::vector<float> decayingTone (int length, float frequency)
{
    std::vector<float> s ((size_t) length);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin ((float) i * frequency) * std::exp (-(float) i / 2000.0f);
    return s;
}
} // namespace

TEST_F (Rack, ShowsTheRowsOfTheActiveLanes)
{
    applyGrooveOf (processor, { Inst::Kick, Inst::Snare, Inst::HatC });
    ASSERT_TRUE (pumpUntil ([&] { return rack.getVisibleRowCount() == 3; }, 2000)); // the 125 ms timer
    EXPECT_EQ (shownRowYs(), (std::vector<int> { 0, 30, 60 }));
    EXPECT_TRUE (row (Inst::Snare).isVisible());
    EXPECT_FALSE (row (Inst::Clap).isVisible());
    EXPECT_EQ (rack.hiddenLabel.getText(), "17 hidden");

    rack.showAll.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rack.getVisibleRowCount(), numInstruments);
    EXPECT_EQ (row (Inst::Other).getY(), 19 * 30);
    EXPECT_EQ (rack.hiddenLabel.getText(), "");

    // No lane at all: nothing shown, the content keeps one row's height.
    rack.showAll.setToggleState (false, juce::sendNotificationSync);
    for (bool& lane : processor.lanes)
        lane = false;
    rack.rebuildRows();
    EXPECT_EQ (rack.getVisibleRowCount(), 0);
    EXPECT_EQ (rack.content.getHeight(), 30);
    EXPECT_EQ (rack.hiddenLabel.getText(), "20 hidden");
}

// The lane toggles follow the processor whatever changed the lanes, also while every row shows
// (when the row set itself does not change).
TEST_F (Rack, RollTogglesFollowTheLanes)
{
    rack.showAll.setToggleState (true, juce::sendNotificationSync);

    struct Step { const char* name; std::function<void()> change; std::vector<int> on; };
    DuvaKAudioProcessor other;
    applyGrooveOf (other, { Inst::Clap, Inst::Ride });
    juce::MemoryBlock otherState;
    other.getStateInformation (otherState);

    const Step steps[] = {
        { "new analysis result", [&] { applyGrooveOf (processor, { Inst::Kick, Inst::Conga }); }, { Inst::Kick, Inst::Conga } },
        { "state load", [&] { processor.setStateInformation (otherState.getData(), (int) otherState.getSize()); },
          { Inst::Clap, Inst::Ride } },
        { "lane set elsewhere", [&] { processor.lanes[Inst::Tek] = true; }, { Inst::Clap, Inst::Ride, Inst::Tek } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        auto matches = [&]
        {
            for (int i = 0; i < numInstruments; ++i)
            {
                const bool expected = std::find (step.on.begin(), step.on.end(), i) != step.on.end();
                if (row (i).rollButton.getToggleState() != expected || processor.lanes[i] != expected)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE (pumpUntil (matches, 2000));
    }

    // A real analysis of a loop sets the lanes from what it found.
    for (bool& lane : processor.lanes)
        lane = true;
    const auto folder = juce::File::createTempFile ("duvak-rack-analysis");
    folder.createDirectory();
    using synthetic_drums::Drum;
    const auto loop = writeMonoWav (folder.getChildFile ("loop.wav"),
                                    synthetic_drums::render ({ { 0.0, Drum::Kick }, { 0.5, Drum::Snare }, { 1.0, Drum::Kick },
                                                               { 1.25, Drum::Hat }, { 1.5, Drum::Snare } },
                                                             2.0));
    ASSERT_TRUE (processor.loadLoop (loop));
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.analysing.load() && ! processor.resultReady.load()
                                         && ! processor.result.hits.empty(); }, 120000));
    EXPECT_LT (currentLaneCount (processor), numInstruments); // the analysis trimmed the lanes
    EXPECT_TRUE (pumpUntil ([&]
    {
        for (int i = 0; i < numInstruments; ++i)
            if (row (i).rollButton.getToggleState() != processor.lanes[i])
                return false;
        return true;
    }, 2000));
    folder.deleteRecursively();

    // And the toggle writes the lane.
    row (Inst::Tek).rollButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor.lanes[Inst::Tek]);
}

TEST_F (Rack, RowControlsReachTheHostParameters)
{
    auto& r = row (Inst::TomM);
    auto raw = [&] (const char* suffix) { return processor.getSlotParameterRaw (Inst::TomM, suffix); };

    r.gainSlider.setValue (-7.5, juce::sendNotificationSync);
    EXPECT_NEAR (raw (ParamIds::gain), -7.5f, 0.06f);
    r.panSlider.setValue (-0.4, juce::sendNotificationSync);
    EXPECT_NEAR (raw (ParamIds::pan), -0.4f, 0.011f);
    r.velSenseSlider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (raw (ParamIds::velSense), 0.25f, 0.011f);

    struct ModeCase { int itemId; int mode; };
    for (const auto c : { ModeCase { 3, SlotMode::Hybrid }, ModeCase { 1, SlotMode::Sample }, ModeCase { 2, SlotMode::Synth } })
    {
        SCOPED_TRACE (c.itemId);
        r.modeBox.setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ ((int) raw (ParamIds::mode), c.mode);
    }

    for (auto* b : { &r.muteButton, &r.soloButton })
    {
        SCOPED_TRACE (b->getButtonText());
        const char* suffix = b == &r.muteButton ? ParamIds::mute : ParamIds::solo;
        b->triggerClick();
        pumpUntil ([&] { return raw (suffix) > 0.5f; }, 1000);
        EXPECT_GT (raw (suffix), 0.5f);
    }

    // The other way: the host moves a parameter and the control follows.
    processor.setSlotParameter (Inst::TomM, ParamIds::gain, 3.0f);
    pumpUntil ([&] { return std::abs (r.gainSlider.getValue() - 3.0) < 0.06; }, 1000);
    EXPECT_NEAR (r.gainSlider.getValue(), 3.0, 0.06);
    // Nothing leaks into another instrument's parameters.
    EXPECT_FLOAT_EQ (processor.getSlotParameterRaw (Inst::TomH, ParamIds::gain), 0.0f);
}

TEST_F (Rack, TheWheelScrollsTheRackAndCtrlWheelSetsTheValueUnderIt)
{
    rack.showAll.setToggleState (true, juce::sendNotificationSync); // 20 rows: more than fit
    // On a window of its own, so that each notch goes where the window sends it: to whatever
    // lies under the pointer, then to that component's listeners.
    rack.addToDesktop (0);
    rack.setVisible (true);
    auto* peer = rack.getPeer();
    ASSERT_NE (peer, nullptr);
    juce::int64 time = juce::Time::currentTimeMillis();
    auto notch = [&] (juce::Component& over, float deltaY, bool ctrl) {
        juce::ModifierKeys::currentModifiers = ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)
                                                    : juce::ModifierKeys();
        juce::MouseWheelDetails wheel { 0.0f, deltaY, false, false, false };
        const auto at = rack.getLocalPoint (&over, over.getLocalBounds().getCentre()).toFloat();
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, ++time, wheel);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    };

    auto& r = row (Inst::Snare);
    juce::Component* gainTextBox = nullptr;
    for (auto* child : r.gainSlider.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            gainTextBox = child;
    ASSERT_NE (gainTextBox, nullptr);

    auto values = [&] {
        return std::vector<double> { r.gainSlider.getValue(), r.panSlider.getValue(), r.velSenseSlider.getValue(),
                                     (double) r.modeBox.getSelectedId(), (double) r.muteButton.getToggleState() };
    };
    const auto before = values();
    const std::pair<const char*, juce::Component*> controls[] = {
        { "gain", &r.gainSlider }, { "gain box", gainTextBox }, { "pan", &r.panSlider },
        { "velocity sense", &r.velSenseSlider }, { "mode", &r.modeBox }, { "mute", &r.muteButton },
        { "name", &r.nameLabel },
    };
    for (const auto& [name, control] : controls)
    {
        SCOPED_TRACE (name);
        rack.viewport.setViewPosition (0, 0);
        notch (*control, -0.5f, false); // towards the user: down the list
        EXPECT_GT (rack.viewport.getViewPositionY(), 0);
        EXPECT_EQ (values(), before);
    }

    // Ctrl + wheel sets the value under the pointer and leaves the rack where it is.
    for (juce::Component* over : { (juce::Component*) &r.gainSlider, gainTextBox })
    {
        rack.viewport.setViewPosition (0, 0);
        const double gain = r.gainSlider.getValue();
        notch (*over, 0.5f, true);
        EXPECT_GT (r.gainSlider.getValue(), gain);
        EXPECT_EQ (rack.viewport.getViewPositionY(), 0);
    }
    rack.removeFromDesktop();
}

TEST_F (Rack, SynthButtonsOpenTheirOwnInstrument)
{
    std::vector<int> opened;
    rack.onOpenSynth = [&] (int inst) { opened.push_back (inst); };
    for (int inst : { Inst::TomM, Inst::Kick, Inst::Other })
    {
        row (inst).synthButton.triggerClick();
        pumpFor (20);
    }
    EXPECT_EQ (opened, (std::vector<int> { Inst::TomM, Inst::Kick, Inst::Other }));

    // Without a callback nothing happens.
    rack.onOpenSynth = nullptr;
    row (Inst::Kick).synthButton.triggerClick();
    pumpFor (20);
}

TEST (SlotRowLayout, PiecesShrinkFromTheRight)
{
    DuvaKAudioProcessor processor;
    SlotRow r (processor, Inst::Snare);
    struct Case { int width; int synthWidth; int infoWidth; };
    for (const auto c : { Case { 800, 56, 128 }, Case { 680, 56, 8 }, Case { 630, 22, 0 }, Case { 300, 0, 0 } })
    {
        SCOPED_TRACE (c.width);
        r.setBounds (0, 0, c.width, 28);
        EXPECT_EQ (r.synthButton.getWidth(), c.synthWidth);
        EXPECT_EQ (r.infoLabel.getWidth(), c.infoWidth);
        EXPECT_EQ (r.nameLabel.getBounds(), juce::Rectangle<int> (18, 3, 108, 22));
        if (c.width >= 680)
        {
            EXPECT_EQ (r.rollButton.getBounds(), juce::Rectangle<int> (270, 3, 40, 22));
        }
    }
}

// The row keeps its picture between repaints: what changes in it must still show.
std::uint64_t hashOf (const juce::Image& image, juce::Rectangle<int> area)
{
    return guitest::hashPixels (image.getClippedImage (area).createCopy());
}

TEST (SlotRowPicture, ChangesShowThroughTheKeptPicture)
{
    DuvaKAudioProcessor processor;
    juce::Component parent; // the kept picture is used when the row is painted as a child
    SlotRow r (processor, Inst::Snare);
    parent.setBounds (0, 0, 700, 28);
    parent.addAndMakeVisible (r);
    r.setBounds (0, 0, 700, 28);
    const juce::Rectangle<int> leftEdge (0, 8, 3, 12), info (652, 3, 38, 22);

    const auto plain = guitest::paintComponent (parent);
    r.fileDragEnter ({ "/x/a.wav" }, 5, 5);
    const auto hovering = guitest::paintComponent (parent);
    r.fileDragExit ({ "/x/a.wav" });
    const auto after = guitest::paintComponent (parent);
    EXPECT_NE (hashOf (plain, leftEdge), hashOf (hovering, leftEdge));
    EXPECT_EQ (hashOf (plain, leftEdge), hashOf (after, leftEdge));

    r.infoLabel.setText ("1 sample", juce::dontSendNotification);
    EXPECT_NE (hashOf (after, info), hashOf (guitest::paintComponent (parent), info));

    // At twice the scale (a zoomed window) the row is drawn at that resolution, not stretched
    // from the picture kept at the first scale.
    const auto zoomed = guitest::paintComponent (parent, 2.0f);
    juce::Image direct (juce::Image::ARGB, 1400, 56, true, juce::SoftwareImageType());
    {
        juce::Graphics g (direct);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        r.paintEntireComponent (g, false);
    }
    EXPECT_EQ (hashOf (zoomed, { 0, 0, 1400, 56 }), hashOf (direct, { 0, 0, 1400, 56 }));
}

// The row fills its stale picture by copying the plate's pixels in; the picture must match the
// one JUCE's own buffered image makes (cleared, then the plate blended in), after a full
// repaint, after one control changed, and at a zoomed scale.
TEST (SlotRowPicture, CopiedPlateMatchesTheBlendedOne)
{
    DuvaKAudioProcessor processor;
    juce::Component ownParent, blendedParent;
    SlotRow own (processor, Inst::TomM), blended (processor, Inst::TomM);
    blended.setCachedComponentImage (nullptr);
    blended.setBufferedToImage (true);
    for (auto [parent, r] : { std::pair { &ownParent, &own }, std::pair { &blendedParent, &blended } })
    {
        parent->setBounds (0, 0, 700, 28);
        parent->addAndMakeVisible (*r);
        r->setBounds (0, 0, 700, 28);
    }
    auto same = [&] (float scale) {
        return guitest::hashPixels (guitest::paintComponent (ownParent, scale))
               == guitest::hashPixels (guitest::paintComponent (blendedParent, scale));
    };

    EXPECT_TRUE (same (1.0f));
    for (auto* r : { &own, &blended })
        r->gainSlider.setValue (r->gainSlider.getMinimum(), juce::dontSendNotification); // only the slider is stale
    EXPECT_TRUE (same (1.0f));
    for (auto* r : { &own, &blended })
        r->fileDragEnter ({ "/x/a.wav" }, 5, 5);
    EXPECT_TRUE (same (1.0f));
    EXPECT_TRUE (same (1.5f));
}

TEST (SlotRowDrop, AcceptsAudioFileExtensionsOnly)
{
    struct Case { const char* path; bool audio; };
    const Case cases[] = {
        { "/a/kick.wav", true }, { "/a/KICK.WAV", true }, { "/a/b.aif", true }, { "/a/b.aiff", true },
        { "/a/b.flac", true }, { "/a/b.ogg", true }, { "/a/b.mp3", true }, { "/a/b.txt", false },
        { "/a/wav", false }, { "/a.wav/readme", false }, { "/a/b.wav.zip", false }, { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (SlotRow::isAudioFileName (c.path), c.audio);
    }

    DuvaKAudioProcessor processor;
    SlotRow r (processor, Inst::Snare);
    EXPECT_TRUE (r.isInterestedInFileDrag ({ "/x/a.txt", "/x/b.flac" }));
    EXPECT_FALSE (r.isInterestedInFileDrag ({ "/x/a.txt", "/x/b.doc" }));
}

class RowDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("duvak-row-drop");
        dir.createDirectory();
        a = writeMonoWav (dir.getChildFile ("a.wav"), decayingTone (5000, 0.05f));
        c = writeMonoWav (dir.getChildFile ("c.wav"), decayingTone (7000, 0.02f));
        text = dir.getChildFile ("b.txt");
        text.replaceWithText ("not audio");
        row.setBounds (0, 0, 700, 28);
        setEditorDialogPresenterForTesting ([this] (const DialogRequest& r, DialogCompletion) { told.push_back (r); });
    }
    void TearDown() override
    {
        setEditorDialogPresenterForTesting ({});
        dir.deleteRecursively();
    }

    void drop (const juce::StringArray& paths)
    {
        ASSERT_TRUE (row.isInterestedInFileDrag (paths));
        row.fileDragEnter (paths, 10, 10);
        EXPECT_TRUE (row.dragHover);
        row.filesDropped (paths, 10, 10);
        EXPECT_FALSE (row.dragHover);
        ASSERT_TRUE (pumpUntil ([&] { return ! row.isDecoding(); }));
    }

    std::shared_ptr<const SampleBank> bank() { return processor.engine.slots[Inst::Snare].bank.load(); }
    int modeParameter() { return (int) processor.getSlotParameterRaw (Inst::Snare, ParamIds::mode); }

    juce::File dir, a, c, text;
    std::vector<DialogRequest> told; // the messages the row showed
    DuvaKAudioProcessor processor;
    SlotRow row { processor, Inst::Snare };
};

TEST_F (RowDrop, DroppedFilesBecomeVelocityLayers)
{
    ASSERT_EQ (modeParameter(), SlotMode::Synth);
    drop ({ a.getFullPathName(), text.getFullPathName(), c.getFullPathName() });

    const auto b = bank();
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (b->layers.size(), 2u);
    EXPECT_EQ (b->layers[0].lo, 0.0f);
    EXPECT_EQ (b->layers[0].hi, 0.5f);
    EXPECT_EQ (b->layers[1].hi, 1.0f);
    EXPECT_EQ (b->layers[0].samples[0]->name, "a.wav");
    // The info counts what the bank holds, not what was dropped.
    EXPECT_EQ (row.infoLabel.getText(), "2 samples, velocity-layered");
    EXPECT_EQ (modeParameter(), SlotMode::Sample);
    // The file left out is named, with the reason, and the others are said to play.
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].title, "Samples Left Out");
    EXPECT_TRUE (told[0].message.startsWith ("\"b.txt\" could not be used: "));
    EXPECT_TRUE (told[0].message.contains ("The other files play as Snare's samples."));

    drop ({ c.getFullPathName() });
    EXPECT_EQ (bank()->layers.size(), 1u);
    EXPECT_EQ (row.infoLabel.getText(), "1 sample");

    // A new row (the editor reopened) reads the bank too.
    SlotRow reopened (processor, Inst::Snare);
    EXPECT_EQ (reopened.infoLabel.getText(), "1 sample");
}

TEST_F (RowDrop, AFailedDropChangesNothing)
{
    drop ({ a.getFullPathName() });
    row.modeBox.setSelectedId (2, juce::sendNotificationSync);
    const auto before = bank();

    const auto broken = dir.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF????WAVEjunk");
    drop ({ broken.getFullPathName(), dir.getChildFile ("missing.flac").getFullPathName() });
    EXPECT_EQ (bank(), before);
    EXPECT_EQ (row.infoLabel.getText(), "1 sample");
    EXPECT_EQ (modeParameter(), SlotMode::Synth);
    // A drop that gives nothing says so, naming each file and why, instead of staying silent.
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].title, "Samples Not Loaded");
    EXPECT_TRUE (told[0].message.contains ("\"broken.wav\": "));
    EXPECT_TRUE (told[0].message.contains ("\"missing.flac\": "));
    EXPECT_TRUE (told[0].message.contains ("keeps the sound it had"));
}

// A second drop before the first has decoded: the second's files win, and the row counts as
// busy until both have answered.
TEST_F (RowDrop, QuickSecondDropWins)
{
    row.filesDropped ({ a.getFullPathName(), c.getFullPathName() }, 0, 0);
    row.filesDropped ({ c.getFullPathName() }, 0, 0);
    EXPECT_EQ (row.pendingDrops, 2);
    ASSERT_TRUE (pumpUntil ([&] { return ! row.isDecoding(); }));
    ASSERT_EQ (bank()->layers.size(), 1u);
    EXPECT_EQ (bank()->layers[0].samples[0]->name, "c.wav");
    EXPECT_EQ (row.infoLabel.getText(), "1 sample");
    EXPECT_EQ (modeParameter(), SlotMode::Sample);
}

// The window is closed while the files decode: the answer finds no row and nothing breaks.
TEST_F (RowDrop, RowDeletedWhileDecoding)
{
    {
        SlotRow shortLived (processor, Inst::Snare);
        shortLived.filesDropped ({ a.getFullPathName(), c.getFullPathName() }, 0, 0);
    }
    ASSERT_TRUE (pumpUntil ([&] { return bank() != nullptr; }));
    EXPECT_EQ (bank()->layers.size(), 2u);
}

// Samples saved with the state that are gone when it is restored: the row names them, and in
// full in its tooltip, until new samples are dropped on it.
TEST_F (RowDrop, SamplesMissingAfterARestoreAreNamedOnTheRow)
{
    drop ({ a.getFullPathName(), c.getFullPathName() });
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    struct Case { const char* name; bool keepA; const char* text; bool synthPlays; };
    const Case cases[] = {
        { "one of two gone", true, "Not found: c.wav", false },
        { "both gone", false, "Not found: a.wav (+1 more)", true },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        a = writeMonoWav (dir.getChildFile ("a.wav"), decayingTone (5000, 0.05f));
        c.deleteFile();
        if (! k.keepA)
            a.deleteFile();

        DuvaKAudioProcessor restored;
        SlotRow restoredRow (restored, Inst::Snare);
        restored.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (pumpUntil ([&] { return ! restored.isRestoringSamples(); }));
        restoredRow.syncFromProcessor();

        EXPECT_EQ (restoredRow.infoLabel.getText(), k.text);
        EXPECT_EQ (restoredRow.infoLabel.findColour (juce::Label::textColourId), Palette::accent);
        const juce::String tip = restoredRow.infoLabel.getTooltip();
        EXPECT_TRUE (tip.contains (c.getFullPathName() + ": not found")) << tip;
        EXPECT_EQ (tip.contains (a.getFullPathName()), ! k.keepA) << tip;
        EXPECT_EQ (tip.contains ("synth plays"), k.synthPlays) << tip;

        c = writeMonoWav (dir.getChildFile ("c.wav"), decayingTone (7000, 0.02f));
        ASSERT_TRUE (restored.setSlotSamples (Inst::Snare, { c }));
        restoredRow.syncFromProcessor();
        EXPECT_EQ (restoredRow.infoLabel.getText(), "1 sample");
        EXPECT_EQ (restoredRow.infoLabel.findColour (juce::Label::textColourId), Palette::dim);
        EXPECT_TRUE (restoredRow.infoLabel.getTooltip().isEmpty());
    }
}
