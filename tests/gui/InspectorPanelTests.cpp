// The hit inspector: what it shows of the selected hit, the corrections it makes, and that it
// follows changes made anywhere else.

#include "editor/InspectorPanel.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace panels;

namespace
{
// Each test gets a fresh processor holding a three-hit groove (kick, snare, closed hat) and a
// panel bound to it. The panel is declared after the processor, so it is built after it and
// destroyed before it.
class Inspector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setBounds (0, 0, 490, 170);
        applyGrooveOf (processor, { Inst::Kick, Inst::Snare, Inst::HatC });
        // The tests index hits 0 to 2 by position. A fatal failure here skips the test body
        // instead of letting it read past the end of the vector.
        ASSERT_EQ (processor.result.hits.size(), 3u);
    }

    // Returns a reference into processor.result.hits. After an erase or a deletion, the same index
    // names a different hit.
    Hit& hit (size_t i) { return processor.result.hits[i]; }
    // Changes a hit as an analysis would and tells the views.
    void edit (size_t i, const std::function<void (Hit&)>& change)
    {
        // The change writes the hit directly. The panel learns of it only through the listener
        // call that follows, as it would after an analysis.
        change (hit (i));
        processor.notifyListeners();
    }

    DuvaKAudioProcessor processor;
    InspectorPanel panel { processor };
};
} // namespace

TEST_F (Inspector, ShowsTheSelectedHit)
{
    // Each case names its expectations. The combo's ids are instrument index plus one, so id 0
    // means nothing is selected.
    struct Case
    {
        const char* name;
        std::function<void (Hit&)> set;
        const char *status, *time, *confidence, *suggestion;
        int comboId;
    };
    // The cases trace the formatting rules. 0.456 shows as 46% and 0.125 as 13%, so confidence is
    // rounded to whole percent with halves going up. Time shows three decimals. An unassigned hit
    // puts its suggestion in the combo (Snare + 1). When the hit is both flagged and user-edited,
    // the flagged status wins. In the last case the time is not set, so it keeps the previous
    // case's value and its check is skipped. A suggestion of -3 reads as Kick.
    const Case cases[] = {
        { "unassigned hit shows its suggestion as the lane",
          [] (Hit& h) { h.inst = Inst::Other; h.suggestion = Inst::Snare; h.flagged = false; h.userEdited = false;
                        h.time = 1.5; h.confidence = 0.456f; },
          "ASSIGNED", "Time: 1.500 s", "Confidence: 46%", "Suggestion matches assignment", Inst::Snare + 1 },
        { "flagged wins over user-assigned",
          [] (Hit& h) { h.inst = Inst::Clap; h.suggestion = Inst::Rim; h.flagged = true; h.userEdited = true;
                        h.time = 0.0; h.confidence = 0.125f; },
          "FLAGGED - LOW CONFIDENCE", "Time: 0.000 s", "Confidence: 13%", "Classifier suggested: Rim / Sidestick", Inst::Clap + 1 },
        { "user-assigned",
          [] (Hit& h) { h.inst = Inst::Kick; h.suggestion = Inst::Kick; h.flagged = false; h.userEdited = true;
                        h.time = 0.25; h.confidence = 1.0f; },
          "USER-ASSIGNED", "Time: 0.250 s", "Confidence: 100%", "Suggestion matches assignment", Inst::Kick + 1 },
        { "instrument out of range selects nothing",
          [] (Hit& h) { h.inst = 57; h.suggestion = -3; h.flagged = false; h.userEdited = false; h.confidence = 0.5f; },
          "ASSIGNED", nullptr, "Confidence: 50%", "Classifier suggested: Kick", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit (0, c.set);
        // Selecting after the edit makes the panel fill its controls from the changed hit.
        panel.setSelectedHit (hit (0).id);
        EXPECT_EQ (panel.statusLabel.getText(), c.status);
        if (c.time != nullptr)
        {
            EXPECT_EQ (panel.timeLabel.getText(), c.time);
        }
        EXPECT_EQ (panel.confidenceLabel.getText(), c.confidence);
        EXPECT_EQ (panel.suggestionLabel.getText(), c.suggestion);
        EXPECT_EQ (panel.instrumentCombo.getSelectedId(), c.comboId);
        EXPECT_TRUE (panel.deleteButton.isEnabled());
    }

    // An id of -1 means no selection. Every editing control is disabled, and the combo falls back
    // to id 0.
    panel.setSelectedHit (-1);
    EXPECT_EQ (panel.statusLabel.getText(), "NO HIT SELECTED");
    EXPECT_EQ (panel.timeLabel.getText(), "");
    EXPECT_EQ (panel.instrumentCombo.getSelectedId(), 0);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &panel.instrumentCombo, &panel.deleteButton,
                                                                          &panel.fitSynthButton, &panel.velocitySlider })
        EXPECT_FALSE (c->isEnabled());
}

// Every correction shows at once, whether made here or elsewhere.
TEST_F (Inspector, RefreshesAfterEveryChange)
{
    // A velocity of 0.5 maps to 0.5 × 127 = 63.5, which rounds to 64 on the slider. The flagged
    // state gives the status checked next.
    edit (1, [] (Hit& h) { h.flagged = true; h.userEdited = false; h.velocity = 0.5f; h.features[3] = 0.7f; });
    const int id = hit (1).id;
    panel.setSelectedHit (id);
    ASSERT_EQ (panel.statusLabel.getText(), "FLAGGED - LOW CONFIDENCE");
    EXPECT_EQ (panel.velocitySlider.getValue(), 64.0);

    // REASSIGN through the combo: the hit and the classifier's examples change, the panel too.
    const size_t examples = processor.userExamples.size();
    // With synchronous notification, the reassignment runs before the next line. It changes the
    // hit and adds one classifier example. It also makes the hit user-assigned, so the flagged
    // status is gone and the suggestion stays Snare.
    panel.instrumentCombo.setSelectedId (Inst::Cowbell + 1, juce::sendNotificationSync);
    const Hit* h = panel.findSelectedHit();
    ASSERT_NE (h, nullptr);
    EXPECT_EQ (h->inst, Inst::Cowbell);
    EXPECT_EQ (processor.userExamples.size(), examples + 1);
    EXPECT_EQ (panel.statusLabel.getText(), "USER-ASSIGNED");
    EXPECT_EQ (panel.suggestionLabel.getText(), "Classifier suggested: Snare");

    // Velocity from the slider reaches the hit...
    panel.velocitySlider.setValue (100.0, juce::sendNotificationSync);
    // The slider's 0 to 127 scale maps back to the hit's 0 to 1 velocity.
    EXPECT_NEAR (panel.findSelectedHit()->velocity, 100.0f / 127.0f, 1e-6f);
    // ...and a velocity edited elsewhere (the piano roll's strip) reaches the slider.
    processor.setHitVelocity (id, 0.25f);
    // 0.25 × 127 = 31.75, which rounds to 32.
    EXPECT_EQ (panel.velocitySlider.getValue(), 32.0);

    // Deleted here: nothing selected at once.
    ASSERT_TRUE (panel.deleteButton.isEnabled());
    // A JUCE button's triggerClick is delivered through the message loop, so the deletion is
    // waited for rather than checked at once.
    panel.deleteButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.selectedHitId == -1; }, 1000));
    EXPECT_EQ (panel.statusLabel.getText(), "NO HIT SELECTED");
    EXPECT_EQ (processor.result.hits.size(), 2u);

    // Deleted elsewhere: cleared at once through the processor's report.
    panel.setSelectedHit (hit (0).id);
    // Here no pumping is needed. The processor's report clears the selection synchronously.
    processor.deleteHit (hit (0).id);
    EXPECT_EQ (panel.selectedHitId, -1);
    EXPECT_EQ (panel.statusLabel.getText(), "NO HIT SELECTED");
}

// A velocity drag in progress is not pulled back by the refreshes its own edits cause.
TEST_F (Inspector, SliderBeingDraggedIsLeftAlone)
{
    edit (0, [] (Hit& h) { h.velocity = 0.5f; });
    const int id = hit (0).id;
    panel.setSelectedHit (id);
    ASSERT_EQ (panel.velocitySlider.getValue(), 64.0);
    {
        // While held is alive, the slider reports its mouse button down. The block's braces bound
        // that hold.
        HeldMouseButton held (panel, panel.velocitySlider);
        ASSERT_TRUE (held.isHeld());
        ASSERT_TRUE (panel.velocitySlider.isMouseButtonDown());
        // The current value is read after pressing, because the press itself may already have
        // moved the slider.
        const double dragged = panel.velocitySlider.getValue();
        processor.setHitVelocity (id, 0.1f); // a report arrives mid-drag
        EXPECT_EQ (panel.velocitySlider.getValue(), dragged);
        EXPECT_EQ (panel.statusLabel.getText(), "USER-ASSIGNED"); // the rest still follows
    }
    processor.setHitVelocity (id, 0.1f);
    // Once released, the slider follows reports again: 0.1 × 127 = 12.7, which rounds to 13.
    EXPECT_EQ (panel.velocitySlider.getValue(), std::round (0.1f * 127.0f));
}

// The panel fills its controls without editing the document.
TEST_F (Inspector, FillingTheControlsEditsNothing)
{
    // Because the hit is unassigned with a Shaker suggestion, the combo will show Shaker. Filling
    // the combo must not count as a reassignment.
    edit (2, [] (Hit& h) { h.inst = Inst::Other; h.suggestion = Inst::Shaker; h.userEdited = false; h.velocity = 0.3f; });
    const size_t examples = processor.userExamples.size();
    // Selecting away and back fills every control again, which would expose any write-back.
    panel.setSelectedHit (hit (2).id);
    panel.setSelectedHit (hit (1).id);
    panel.setSelectedHit (hit (2).id);
    EXPECT_EQ (hit (2).inst, Inst::Other);
    EXPECT_FALSE (hit (2).userEdited);
    EXPECT_FLOAT_EQ (hit (2).velocity, 0.3f);
    EXPECT_EQ (processor.userExamples.size(), examples);
}

TEST_F (Inspector, FitSynthOpensTheEditorOnlyWhenItFitted)
{
    std::vector<int> opened;
    // Records each instrument for which the panel asks to open the synth editor.
    panel.onOpenSynth = [&] (int inst) { opened.push_back (inst); };

    // A groove has no analysis audio: nothing fits.
    panel.setSelectedHit (hit (1).id);
    // A copy of the snare slot's patch, so a fit can be seen as a change.
    const SynthPatch before = processor.engine.slots[Inst::Snare].patch.load();
    panel.fitSynthButton.triggerClick();
    pumpFor (20);
    EXPECT_TRUE (opened.empty());

    auto& audio = processor.result.analysisAudio;
    // One second at 44100 Hz of a decaying sine. Its envelope 0.8·exp(-i/4000) has fallen to about
    // 0.29 by sample 4000.
    audio.assign (44100, 0.0f);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.8f * std::sin ((float) i * 0.02f) * std::exp (-(float) i / 4000.0f);
    // Hit 1 is placed at 0.1 s as a snare, and hit 2 is moved out to 0.9 s.
    edit (1, [] (Hit& h) { h.time = 0.1; h.inst = Inst::Snare; });
    edit (2, [] (Hit& h) { h.time = 0.9; });
    panel.fitSynthButton.triggerClick();
    pumpFor (20);
    // The fit opens the editor exactly once, for the hit's instrument, and it changes that slot's
    // patch.
    EXPECT_EQ (opened, (std::vector<int> { Inst::Snare }));
    EXPECT_NE (processor.engine.slots[Inst::Snare].patch.load(), before);

    // A hit whose instrument lies outside the table fits nothing and opens nothing.
    edit (1, [] (Hit& h) { h.inst = 31; });
    panel.refresh();
    panel.fitSynthButton.triggerClick();
    pumpFor (20);
    EXPECT_EQ (opened.size(), 1u);
}

TEST_F (Inspector, DeselectsAHitThatDisappears)
{
    panel.setSelectedHit (hit (0).id);
    const int id = hit (0).id;
    // The hit is removed without notifying listeners. The panel must find out on its own while the
    // message loop runs.
    processor.result.hits.erase (processor.result.hits.begin()); // replaced without a report
    EXPECT_TRUE (pumpUntil ([&] { return panel.selectedHitId == -1; }, 1000));
    EXPECT_EQ (panel.statusLabel.getText(), "NO HIT SELECTED");
    // Confirms the test started from a real selection, not from -1.
    EXPECT_NE (id, -1);
}

TEST (InspectorLayout, ButtonsShareTheLastRow)
{
    DuvaKAudioProcessor processor;
    InspectorPanel panel (processor);
    panel.setBounds (0, 0, 490, 170);
    // With 8-pixel margins, a 490-wide panel leaves 474 for full-width rows. The two buttons split
    // that width with a 6-pixel gap: 8 + 234 = 242, then 248 + 234 = 482 = 490 - 8.
    EXPECT_EQ (panel.statusLabel.getBounds(), juce::Rectangle<int> (8, 22, 474, 15));
    EXPECT_EQ (panel.velocitySlider.getBounds(), juce::Rectangle<int> (8, 52, 474, 18));
    EXPECT_EQ (panel.instrumentCombo.getBounds(), juce::Rectangle<int> (8, 101, 474, 20));
    EXPECT_EQ (panel.deleteButton.getBounds(), juce::Rectangle<int> (8, 124, 234, 20));
    EXPECT_EQ (panel.fitSynthButton.getBounds(), juce::Rectangle<int> (248, 124, 234, 20));

    // Ten by thirty cannot fit the margins. The layout must clamp sizes rather than produce
    // negative widths or heights.
    panel.setBounds (0, 0, 10, 30); // too small for anything: nothing negative
    for (auto* c : panel.getChildren())
    {
        EXPECT_GE (c->getWidth(), 0);
        EXPECT_GE (c->getHeight(), 0);
    }
}
