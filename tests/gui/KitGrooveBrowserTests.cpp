// The kit and groove browser rows: listing, stepping, applying, saving (with the question
// before replacing), deleting and the question before a groove genre replaces the user's
// work. Dialogs are answered through their completion functions; none is opened.

#include "core/UserFiles.h"
#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/EditorDialogs.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace
{
// One captured dialog, with its completion kept so the test can answer it later as the user would.
struct AskedDialog
{
    DialogRequest request;
    DialogCompletion completion;
};

class Browser : public ::testing::Test
{
protected:
    // Each test writes its user kits and grooves into a new temporary folder. The dialog presenter
    // is replaced before the editor exists, so every question the editor asks is captured instead
    // of shown.
    void SetUp() override
    {
        root = juce::File::createTempFile ("duvak-browser");
        ASSERT_TRUE (root.createDirectory());
        platform::setUserDataRootForTesting (root);
        setEditorDialogPresenterForTesting ([this] (const DialogRequest& r, DialogCompletion c)
                                            { asked.push_back ({ r, std::move (c) }); });
        editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);
    }

    // Teardown runs setup in reverse. The editor goes first, so nothing can use the presenter or
    // the folder after they are reset.
    void TearDown() override
    {
        editor.reset();
        setEditorDialogPresenterForTesting ({});
        platform::setUserDataRootForTesting (juce::File());
        root.deleteRecursively();
    }

    // Answers the one dialog asked since the last answer.
    void answer (int result, const juce::String& text = {})
    {
        // Exactly one question must be pending. It is moved out and the list cleared before the
        // completion runs. A completion that asks a new question then leaves exactly that one in
        // the list.
        ASSERT_EQ (asked.size(), 1u);
        auto dialog = std::move (asked.back());
        asked.clear();
        dialog.completion (result, text);
    }

    // The combo's item texts, in index order.
    static std::vector<juce::String> itemsOf (const juce::ComboBox& combo)
    {
        std::vector<juce::String> items;
        for (int i = 0; i < combo.getNumItems(); ++i)
            items.push_back (combo.getItemText (i));
        return items;
    }

    // Names of the factory items of one genre, in list order. It serves both kits and grooves,
    // since both items carry a genre and a name.
    template <typename Items>
    static std::vector<juce::String> factoryNames (const Items& items, const juce::String& genre)
    {
        std::vector<juce::String> names;
        for (const auto& item : items)
            if (item.genre == genre)
                names.push_back (item.name);
        return names;
    }

    // Selects the genre by its text with synchronous notification, so the editor's handler runs as
    // it would for a user's choice. A text not in the combo changes nothing.
    void chooseKitGenre (const juce::String& genre)
    {
        for (int i = 0; i < editor->kitGenreCombo.getNumItems(); ++i)
            if (editor->kitGenreCombo.getItemText (i) == genre)
                editor->kitGenreCombo.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    void chooseGrooveGenre (const juce::String& genre)
    {
        for (int i = 0; i < editor->grooveGenreCombo.getNumItems(); ++i)
            if (editor->grooveGenreCombo.getItemText (i) == genre)
                editor->grooveGenreCombo.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    juce::File root;
    std::vector<AskedDialog> asked;
    DuvaKAudioProcessor processor;
    std::unique_ptr<DuvaKAudioProcessorEditor> editor;
};
} // namespace

TEST_F (Browser, RowsListFactoryItemsByGenreThenUserNames)
{
    // Gives the document a hit, so there is something to save.
    processor.addHit (0.1, Inst::Kick, 0.9f);
    ASSERT_TRUE (processor.saveUserPreset ("Zed"));
    // Its list entry becomes "Kit AB", with the colon and slash dropped from the name.
    ASSERT_TRUE (processor.saveUserPreset ("Kit: A/B"));
    ASSERT_TRUE (processor.saveUserGroove ("Mine"));
    // A file with an extension but no name must not appear in the User list.
    getUserPresetsFolder().getChildFile (".duvakpreset").replaceWithText ("<DuvaKEngine/>");

    auto& e = *editor;
    struct Row
    {
        const char* what;
        juce::ComboBox& genres;
        juce::ComboBox& items;
        juce::Button& deleteButton;
        // A reference to the editor's flag, so each check reads its current value.
        const bool& isUser;
        std::vector<juce::String> genreNames;
        std::function<std::vector<juce::String> (const juce::String&)> factory;
        std::vector<juce::String> user;
    };
    // Each row's "user" list holds the expected User-list entries. "Kit: A/B" appears as "Kit AB".
    Row rows[] = {
        { "kits", e.kitGenreCombo, e.kitCombo, e.kitDeleteButton, e.kitRowIsUser, getKitGenres(),
          [this] (const juce::String& g) { return factoryNames (processor.factoryKits, g); }, { "Kit AB", "Zed" } },
        { "grooves", e.grooveGenreCombo, e.grooveCombo, e.grooveDeleteButton, e.grooveRowIsUser, getGrooveGenres(),
          [this] (const juce::String& g) { return factoryNames (processor.factoryGrooves, g); }, { "Mine" } },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto expectedGenres = row.genreNames;
        expectedGenres.push_back ("User");
        EXPECT_EQ (itemsOf (row.genres), expectedGenres);
        // "User" comes after the factory genres. Its id follows the index-plus-one rule, so with n
        // genres it sits at index n with id n + 1.
        EXPECT_EQ (row.genres.getItemId ((int) row.genreNames.size()), (int) row.genreNames.size() + 1);

        // A new editor shows the first genre and the placeholder.
        EXPECT_EQ (row.genres.getSelectedItemIndex(), 0);
        EXPECT_EQ (row.items.getSelectedId(), 0);
        EXPECT_FALSE (row.deleteButton.isEnabled());

        for (size_t g = 0; g < row.genreNames.size(); ++g)
        {
            // No notification is sent, so nothing is applied. Both fills are then called by hand,
            // because the same loop serves the kit and groove rows.
            row.genres.setSelectedItemIndex ((int) g, juce::dontSendNotification);
            e.fillKitCombo();
            e.fillGrooveCombo();
            EXPECT_EQ (itemsOf (row.items), row.factory (row.genreNames[g])) << row.genreNames[g];
            EXPECT_GT (row.items.getNumItems(), 0);
            EXPECT_EQ (row.items.getItemId (0), 1);
            EXPECT_FALSE (row.isUser);
        }
        row.genres.setSelectedItemIndex ((int) row.genreNames.size(), juce::dontSendNotification);
        e.fillKitCombo();
        e.fillGrooveCombo();
        // The User list shows plain names without paths or extensions.
        EXPECT_EQ (itemsOf (row.items), row.user); // names, not paths; nameless files left out
        EXPECT_TRUE (row.isUser);
        EXPECT_TRUE (row.deleteButton.isEnabled());
        // Nothing is selected in the User list, so the combo shows its placeholder.
        EXPECT_EQ (row.items.getSelectedId(), 0);
    }
}

TEST_F (Browser, GenreChoiceAppliesItsFirstKitToTheSlotsAndTheHostParameters)
{
    const auto genres = getKitGenres();
    // The second genre is used because a new editor already shows the first. Choosing this one is
    // a real change.
    const juce::String genre = genres[1];
    const Kit* first = nullptr;
    for (const auto& k : processor.factoryKits)
        if (k.genre == genre && first == nullptr)
            first = &k;
    ASSERT_NE (first, nullptr);
    // Finds the first instrument whose patch the kit sets. Only that slot is sure to be
    // overwritten by applying the kit.
    int inst = 0;
    while (inst < numInstruments && ! first->hasPatch[(size_t) inst])
        ++inst;
    ASSERT_LT (inst, numInstruments) << "the kit must set some patch";

    // Mode, gain and mute are all moved away from their defaults, so each can be seen reset by the
    // kit.
    SlotMix changed;
    changed.mode = SlotMode::Sample;
    changed.gainDb = -12.0f;
    changed.mute = true;
    processor.setSlotMix (inst, changed);
    chooseKitGenre (genre);

    EXPECT_EQ (editor->kitCombo.getText(), first->name);
    EXPECT_EQ (processor.selectedKitName, first->name);
    // The remembered genre is its index in the genre list.
    EXPECT_EQ (processor.selectedKitGenre, 1);
    EXPECT_TRUE (processor.engine.slots[inst].patch.load() == first->patch[(size_t) inst]);
    EXPECT_EQ (processor.engine.slots[inst].mode.load(), first->slotMode[(size_t) inst]);
    // The host parameters follow: the audio thread copies them back into the slots.
    EXPECT_EQ ((int) processor.getSlotParameterRaw (inst, ParamIds::mode), first->slotMode[(size_t) inst]);
    EXPECT_EQ (processor.getSlotParameterRaw (inst, ParamIds::gain), 0.0f);
    EXPECT_EQ (processor.getSlotParameterRaw (inst, ParamIds::mute), 0.0f);

    // An open synth overlay follows the new kit; choosing User with no kits applies nothing.
    editor->openSynthEditor (inst);
    ASSERT_NE (editor->synthEditor, nullptr);
    const auto* overlayBefore = editor->synthEditor.get();
    chooseKitGenre (genres[0]);
    ASSERT_NE (editor->synthEditor, nullptr);
    EXPECT_NE (editor->synthEditor.get(), overlayBefore);
    EXPECT_EQ (editor->synthEditorInst, inst);

    const juce::String appliedName = processor.selectedKitName;
    // No user kits exist yet, so the User list is empty and the last applied kit stays remembered.
    chooseKitGenre ("User");
    EXPECT_EQ (editor->kitCombo.getNumItems(), 0);
    EXPECT_EQ (processor.selectedKitName, appliedName);

    // A user kit leaves the overlay as it was.
    ASSERT_TRUE (processor.saveUserPreset ("Mine"));
    editor->fillKitCombo();
    const auto* overlay = editor->synthEditor.get();
    // "Mine" is the only entry in the User list, so index 0 picks it. Applying a user kit keeps
    // the open overlay object.
    editor->kitCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.selectedKitName, "Mine");
    EXPECT_EQ (editor->synthEditor.get(), overlay);
}

TEST_F (Browser, StepsWalkTheRingAcrossGenresAndWrap)
{
    processor.addHit (0.1, Inst::Kick, 0.9f);
    ASSERT_TRUE (processor.saveUserPreset ("Last"));
    auto& e = *editor;
    // The ring lists every factory kit, genre by genre in list order, and ends with the one user
    // kit.
    const auto ring = [&]
    {
        std::vector<std::pair<juce::String, juce::String>> r;
        for (const auto& g : getKitGenres())
            for (const auto& name : factoryNames (processor.factoryKits, g))
                r.emplace_back (g, name);
        r.emplace_back ("User", "Last");
        return r;
    }();

    // Nothing shown: previous goes to the last entry, next to the first.
    e.previousKitClicked();
    EXPECT_EQ (e.kitGenreCombo.getText(), "User");
    EXPECT_EQ (e.kitCombo.getText(), "Last");
    EXPECT_TRUE (e.kitRowIsUser);
    EXPECT_EQ (processor.selectedKitName, "Last");

    // Forward once round the ring: every kit in order, the genre combo following, back to the start.
    for (size_t i = 0; i < ring.size(); ++i)
    {
        e.nextKitClicked();
        const auto& expected = ring[i];
        ASSERT_EQ (e.kitGenreCombo.getText(), expected.first) << i;
        ASSERT_EQ (e.kitCombo.getText(), expected.second) << i;
        EXPECT_EQ (processor.selectedKitName, expected.second);
    }
    EXPECT_EQ (e.kitGenreCombo.getText(), "User");

    // Grooves, backwards from the first factory groove: the last factory groove (no user grooves).
    e.selectGroove (getGrooveGenres()[0], processor.factoryGrooves[0].name, juce::dontSendNotification);
    e.previousGrooveClicked();
    // The hit added at the top counts as a hand edit, so replacing it is asked first and confirmed
    // here.
    answer (1); // the hit added above is a hand edit: replacing it is asked first
    const juce::String lastGenre = getGrooveGenres().back();
    EXPECT_EQ (e.grooveGenreCombo.getText(), lastGenre);
    EXPECT_EQ (e.grooveCombo.getText(), factoryNames (processor.factoryGrooves, lastGenre).back());
    // An applied groove's summary is its name followed by its genre in parentheses.
    EXPECT_EQ (processor.result.summary, e.grooveCombo.getText() + " (" + lastGenre + ")"); // applied
}

TEST_F (Browser, GroovesReplaceTheHitsAndUserGroovesLoad)
{
    const auto genres = getGrooveGenres();
    // Nothing has been edited and no loop is loaded, so the groove applies without a question.
    chooseGrooveGenre (genres[2]); // a fresh document: no question
    EXPECT_TRUE (asked.empty());
    const Groove* first = nullptr;
    for (const auto& g : processor.factoryGrooves)
        if (g.genre == genres[2] && first == nullptr)
            first = &g;
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (processor.result.hits.size(), first->hits.size());
    EXPECT_EQ (processor.result.bpm, first->bpm);
    EXPECT_EQ (processor.selectedGrooveGenre, 2);
    EXPECT_EQ (processor.selectedGrooveName, first->name);

    // Saved as a user groove, then loaded back from the User list.
    editor->saveGrooveDialogFinished (1, "Keep");
    EXPECT_EQ (editor->grooveGenreCombo.getText(), "User");
    // An empty groove replaces the hits, so reloading proves the hits come back from the saved
    // file.
    processor.applyGroove (Groove ("Other", "House", 100.0, 4.0)); // no hits
    // Deselects quietly first. Selecting the item the combo already shows would not notify, and
    // then the groove would not load.
    editor->grooveCombo.setSelectedItemIndex (-1, juce::dontSendNotification);
    editor->grooveCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.result.hits.size(), first->hits.size());
    EXPECT_EQ (processor.result.summary, "Keep (User)");

    // Saving without hits writes nothing and says so, without asking about replacing "Keep".
    processor.applyGroove (Groove ("Empty", "House", 100.0, 4.0));
    editor->saveGrooveDialogFinished (1, "Keep");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Groove Not Saved");
    EXPECT_EQ (asked[0].request.message, "The groove \"Keep\" was not saved: there are no hits to save.");
    answer (1);
    EXPECT_TRUE (processor.loadUserGroove ("Keep")); // the saved one is still there
}

TEST_F (Browser, SaveWritesTheTrimmedNameAndShowsItWithoutApplying)
{
    auto& e = *editor;
    // The save dialog asks for a name, offering "My Kit" as the default.
    e.showSaveKitDialog();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Save Kit");
    EXPECT_EQ (asked[0].request.message, "Name your kit:");
    EXPECT_EQ (asked[0].request.nameText, "My Kit");
    EXPECT_EQ (asked[0].request.confirmText, "Save");
    EXPECT_TRUE (asked[0].request.hasNameField);

    // Saving must not apply anything, so the kick slot's mode is recorded to check afterwards.
    const int kicks = processor.engine.slots[Inst::Kick].mode.load();
    // The name is trimmed before use, for both the file and the list entry.
    answer (1, "  Night Set  ");
    EXPECT_TRUE (getUserPresetsFolder().getChildFile ("Night Set.duvakpreset").existsAsFile());
    EXPECT_EQ (e.kitGenreCombo.getText(), "User");
    EXPECT_EQ (e.kitCombo.getText(), "Night Set");
    EXPECT_EQ (processor.selectedKitName, "Night Set");
    EXPECT_EQ (processor.engine.slots[Inst::Kick].mode.load(), kicks);

    // In the User list the dialog offers the shown name.
    e.showSaveKitDialog();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.nameText, "Night Set");
    // A result of 0 is a refusal, so the typed name is ignored.
    answer (0, "Ignored");
    EXPECT_FALSE (getUserPresetsFolder().getChildFile ("Ignored.duvakpreset").exists());

    // Blank names and refused answers do nothing.
    for (const auto& [result, text] : std::vector<std::pair<int, juce::String>> { { 1, "   " }, { 1, "" }, { 0, "X" } })
    {
        e.saveKitDialogFinished (result, text);
        EXPECT_TRUE (asked.empty());
    }
    EXPECT_EQ (processor.listUserPresets(), std::vector<juce::String> { "Night Set" });
}

TEST_F (Browser, SavingOverAnExistingNameAsksAndWritesOnlyOnConfirm)
{
    processor.addHit (0.1, Inst::Kick, 0.9f);
    struct Row
    {
        const char* what;
        std::function<void (const juce::String&)> save;
        juce::File file;
        juce::String title;
    };
    // Both rows save under "My Kit", each into its own folder and extension.
    Row rows[] = {
        { "kit", [this] (const juce::String& n) { editor->saveKitDialogFinished (1, n); },
          getUserPresetsFolder().getChildFile ("My Kit.duvakpreset"), "Replace Kit" },
        { "groove", [this] (const juce::String& n) { editor->saveGrooveDialogFinished (1, n); },
          getUserGroovesFolder().getChildFile ("My Kit.duvakgroove"), "Replace Groove" },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        row.save ("My Kit");
        EXPECT_TRUE (asked.empty()); // a new name is written at once
        ASSERT_TRUE (row.file.existsAsFile());
        // Known content marks the file, so a rewrite can be told from a kept file.
        ASSERT_TRUE (row.file.replaceWithText ("<older/>"));

        row.save ("My Kit");
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.title, row.title);
        EXPECT_TRUE (asked[0].request.message.contains ("\"My Kit\""));
        EXPECT_EQ (asked[0].request.confirmText, "Replace");
        answer (0);
        EXPECT_EQ (row.file.loadFileAsString(), "<older/>"); // kept on cancel

        // After trimming and dropping the question mark, this name gives the same file, so
        // replacing it is asked too.
        row.save (" My Kit? "); // another spelling of the same file name asks too
        answer (1);
        EXPECT_NE (row.file.loadFileAsString(), "<older/>");
    }

    // The editor closes while the question is open: the late answer does nothing.
    ASSERT_TRUE (rows[0].file.replaceWithText ("<older/>"));
    editor->saveKitDialogFinished (1, "My Kit");
    editor.reset();
    answer (1);
    EXPECT_EQ (rows[0].file.loadFileAsString(), "<older/>");
}

TEST_F (Browser, ACleanedNameIsSelectedAsTheListShowsIt)
{
    processor.addHit (0.1, Inst::Kick, 0.9f);
    // The list shows the name as the file stores it, and that entry is the one selected (id above
    // 0).
    editor->saveKitDialogFinished (1, "Kit: A/B");
    EXPECT_EQ (editor->kitCombo.getText(), "Kit AB");
    EXPECT_GT (editor->kitCombo.getSelectedId(), 0);
    EXPECT_EQ (processor.selectedKitName, "Kit AB");

    editor->saveGrooveDialogFinished (1, "Half/Time");
    EXPECT_EQ (editor->grooveCombo.getText(), "HalfTime");
    EXPECT_EQ (processor.selectedGrooveName, "HalfTime");

    // A reopened editor shows the same choice, without applying it again.
    editor.reset();
    processor.engine.slots[Inst::Snare].mode.store (SlotMode::Sample);
    editor = std::make_unique<DuvaKAudioProcessorEditor> (processor);
    EXPECT_EQ (editor->kitGenreCombo.getText(), "User");
    EXPECT_EQ (editor->kitCombo.getText(), "Kit AB");
    EXPECT_EQ (editor->grooveCombo.getText(), "HalfTime");
    EXPECT_EQ (processor.engine.slots[Inst::Snare].mode.load(), SlotMode::Sample);
}

TEST_F (Browser, DeleteAsksAndRemovesTheSelectedUserItem)
{
    processor.addHit (0.1, Inst::Kick, 0.9f);
    editor->saveKitDialogFinished (1, "Gone");
    editor->saveKitDialogFinished (1, "Stays");
    // "Gone" is shown without being applied, so the remembered kit name stays "Stays", the last
    // one saved.
    editor->selectKit ("User", "Gone", juce::dontSendNotification);

    editor->deleteKitClicked();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Delete Kit");
    EXPECT_EQ (asked[0].request.message, "Delete the user kit \"Gone\"?");
    EXPECT_EQ (asked[0].request.icon, juce::MessageBoxIconType::QuestionIcon);
    // Declining keeps both files.
    answer (0);
    EXPECT_EQ (processor.listUserPresets().size(), 2u);

    editor->deleteKitClicked();
    answer (1);
    EXPECT_EQ (processor.listUserPresets(), std::vector<juce::String> { "Stays" });
    EXPECT_EQ (editor->kitGenreCombo.getText(), "User");
    EXPECT_EQ (itemsOf (editor->kitCombo), std::vector<juce::String> { "Stays" });
    // After deletion the User list stays shown with nothing selected. The remembered name is
    // untouched.
    EXPECT_EQ (editor->kitCombo.getSelectedId(), 0); // the placeholder
    EXPECT_EQ (processor.selectedKitName, "Stays"); // remembered as it was

    // No selection, or a factory genre: nothing to delete, nothing asked.
    editor->deleteKitClicked();
    chooseKitGenre (getKitGenres()[0]);
    editor->deleteKitClicked();
    EXPECT_TRUE (asked.empty());

    // A save selects the saved groove in the User list, so deletion asks about it at once.
    editor->saveGrooveDialogFinished (1, "Beat");
    editor->deleteGrooveClicked();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.message, "Delete the user groove \"Beat\"?");
    answer (1);
    EXPECT_TRUE (processor.listUserGrooves().empty());
}

TEST_F (Browser, GrooveGenreAsksBeforeReplacingALoopOrEditedHits)
{
    const auto genres = getGrooveGenres();
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
    };
    // The first case keeps a loaded loop (4410 samples in one channel) but resets the hand-edit
    // flag, so only the loop can cause the question. The second case has only the hand edit.
    const Case cases[] = {
        { "loaded loop", [this] { processor.analysisInput.mix.setSize (1, 4410); processor.addHit (0.2, Inst::Snare, 0.5f); processor.hitsEditedByHand = false; } },
        { "hand-edited hits", [this] { processor.addHit (0.2, Inst::Snare, 0.5f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each pass starts from an empty, unedited document. The first genre therefore applies
        // without asking.
        processor.applyGroove (Groove ("Start", "User", 120.0, 4.0));
        chooseGrooveGenre (genres[0]);
        ASSERT_TRUE (asked.empty());
        c.prepare();
        const auto hitsBefore = processor.result.hits.size();
        const juce::String summaryBefore = processor.result.summary;

        // Until answered, nothing is replaced and the genre combo still shows the previous genre.
        chooseGrooveGenre (genres[3]);
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.confirmText, "Replace");
        // Nothing replaced while the question is open; the genre shown is the one before.
        EXPECT_EQ (editor->grooveGenreCombo.getText(), genres[0]);
        EXPECT_EQ (processor.result.hits.size(), hitsBefore);
        answer (0);
        EXPECT_EQ (editor->grooveGenreCombo.getText(), genres[0]);
        EXPECT_EQ (processor.result.summary, summaryBefore);
        EXPECT_EQ (processor.result.hits.size(), hitsBefore);

        // On confirmation the new genre and its first groove are shown and applied, and the loaded
        // loop is cleared to zero samples.
        chooseGrooveGenre (genres[3]);
        answer (1);
        EXPECT_EQ (editor->grooveGenreCombo.getText(), genres[3]);
        EXPECT_EQ (editor->grooveCombo.getSelectedItemIndex(), 0);
        EXPECT_TRUE (processor.result.summary.endsWith ("(" + genres[3] + ")"));
        EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 0);
    }

    // Kits never ask, and a groove genre with nothing to apply does not either.
    processor.addHit (0.2, Inst::Snare, 0.5f);
    chooseKitGenre (getKitGenres()[2]);
    chooseGrooveGenre ("User");
    EXPECT_TRUE (asked.empty());
}

TEST_F (Browser, EveryWayToAGrooveAsksAndCancelKeepsTheDocumentAndTheRow)
{
    const auto genres = getGrooveGenres();
    struct Case
    {
        const char* what;
        std::function<void()> choose;
    };
    // Four routes to a new groove: next, previous, a pick from the list, and a genre change.
    const Case cases[] = {
        { "next", [this] { editor->nextGrooveClicked(); } },
        { "previous", [this] { editor->previousGrooveClicked(); } },
        { "picked from the list", [this] { editor->grooveCombo.setSelectedItemIndex (2, juce::sendNotificationSync); } },
        { "a genre", [this, &genres] { chooseGrooveGenre (genres[5]); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each pass starts from a freshly applied groove, so choosing it raises no question. Then
        // it adds a loop and a hand edit.
        chooseGrooveGenre (genres[1]); // shows and applies its first groove
        ASSERT_TRUE (asked.empty());
        processor.analysisInput.mix.setSize (1, 4410); // a loaded loop ...
        processor.analysisInput.mix.clear();
        processor.addHit (0.3, Inst::Clap, 0.4f); // ... and a hand edit

        // The full saved state is kept so a cancelled question can be compared byte for byte.
        juce::MemoryBlock before;
        processor.getStateInformation (before);
        const juce::String genreShown = editor->grooveGenreCombo.getText();
        const juce::String itemShown = editor->grooveCombo.getText();
        const int rememberedGenre = processor.selectedGrooveGenre;
        const juce::String rememberedName = processor.selectedGrooveName;

        c.choose();
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.title, "Apply Groove");
        EXPECT_TRUE (asked[0].request.message.contains ("the loaded loop")) << asked[0].request.message;
        EXPECT_TRUE (asked[0].request.message.contains ("including your edits"));
        // While the question is open the row and the document are as they were.
        EXPECT_EQ (editor->grooveGenreCombo.getText(), genreShown);
        EXPECT_EQ (editor->grooveCombo.getText(), itemShown);
        auto pending = std::move (asked[0]);
        asked.clear();
        // The offered groove's name is the text between the first two quote marks of the message.
        const juce::String offered = pending.request.message.fromFirstOccurrenceOf ("\"", false, false)
                                                             .upToFirstOccurrenceOf ("\"", false, false);

        // Called directly, since answer() would need the pending list, which has just been
        // cleared.
        pending.completion (0, {});
        juce::MemoryBlock afterCancel;
        processor.getStateInformation (afterCancel);
        EXPECT_TRUE (afterCancel == before);
        EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 4410);
        EXPECT_EQ (editor->grooveGenreCombo.getText(), genreShown);
        EXPECT_EQ (editor->grooveCombo.getText(), itemShown);
        EXPECT_EQ (processor.selectedGrooveGenre, rememberedGenre);
        EXPECT_EQ (processor.selectedGrooveName, rememberedName);

        c.choose();
        answer (1);
        EXPECT_EQ (editor->grooveCombo.getText(), offered);
        EXPECT_EQ (processor.result.summary, offered + " (" + editor->grooveGenreCombo.getText() + ")");
        EXPECT_EQ (processor.analysisInput.mix.getNumSamples(), 0);
        EXPECT_EQ (processor.selectedGrooveName, offered);
    }

    // A groove over a groove (no loop, no edits) applies at once.
    editor->nextGrooveClicked();
    EXPECT_TRUE (asked.empty());
}

TEST_F (Browser, FailedSavesAndDeletesSayWhichFileAndWhy)
{
    processor.addHit (0.1, Inst::Kick, 0.9f);
    // A user folder that cannot exist: a plain file stands where its parent should be.
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    platform::setUserDataRootForTesting (blocker.getChildFile ("data"));

    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* title;
        std::vector<juce::String> mentions;
    };
    // Each failure names the item, the file it tried to write, and the reason.
    const Case cases[] = {
        { "kit save", [this] { editor->saveKitDialogFinished (1, "Mine"); }, "Kit Not Saved",
          { "The kit \"Mine\" was not saved", "Mine.duvakpreset",
            "\"" + blocker.getFullPathName() + "\" is a file, not a folder" } },
        { "groove save", [this] { editor->saveGrooveDialogFinished (1, "Beat"); }, "Groove Not Saved",
          { "The groove \"Beat\" was not saved", "Beat.duvakgroove", "is a file, not a folder" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.title, c.title);
        // Failure notices only inform, so their one button is "OK".
        EXPECT_EQ (asked[0].request.confirmText, "OK");
        for (const auto& m : c.mentions)
            EXPECT_TRUE (asked[0].request.message.contains (m)) << m << " in: " << asked[0].request.message;
        answer (1);
    }

    // Back in a real folder: a name with nothing a file name can hold, and items that will not go.
    platform::setUserDataRootForTesting (root);
    // A name that is nothing but slashes leaves no characters for a file name.
    editor->saveKitDialogFinished (1, "///");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_TRUE (asked[0].request.message.contains ("no character a file name can hold")) << asked[0].request.message;
    answer (1);

    // For each extension, a non-empty folder takes the item's file name, so deleting the item must
    // fail and name that path.
    for (const auto* ext : { ".duvakpreset", ".duvakgroove" })
    {
        SCOPED_TRACE (ext);
        const bool kit = juce::String (ext) == ".duvakpreset";
        const auto folder = kit ? getUserPresetsFolder() : getUserGroovesFolder();
        const auto stuck = folder.getChildFile (juce::String ("Stuck") + ext);
        // Creating the file inside also creates the folder named like the item.
        ASSERT_TRUE (stuck.getChildFile ("inside").create().wasOk()); // a folder that is not empty
        if (kit)
            editor->deleteKitDialogFinished (1, "Stuck");
        else
            editor->deleteGrooveDialogFinished (1, "Stuck");
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].request.title, kit ? "Kit Not Deleted" : "Groove Not Deleted");
        EXPECT_TRUE (asked[0].request.message.contains (stuck.getFullPathName()));
        EXPECT_TRUE (asked[0].request.message.contains ("a folder of that name is in the way"));
        answer (1);
    }

    // User items that cannot be applied: a damaged kit file, a groove file gone since the list was filled.
    ASSERT_TRUE (getUserPresetsFolder().getChildFile ("Broken.duvakpreset").replaceWithText ("not a kit"));
    // Selecting with notification tries to load the damaged file, which raises the load failure.
    editor->selectKit ("User", "Broken", juce::sendNotificationSync);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Kit Not Loaded");
    EXPECT_TRUE (asked[0].request.message.contains ("it is damaged")) << asked[0].request.message;
    answer (1);
    // The groove is saved, then its file is deleted. Picking it runs the hand-edit question (the
    // hit from the top of the test) before the load fails, and the hits stay as they were.
    editor->saveGrooveDialogFinished (1, "Gone");
    ASSERT_TRUE (getUserGroovesFolder().getChildFile ("Gone.duvakgroove").deleteFile());
    const auto hitsBefore = processor.result.hits.size();
    editor->grooveCombo.setSelectedItemIndex (-1, juce::dontSendNotification);
    editor->grooveCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    answer (1); // replace the edited hits? yes
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].request.title, "Groove Not Loaded");
    EXPECT_TRUE (asked[0].request.message.contains ("the file no longer exists. Nothing was changed."));
    answer (1);
    EXPECT_EQ (processor.result.hits.size(), hitsBefore);

    // Success stays quiet.
    editor->saveKitDialogFinished (1, "Fine");
    editor->saveGrooveDialogFinished (1, "Fine");
    editor->selectGroove ("User", "Fine", juce::dontSendNotification);
    editor->deleteGrooveDialogFinished (1, "Fine");
    EXPECT_TRUE (asked.empty());
}
