/*
 * Builds and runs the kit and groove rows. Each row pairs a genre combo (the factory genres, then
 * "User") with an item combo, filled from the factory entries of that genre or from the user
 * files, plus step, save and delete buttons. Choosing an item applies it to the processor and
 * stores its genre index and name there, which the setUp methods use to restore the row. Save and
 * delete go through asynchronous dialogs whose completions recheck the editor through a
 * SafePointer. The groove row also keeps a settled copy of what it shows, so a choice that would
 * replace the loop or edited hits can be undone on screen until the user agrees.
 */
#include "editor/DuvaKAudioProcessorEditor.h"

// The kit and groove browser rows of the window's header.

#include "core/FileProblems.h"
#include "core/UserFiles.h"
#include "editor/BrowserRing.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

namespace
{
using Editor = DuvaKAudioProcessorEditor;

void styleRowLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (getBoldFont (12.0f));
    label.setColour (juce::Label::textColourId, Palette::accent);
}

// Genre names with ids 1..n, then "User" with n + 1.
void fillGenreCombo (juce::ComboBox& combo, const std::vector<juce::String>& genres)
{
    combo.clear (juce::dontSendNotification);
    int id = 1;
    for (const auto& genre : genres)
        combo.addItem (genre, id++);
    // User always comes last: with three genres, User gets id 4 at index 3.
    combo.addItem (userGenreName, id);
}

// Every item gets the next id; an empty text (which the combo box refuses) still uses one up.
void addItemsWithIds (juce::ComboBox& combo, const std::vector<juce::String>& names)
{
    int id = 1;
    for (const auto& name : names)
    {
        // Example: the names {"A", "", "C"} give A id 1 and C id 3, so each id stays the name's
        // position in the source list plus one.
        if (name.isNotEmpty())
            combo.addItem (name, id);
        ++id;
    }
}

template <typename Items>
std::vector<juce::String> namesOfGenre (const Items& items, const juce::String& genre)
{
    // The items' own order is kept, and that is the order addItemsWithIds numbers.
    std::vector<juce::String> names;
    for (const auto& item : items)
        if (item.genre == genre)
            names.push_back (item.name);
    return names;
}

void selectItemNamed (juce::ComboBox& combo, const juce::String& name, juce::NotificationType notification)
{
    // Selects the first item with exactly that text. A name not in the list changes nothing, so
    // after a refill the placeholder stays shown.
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == name)
        {
            combo.setSelectedItemIndex (i, notification);
            return;
        }
}

bool selectGenreNamed (juce::ComboBox& genreCombo, const juce::String& genre, int& remembered)
{
    // Works silently and also writes the found index into remembered, which is the processor's
    // stored genre. An unknown genre changes neither value and returns false.
    for (int i = 0; i < genreCombo.getNumItems(); ++i)
        if (genreCombo.getItemText (i) == genre)
        {
            genreCombo.setSelectedItemIndex (i, juce::dontSendNotification);
            remembered = i;
            return true;
        }
    return false;
}

// The text of the item shown, or empty when the placeholder is.
juce::String shownItem (const juce::ComboBox& combo)
{
    // Item ids start at 1, so an id of 0 means the placeholder is shown.
    return combo.getSelectedId() > 0 ? combo.getText() : juce::String();
}

// A genre choice applies the genre's first item at once.
void showGenreAndApplyFirst (juce::ComboBox& itemCombo, const std::function<void()>& fill)
{
    // The fill runs first, so the item list matches the new genre. The synchronous notification
    // then runs the item combo's onChange, so the first item is applied before this returns. A
    // genre with no items, such as User with no saved files, applies nothing.
    fill();
    if (itemCombo.getNumItems() > 0)
        itemCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
}

// Where a user item of the typed name is kept; no file when the name has nothing a file name
// can hold.
juce::File userItemFile (bool kit, const juce::String& name)
{
    return kit ? getUserFile (getUserPresetsFolder(), name, userPresetExtension)
               : getUserFile (getUserGroovesFolder(), name, userGrooveExtension);
}

// " to "<path>": <reason>" for a file that could not be written or deleted.
juce::String userItemProblem (const juce::File& file, bool deleting)
{
    // userItemFile gives an empty File for such a name, so that case is told without a path.
    if (file == juce::File())
        return ": its name has no character a file name can hold";
    return juce::String (deleting ? " from \"" : " to \"") + file.getFullPathName() + "\": "
           + (deleting ? describeDeleteFailure (file) : describeWriteFailure (file));
}

// A user item that could not be applied: gone since the list was filled, or not one of ours.
void reportLoadFailure (Editor& editor, bool kit, const juce::String& name)
{
    const juce::File file = userItemFile (kit, name);
    const juce::String damaged = kit ? "it is damaged or not a kit file" : "it is damaged or holds no hits";
    // If the file is still there, its contents were rejected; if it is absent, it went after the
    // list was filled.
    const juce::String reason = file.existsAsFile() ? damaged : juce::String ("the file no longer exists");
    showEditorMessage (kit ? "Kit Not Loaded" : "Groove Not Loaded",
                       "The user " + juce::String (kit ? "kit" : "groove") + " \"" + name
                           + "\" could not be read from \"" + file.getFullPathName() + "\": " + reason
                           + ". Nothing was changed.",
                       editor, kit ? editor.kitCombo : editor.grooveCombo, editor.lookAndFeel);
}

void reportSaveFailure (Editor& editor, bool kit, const juce::String& name)
{
    const juce::String kind = kit ? "kit" : "groove";
    showEditorMessage (kit ? "Kit Not Saved" : "Groove Not Saved",
                       "The " + kind + " \"" + name + "\" was not saved"
                           + userItemProblem (userItemFile (kit, name), false) + ".",
                       editor, kit ? editor.kitSaveButton : editor.grooveSaveButton, editor.lookAndFeel);
}

void writeUserKit (Editor& editor, const juce::String& name)
{
    // On failure the row's selection is left as it was.
    if (! editor.processor.saveUserPreset (name))
    {
        reportSaveFailure (editor, true, name);
        return;
    }
    // Show what the list holds: the name cleaned of the characters a file name cannot hold.
    const juce::String listed = listedUserFileName (name);
    // The stored name is set first. The row is then refreshed silently, so onChange does not load
    // the kit that was just saved.
    editor.processor.selectedKitName = listed;
    editor.selectKit (userGenreName, listed, juce::dontSendNotification);
}

void writeUserGroove (Editor& editor, const juce::String& name)
{
    if (! editor.processor.saveUserGroove (name))
    {
        reportSaveFailure (editor, false, name);
        return;
    }
    const juce::String listed = listedUserFileName (name);
    editor.processor.selectedGrooveName = listed;
    // A silent selectGroove also settles the row, so the saved groove becomes what the row falls
    // back to.
    editor.selectGroove (userGenreName, listed, juce::dontSendNotification);
}

// Saves at once, or asks first when a user item of that file name exists already (the
// default names make that the usual case of a second save).
void saveOrAskToReplace (Editor& editor, juce::Button& owner, const juce::String& typedName, bool exists,
                         const juce::String& kind, void (*write) (Editor&, const juce::String&))
{
    // Trimmed here, as callers trim before their existence check, so the check and the write use
    // the same text. A blank name does nothing and says nothing.
    const juce::String name = typedName.trim();
    if (name.isEmpty())
        return;
    if (! exists)
    {
        write (editor, name);
        return;
    }

    DialogRequest request;
    request.title = "Replace " + kind;
    request.message = "A user " + kind.toLowerCase() + " named \"" + listedUserFileName (name)
                      + "\" exists already. Replace it?";
    request.icon = juce::MessageBoxIconType::QuestionIcon;
    request.confirmText = "Replace";
    juce::Component::SafePointer<Editor> safe (&editor);
    // The trimmed name and the write function are copied into the completion. Since the owner is
    // the save button, deleting that button cancels the question.
    showEditorDialog (request, editor, owner, editor.lookAndFeel, [safe, name, write] (int result, const juce::String&)
    {
        if (result == 1 && safe != nullptr)
            write (*safe, name);
    });
}

DialogRequest saveRequest (const juce::String& kind, const juce::String& nameText)
{
    DialogRequest request;
    request.title = "Save " + kind;
    request.message = "Name your " + kind.toLowerCase() + ":";
    request.confirmText = "Save";
    request.hasNameField = true;
    request.nameText = nameText;
    return request;
}

DialogRequest deleteRequest (const juce::String& kind, const juce::String& name)
{
    DialogRequest request;
    request.title = "Delete " + kind;
    request.message = "Delete the user " + kind.toLowerCase() + " \"" + name + "\"?";
    request.icon = juce::MessageBoxIconType::QuestionIcon;
    request.confirmText = "Delete";
    return request;
}
} // namespace

//==============================================================================
void DuvaKAudioProcessorEditor::buildKitRow()
{
    styleRowLabel (kitLabel, "KIT");
    kitGenreCombo.setTooltip ("Pick a genre bank, or User for your own saved kits.");
    kitCombo.setTextWhenNothingSelected ("- select a kit -");
    kitCombo.setTooltip ("Pick a kit within the selected genre.");
    kitPrevButton.setTooltip ("Previous kit, wrapping across all genres.");
    kitNextButton.setTooltip ("Next kit, wrapping across all genres.");
    kitSaveButton.setTooltip ("Save the current sound-source setup (every slot's mode/patch/mix) as a user kit.");
    kitDeleteButton.setTooltip ("Delete the selected user kit.");

    kitGenreCombo.onChange = [this] { kitGenreChanged(); };
    kitCombo.onChange = [this] { kitChanged(); };
    kitPrevButton.onClick = [this] { previousKitClicked(); };
    kitNextButton.onClick = [this] { nextKitClicked(); };
    kitSaveButton.onClick = [this] { saveKitClicked(); };
    kitDeleteButton.onClick = [this] { deleteKitClicked(); };

    addAndMakeVisible (kitLabel);
    for (auto* c : { &kitGenreCombo, &kitCombo })
        addAndMakeVisible (*c);
    for (auto* b : { &kitPrevButton, &kitNextButton, &kitSaveButton, &kitDeleteButton })
        addAndMakeVisible (*b);
    // onChange handlers are already set, but setUpKitRow fills and selects silently, so building
    // the row applies no kit.
    setUpKitRow();
}

void DuvaKAudioProcessorEditor::setUpKitRow()
{
    fillGenreCombo (kitGenreCombo, getKitGenres());
    // The stored index is clamped into the list. Example: index 9 with four entries shows index 3,
    // which is User.
    kitGenreCombo.setSelectedItemIndex (juce::jlimit (0, kitGenreCombo.getNumItems() - 1, processor.selectedKitGenre),
                                        juce::dontSendNotification);
    fillKitCombo();
    // A stored name missing from the list leaves the placeholder shown.
    selectItemNamed (kitCombo, processor.selectedKitName, juce::dontSendNotification);
}

void DuvaKAudioProcessorEditor::fillKitCombo()
{
    kitCombo.clear (juce::dontSendNotification);
    // The User row is recognised by its genre text, and delete is enabled only there.
    kitRowIsUser = kitGenreCombo.getText() == userGenreName;
    addItemsWithIds (kitCombo, kitRowIsUser ? processor.listUserPresets()
                                            : namesOfGenre (processor.factoryKits, kitGenreCombo.getText()));
    kitDeleteButton.setEnabled (kitRowIsUser);
}

void DuvaKAudioProcessorEditor::selectKit (const juce::String& genre, const juce::String& name,
                                           juce::NotificationType notification)
{
    // An unknown genre keeps the current one, and the list is refilled anyway. A found genre is
    // written to processor.selectedKitGenre before any apply.
    selectGenreNamed (kitGenreCombo, genre, processor.selectedKitGenre);
    fillKitCombo();
    selectItemNamed (kitCombo, name, notification);
}

void DuvaKAudioProcessorEditor::stepKit (int direction)
{
    // The ring is rebuilt on each step from the current genres, factory kits and user files, so
    // kits saved or deleted since the last step count. A negative target leaves the row as it is.
    const auto ring = buildBrowserRing (getKitGenres(), processor.factoryKits, processor.listUserPresets());
    const int target = browserRingTarget (ring, { kitGenreCombo.getText(), shownItem (kitCombo) }, direction);
    if (target < 0)
        return;
    const auto entry = ring[(size_t) target];
    // Sync notification: kitCombo's onChange applies the kit before stepKit returns.
    selectKit (entry.genre, entry.name, juce::sendNotificationSync);
}

void DuvaKAudioProcessorEditor::applySelectedKit()
{
    if (kitCombo.getSelectedId() <= 0)
        return;
    const juce::String name = kitCombo.getText();
    // The stored name and genre index change before the load, even when a user file then fails to
    // load.
    processor.selectedKitName = name;
    processor.selectedKitGenre = kitGenreCombo.getSelectedItemIndex();

    if (kitRowIsUser)
    {
        if (! processor.loadUserPreset (name)) // a missing or broken file changes nothing
            reportLoadFailure (*this, true, name);
        return;
    }

    const juce::String genre = kitGenreCombo.getText();
    // Factory kits are matched by genre and name together, because the combo ids only number items
    // within one genre. No match applies nothing.
    for (size_t i = 0; i < processor.factoryKits.size(); ++i)
        if (processor.factoryKits[i].genre == genre && processor.factoryKits[i].name == name)
        {
            processor.applyFactoryKit ((int) i);
            // The overlay's knobs show the patch it was opened with: reopen it on the new one.
            if (synthEditor != nullptr)
                openSynthEditor (synthEditorInst);
            return;
        }
}

void DuvaKAudioProcessorEditor::showSaveKitDialog()
{
    // A factory selection starts the field at "My Kit", and a user kit starts at its own name, so
    // saving over it needs only Return and then the replace answer.
    const juce::String nameText = kitRowIsUser ? shownItem (kitCombo) : juce::String ("My Kit");
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    showEditorDialog (saveRequest ("Kit", nameText), *this, kitSaveButton, lookAndFeel,
                      [safe] (int result, const juce::String& typed)
                      {
                          if (safe != nullptr)
                              safe->saveKitDialogFinished (result, typed);
                      });
}

void DuvaKAudioProcessorEditor::saveKitDialogFinished (int result, const juce::String& typedName)
{
    if (result == 1)
        saveOrAskToReplace (*this, kitSaveButton, typedName, processor.userPresetExists (typedName.trim()), "Kit",
                            writeUserKit);
}

void DuvaKAudioProcessorEditor::showDeleteKitDialog()
{
    // Only a shown user kit can be deleted; otherwise the click does nothing.
    if (! kitRowIsUser || kitCombo.getSelectedId() <= 0)
        return;
    // The name is captured now, so the completion deletes the kit that was asked about even if the
    // row changed in the meantime.
    const juce::String name = kitCombo.getText();
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    showEditorDialog (deleteRequest ("Kit", name), *this, kitDeleteButton, lookAndFeel,
                      [safe, name] (int result, const juce::String&)
                      {
                          if (safe != nullptr)
                              safe->deleteKitDialogFinished (result, name);
                      });
}

void DuvaKAudioProcessorEditor::deleteKitDialogFinished (int result, const juce::String& name)
{
    if (result != 1)
        return;
    if (! processor.deleteUserPreset (name))
        showEditorMessage ("Kit Not Deleted",
                           "The user kit \"" + name + "\" was not deleted"
                               + userItemProblem (userItemFile (true, name), true) + ".",
                           *this, kitDeleteButton, lookAndFeel);
    // Refilled whether or not the delete worked, so the list matches the folder. The refill clears
    // the selection, leaving the placeholder shown.
    fillKitCombo();
}

void DuvaKAudioProcessorEditor::kitGenreChanged()
{
    showGenreAndApplyFirst (kitCombo, [this] { fillKitCombo(); });
}

void DuvaKAudioProcessorEditor::kitChanged() { applySelectedKit(); }
void DuvaKAudioProcessorEditor::previousKitClicked() { stepKit (-1); }
void DuvaKAudioProcessorEditor::nextKitClicked() { stepKit (1); }
void DuvaKAudioProcessorEditor::saveKitClicked() { showSaveKitDialog(); }
void DuvaKAudioProcessorEditor::deleteKitClicked() { showDeleteKitDialog(); }

//==============================================================================
void DuvaKAudioProcessorEditor::buildGrooveRow()
{
    styleRowLabel (grooveLabel, "GROOVE");
    grooveGenreCombo.setTooltip ("Pick a genre of ready-made MIDI grooves.");
    grooveCombo.setTextWhenNothingSelected ("- select a groove -");
    grooveCombo.setTooltip (
        "Pick a groove within the selected genre - each genre has a Basic pattern, at least one Variation, and a "
        "Fill. Applying one replaces the current hit list; Original-mode preview has nothing to play until you load "
        "or resynthesize audio, since a groove has none of its own.");
    groovePrevButton.setTooltip ("Previous groove, wrapping across all genres.");
    grooveNextButton.setTooltip ("Next groove, wrapping across all genres.");
    grooveSaveButton.setTooltip (
        "Save the current hit list (from analysis, a groove, or hits you've added by hand) as a groove of your own.");
    grooveDeleteButton.setTooltip ("Delete the selected user groove.");

    grooveGenreCombo.onChange = [this] { grooveGenreChanged(); };
    grooveCombo.onChange = [this] { grooveChanged(); };
    groovePrevButton.onClick = [this] { previousGrooveClicked(); };
    grooveNextButton.onClick = [this] { nextGrooveClicked(); };
    grooveSaveButton.onClick = [this] { saveGrooveClicked(); };
    grooveDeleteButton.onClick = [this] { deleteGrooveClicked(); };

    addAndMakeVisible (grooveLabel);
    for (auto* c : { &grooveGenreCombo, &grooveCombo })
        addAndMakeVisible (*c);
    for (auto* b : { &groovePrevButton, &grooveNextButton, &grooveSaveButton, &grooveDeleteButton })
        addAndMakeVisible (*b);
    setUpGrooveRow();
}

void DuvaKAudioProcessorEditor::setUpGrooveRow()
{
    fillGenreCombo (grooveGenreCombo, getGrooveGenres());
    grooveGenreCombo.setSelectedItemIndex (
        juce::jlimit (0, grooveGenreCombo.getNumItems() - 1, processor.selectedGrooveGenre), juce::dontSendNotification);
    fillGrooveCombo();
    selectItemNamed (grooveCombo, processor.selectedGrooveName, juce::dontSendNotification);
    // Records the restored state as the one the row falls back to.
    settleGrooveRow();
}

void DuvaKAudioProcessorEditor::settleGrooveRow()
{
    // Snapshot of the row: the genre index and the item text shown, plus the processor's stored
    // genre index. showSettledGrooveRow puts all three back.
    grooveGenreShown = grooveGenreCombo.getSelectedItemIndex();
    grooveItemShown = shownItem (grooveCombo);
    // Needed because selectGroove writes processor.selectedGrooveGenre before applySelectedGroove
    // asks, and a refused or open question must not keep that value.
    grooveGenreRemembered = processor.selectedGrooveGenre;
}

void DuvaKAudioProcessorEditor::showSettledGrooveRow()
{
    grooveGenreCombo.setSelectedItemIndex (grooveGenreShown, juce::dontSendNotification);
    fillGrooveCombo();
    selectItemNamed (grooveCombo, grooveItemShown, juce::dontSendNotification);
    processor.selectedGrooveGenre = grooveGenreRemembered;
}

void DuvaKAudioProcessorEditor::fillGrooveCombo()
{
    grooveCombo.clear (juce::dontSendNotification);
    grooveRowIsUser = grooveGenreCombo.getText() == userGenreName;
    addItemsWithIds (grooveCombo, grooveRowIsUser ? processor.listUserGrooves()
                                                  : namesOfGenre (processor.factoryGrooves, grooveGenreCombo.getText()));
    grooveDeleteButton.setEnabled (grooveRowIsUser);
}

void DuvaKAudioProcessorEditor::selectGroove (const juce::String& genre, const juce::String& name,
                                              juce::NotificationType notification)
{
    selectGenreNamed (grooveGenreCombo, genre, processor.selectedGrooveGenre);
    fillGrooveCombo();
    selectItemNamed (grooveCombo, name, notification);
    // Only a silent selection settles here. A notifying one reaches applySelectedGroove, which
    // settles after applying, or restores the settled state while it asks.
    if (notification == juce::dontSendNotification)
        settleGrooveRow();
}

void DuvaKAudioProcessorEditor::stepGroove (int direction)
{
    const auto ring = buildBrowserRing (getGrooveGenres(), processor.factoryGrooves, processor.listUserGrooves());
    const int target = browserRingTarget (ring, { grooveGenreCombo.getText(), shownItem (grooveCombo) }, direction);
    if (target < 0)
        return;
    const auto entry = ring[(size_t) target];
    selectGroove (entry.genre, entry.name, juce::sendNotificationSync);
}

void DuvaKAudioProcessorEditor::applySelectedGroove()
{
    if (grooveCombo.getSelectedId() <= 0)
        return;
    // Every way to a groove (the genre, the list, the steps) ends here: a groove replaces the
    // loaded loop and every hit with no way back, so that is asked first.
    if (! processor.holdsLoopOrEditedHits())
    {
        applyShownGroove();
        return;
    }

    const int genre = grooveGenreCombo.getSelectedItemIndex();
    const juce::String name = grooveCombo.getText();
    // Until the user agrees, the row shows what it showed before the choice.
    showSettledGrooveRow();

    // "The loaded loop" is named only when the analysis input holds audio, either a mix with
    // samples or any stem.
    const bool loaded = processor.analysisInput.mix.getNumSamples() > 0 || ! processor.analysisInput.stems.empty();
    DialogRequest request;
    request.title = "Apply Groove";
    request.message = "The groove \"" + name + "\" replaces "
                      + (loaded ? "the loaded loop and its hits" : "the current hits")
                      + (processor.hitsEditedByHand ? ", including your edits" : "") + ". Replace them?";
    request.icon = juce::MessageBoxIconType::QuestionIcon;
    request.confirmText = "Replace";
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    // The genre index and name are captured. On Replace, the row is set back to them silently and
    // the groove is applied directly, so onChange does not ask again.
    showEditorDialog (request, *this, grooveCombo, lookAndFeel, [safe, genre, name] (int result, const juce::String&)
    {
        if (result != 1 || safe == nullptr)
            return;
        safe->grooveGenreCombo.setSelectedItemIndex (genre, juce::dontSendNotification);
        safe->fillGrooveCombo();
        selectItemNamed (safe->grooveCombo, name, juce::dontSendNotification);
        if (safe->grooveCombo.getSelectedId() > 0)
        {
            safe->applyShownGroove();
            return;
        }
        // A user groove deleted while the question was open.
        safe->settleGrooveRow();
        reportLoadFailure (*safe, false, name);
    });
}

void DuvaKAudioProcessorEditor::applyShownGroove()
{
    const juce::String name = grooveCombo.getText();
    processor.selectedGrooveName = name;
    processor.selectedGrooveGenre = grooveGenreCombo.getSelectedItemIndex();
    // Settled before loading, so the row falls back to this groove even when the user file then
    // fails to load.
    settleGrooveRow();

    if (grooveRowIsUser)
    {
        if (! processor.loadUserGroove (name)) // applied only when the file holds a hit
            reportLoadFailure (*this, false, name);
        return;
    }

    const juce::String genre = grooveGenreCombo.getText();
    // Matched by genre and name as for kits; no match applies nothing.
    for (size_t i = 0; i < processor.factoryGrooves.size(); ++i)
        if (processor.factoryGrooves[i].genre == genre && processor.factoryGrooves[i].name == name)
        {
            processor.applyFactoryGroove ((int) i);
            return;
        }
}

void DuvaKAudioProcessorEditor::showSaveGrooveDialog()
{
    // Starts at "My Groove" for a factory groove, or at the user groove's own name.
    const juce::String nameText = grooveRowIsUser ? shownItem (grooveCombo) : juce::String ("My Groove");
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    showEditorDialog (saveRequest ("Groove", nameText), *this, grooveSaveButton, lookAndFeel,
                      [safe] (int result, const juce::String& typed)
                      {
                          if (safe != nullptr)
                              safe->saveGrooveDialogFinished (result, typed);
                      });
}

void DuvaKAudioProcessorEditor::saveGrooveDialogFinished (int result, const juce::String& typedName)
{
    if (result != 1)
        return;
    // Without hits there is nothing to save: said at once, before any question about replacing.
    if (processor.result.hits.empty())
    {
        // A blank name gives no message, matching saveOrAskToReplace.
        if (typedName.trim().isNotEmpty())
            showEditorMessage ("Groove Not Saved",
                               "The groove \"" + typedName.trim() + "\" was not saved: there are no hits to save.",
                               *this, grooveSaveButton, lookAndFeel);
        return;
    }
    saveOrAskToReplace (*this, grooveSaveButton, typedName, processor.userGrooveExists (typedName.trim()), "Groove",
                        writeUserGroove);
}

void DuvaKAudioProcessorEditor::showDeleteGrooveDialog()
{
    if (! grooveRowIsUser || grooveCombo.getSelectedId() <= 0)
        return;
    const juce::String name = grooveCombo.getText();
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    showEditorDialog (deleteRequest ("Groove", name), *this, grooveDeleteButton, lookAndFeel,
                      [safe, name] (int result, const juce::String&)
                      {
                          if (safe != nullptr)
                              safe->deleteGrooveDialogFinished (result, name);
                      });
}

void DuvaKAudioProcessorEditor::deleteGrooveDialogFinished (int result, const juce::String& name)
{
    if (result != 1)
        return;
    if (! processor.deleteUserGroove (name))
        showEditorMessage ("Groove Not Deleted",
                           "The user groove \"" + name + "\" was not deleted"
                               + userItemProblem (userItemFile (false, name), true) + ".",
                           *this, grooveDeleteButton, lookAndFeel);
    fillGrooveCombo();
    // The refill leaves the placeholder shown. Settling records it, so a later question does not
    // restore the deleted groove's name.
    settleGrooveRow();
}

void DuvaKAudioProcessorEditor::grooveGenreChanged()
{
    // A genre with items applies its first one, asking first where that replaces work.
    showGenreAndApplyFirst (grooveCombo, [this] { fillGrooveCombo(); });
    // A genre with no items applies and asks nothing, so the new genre and the empty list are
    // settled here. Otherwise applySelectedGroove settles or restores the row.
    if (grooveCombo.getNumItems() == 0)
        settleGrooveRow();
}

void DuvaKAudioProcessorEditor::grooveChanged() { applySelectedGroove(); }
void DuvaKAudioProcessorEditor::previousGrooveClicked() { stepGroove (-1); }
void DuvaKAudioProcessorEditor::nextGrooveClicked() { stepGroove (1); }
void DuvaKAudioProcessorEditor::saveGrooveClicked() { showSaveGrooveDialog(); }
void DuvaKAudioProcessorEditor::deleteGrooveClicked() { showDeleteGrooveDialog(); }
