// The note map panel: a slider writes one instrument's note, and the panel follows note maps
// changed elsewhere.

#include "editor/NoteMapPanel.h"
#include "PanelTestSupport.h"
#include "platform/Platform.h"
#include "tests/gui/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace panels;

namespace
{
// Loads each atomic entry of the processor's note map in instrument order into plain ints, so a
// whole map can be compared with one EXPECT_EQ.
std::vector<int> notesOf (const DuvaKAudioProcessor& p)
{
    std::vector<int> notes;
    for (const auto& n : p.noteMap)
        notes.push_back (n.load());
    return notes;
}

// Checks only the first notes.size() rows, so panel.rows must hold at least that many. Each
// slider's value, truncated to int, and its label text must both match the note.
void expectPanelShows (const NoteMapPanel& panel, const std::vector<int>& notes)
{
    for (size_t i = 0; i < notes.size(); ++i)
    {
        // Tags any failure with the row index, since one loop checks every row.
        SCOPED_TRACE (i);
        EXPECT_EQ ((int) panel.rows[i]->noteSlider.getValue(), notes[i]);
        EXPECT_EQ (panel.rows[i]->noteLabel.getText(), getMidiNoteLabel (notes[i]));
    }
}
} // namespace

TEST (NoteMap, SliderWritesOneInstrumentsNote)
{
    DuvaKAudioProcessor processor;
    NoteMapPanel panel (processor);
    // A new processor's default map must already be shown before anything is edited.
    auto expected = notesOf (processor);
    expectPanelShows (panel, expected);

    // With sendNotificationSync the slider's listener runs before setValue returns, so the
    // processor's map can be read straight away without pumping the message loop.
    panel.rows[Inst::Kick]->noteSlider.setValue (35.0, juce::sendNotificationSync);
    // Only the kick's entry may change; every other instrument must keep its note.
    expected[Inst::Kick] = 35;
    EXPECT_EQ (notesOf (processor), expected);
    EXPECT_EQ (panel.rows[Inst::Kick]->noteLabel.getText(), getMidiNoteLabel (35));

    // The processor answers the new note for the kick.
    EXPECT_EQ (instForNote (std::vector<int> (expected).data(), 35), Inst::Kick);
}

TEST (NoteMap, FollowsNoteMapsChangedElsewhere)
{
    // The kit goes through a temporary user folder, never the real home.
    const auto root = juce::File::createTempFile ("duvak-notemap-user");
    ASSERT_TRUE (root.createDirectory());
    platform::setUserDataRootForTesting (root);

    DuvaKAudioProcessor source;
    // Storing 100 - i gives each instrument its own note: 100, 99, 98 and so on.
    for (int i = 0; i < numInstruments; ++i)
        source.noteMap[(size_t) i].store (100 - i);
    juce::MemoryBlock state;
    // Serialises those notes so the state-load step can hand them to a second processor.
    source.getStateInformation (state);

    DuvaKAudioProcessor processor;
    // The panel is built before either change, so it can only show the new notes by following the
    // processor, not by reading them at construction.
    NoteMapPanel panel (processor);

    // Each step changes the processor's map by a different route. The loop then runs the same two
    // checks after each step.
    struct Step { const char* name; std::function<void()> change; };
    const Step steps[] = {
        { "state load", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "user kit load", [&]
          {
              // A second set of notes, so the preset step must replace what the state load left.
              for (int i = 0; i < numInstruments; ++i)
                  source.noteMap[(size_t) i].store (20 + i);
              // Saved from source and loaded by processor under the temporary root, so the preset
              // file passes from one processor to the other.
              ASSERT_TRUE (source.saveUserPreset ("notes"));
              ASSERT_TRUE (processor.loadUserPreset ("notes"));
          } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        // Source holds the expected notes after both steps, because the state and the preset both
        // came from it.
        EXPECT_EQ (notesOf (processor), notesOf (source));
        expectPanelShows (panel, notesOf (processor));
    }
    // The testing root is cleared before its folder is deleted.
    platform::setUserDataRootForTesting (juce::File());
    root.deleteRecursively();
}

TEST (NoteMapLayout, RowsCollapseWhenNarrow)
{
    DuvaKAudioProcessor processor;
    NoteMapPanel panel (processor);
    // At 490 x 170 the viewport sits 2 px in from each side and 22 px from the top. Row 3 starting
    // at y 78 gives a 26 px row pitch. Twenty rows then fill a 520 px container, far taller than
    // the 126 px viewport.
    panel.setBounds (0, 0, 490, 170);
    const int cw = panel.rowContainer.getWidth();
    EXPECT_EQ (panel.viewport.getBounds(), juce::Rectangle<int> (2, 22, 486, 126));
    EXPECT_EQ (panel.rowContainer.getHeight(), 520);
    const auto& row3 = *panel.rows[3];
    EXPECT_EQ (row3.nameLabel.getBounds(), juce::Rectangle<int> (4, 78, 120, 24));
    EXPECT_EQ (row3.noteLabel.getBounds(), juce::Rectangle<int> (cw - 84, 78, 80, 24));
    EXPECT_EQ (row3.noteSlider.getBounds(), juce::Rectangle<int> (128, 82, cw - 128 - 88, 16));

    // At 100 px the fixed name column (x 4, 120 wide) and the 80 px note label leave no room. The
    // slider and the note label must therefore shrink to zero width, never to a negative one.
    panel.setBounds (0, 0, 100, 170);
    for (const auto& row : panel.rows)
    {
        EXPECT_EQ (row->noteSlider.getWidth(), 0);
        EXPECT_EQ (row->noteLabel.getWidth(), 0);
    }
}

// A note slider being dragged keeps its position when another change is reported.
TEST (NoteMap, SliderBeingDraggedIsLeftAlone)
{
    DuvaKAudioProcessor processor;
    NoteMapPanel panel (processor);
    panel.setBounds (0, 0, 490, 170);
    auto& kick = *panel.rows[Inst::Kick];
    const double before = kick.noteSlider.getValue();
    {
        // Pressing at the slider's centre can itself move the slider, so 'dragged' is read after
        // the press instead of reusing 'before'.
        HeldMouseButton held (panel, kick.noteSlider);
        ASSERT_TRUE (held.isHeld());
        const double dragged = kick.noteSlider.getValue();
        // The notes are stored straight into the map and then announced, as a change made
        // elsewhere would be.
        processor.noteMap[Inst::Kick].store (90);
        processor.noteMap[Inst::Snare].store (91);
        processor.notifyListeners();
        EXPECT_EQ (kick.noteSlider.getValue(), dragged);
        // The snare row is not held, so it still follows the same notification.
        EXPECT_EQ ((int) panel.rows[Inst::Snare]->noteSlider.getValue(), 91);
    }
    // The held button was released when 'held' left scope. This notification must now move the
    // kick to the stored 90.
    processor.notifyListeners();
    EXPECT_EQ ((int) kick.noteSlider.getValue(), 90);
    // If 90 were already the starting value, the check above would pass without anything having
    // been applied.
    EXPECT_NE (before, 90.0);
}

TEST (NoteMap, TheWheelScrollsTheListInsteadOfChangingANote)
{
    DuvaKAudioProcessor processor;
    NoteMapPanel panel (processor);
    // A 126 px viewport over 520 px of rows leaves room to scroll.
    panel.setSize (490, 170); // twenty rows in the side panel's place: more than fit
    const auto before = notesOf (processor);
    auto& slider = panel.rows[Inst::Snare]->noteSlider;

    // With the last argument false, the wheel on a note slider must scroll the viewport and leave
    // every note unchanged.
    viewtest::wheel (slider, 5.0f, 5.0f, 0.0f, -0.5f, false);
    EXPECT_GT (panel.viewport.getViewPositionY(), 0);
    EXPECT_EQ (notesOf (processor), before);

    // With it true, the same wheel must raise the snare's note instead.
    viewtest::wheel (slider, 5.0f, 5.0f, 0.0f, 0.5f, true);
    EXPECT_GT (processor.noteMap[Inst::Snare].load(), before[Inst::Snare]);
}
