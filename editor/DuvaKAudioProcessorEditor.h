#pragma once

// The plug-in's whole window: one 1280 x 860 surface shown at any zoom by the scaling wrapper.
// It owns the header with the kit and groove browsers, the toolbar (master knob, exports and
// drag-outs, preview source with its listening hint, panel choice, window size, donation
// link), the loop panel with its waveform, the piano roll, the slot rack and, sharing one
// place, the hit inspector or the note map; a synth-editor overlay can cover the lower half.
// It paints what lies between them and wires the views' selection and editing to each other
// and to the document.

#include "core/DuvaKAudioProcessor.h"
#include "editor/CachedPicture.h"
#include "editor/InspectorPanel.h"
#include "editor/LoopPanel.h"
#include "editor/NoteMapPanel.h"
#include "editor/PianoRollView.h"
#include "editor/ShapeGlyphText.h"
#include "editor/SkeuomorphicLookAndFeel.h"
#include "editor/SlotRack.h"
#include "editor/SynthEditor.h"
#include "editor/WindowClock.h"
#include "editor/ZoomableEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class DuvaKAudioProcessorEditor : public ZoomableEditor::Content,
                                  public juce::DragAndDropContainer,
                                  private DuvaKAudioProcessor::Listener
{
public:
    explicit DuvaKAudioProcessorEditor (DuvaKAudioProcessor& processor);
    ~DuvaKAudioProcessorEditor() override;

    static constexpr int baseWidth = 1280;
    static constexpr int baseHeight = 860;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Zoom, stored as "uiScale" in the processor's state tree.
    int getSavedZoomPercent() override;
    int getDefaultZoomPercent() override;
    void zoomChanged (int percent, bool store) override;

    // Opens the synth overlay on an instrument's live patch, replacing an open one; values
    // outside the instrument table are ignored.
    void openSynthEditor (int instrument);

    // The 100 ms tick: the listening hint. Public so that tests can drive it.
    void timerCallback();
    void processorChanged() override;

    // A file dragged out of the window: writes the file when the drag starts.
    class DragHandle : public juce::Component,
                       public juce::SettableTooltipClient
    {
    public:
        DragHandle();
        ~DragHandle() override;

        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        juce::String label { "DRAG" };
        std::function<juce::String()> makeFile;
        std::function<bool()> isEnabledFn; // empty: always enabled
        bool dragging = false;
        // The press whose file could not be written: its further moves try (and tell) no more.
        juce::Time failedPress;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragHandle)
    };

    // The rings the browsers' previous and next buttons walk.
    struct KitBrowserEntry
    {
        juce::String genre;
        juce::String name;
    };
    struct GrooveBrowserEntry
    {
        juce::String genre;
        juce::String name;
    };

    //==============================================================================
    // Kit row.
    void setUpKitRow();
    void fillKitCombo();
    void selectKit (const juce::String& genre, const juce::String& name, juce::NotificationType notification);
    void stepKit (int direction);
    void applySelectedKit();
    void showSaveKitDialog();
    void showDeleteKitDialog();
    // The dialogs' completions: the result (1 confirms), and the name typed into the save
    // dialog or shown by the delete dialog when it opened.
    void saveKitDialogFinished (int result, const juce::String& typedName);
    void deleteKitDialogFinished (int result, const juce::String& name);
    void kitGenreChanged();
    void kitChanged();
    void previousKitClicked();
    void nextKitClicked();
    void saveKitClicked();
    void deleteKitClicked();

    // Groove row.
    void setUpGrooveRow();
    void fillGrooveCombo();
    void selectGroove (const juce::String& genre, const juce::String& name, juce::NotificationType notification);
    void stepGroove (int direction);
    void applySelectedGroove();
    void showSaveGrooveDialog();
    void showDeleteGrooveDialog();
    void saveGrooveDialogFinished (int result, const juce::String& typedName);
    void deleteGrooveDialogFinished (int result, const juce::String& name);
    void grooveGenreChanged();
    void grooveChanged();
    void previousGrooveClicked();
    void nextGrooveClicked();
    void saveGrooveClicked();
    void deleteGrooveClicked();

    // Export group.
    void exportMidiClicked();
    void exportAudioClicked();
    void midiExportFileChosen (const juce::File& chosen);
    void audioExportFileChosen (const juce::File& chosen);
    void includeUncertainClicked();

    // Toolbar handlers.
    void previewSourceChanged();
    void panelChanged();
    void sizeChanged();
    void donateClicked();

    // View wiring.
    void waveformHitSelected (int hitId);
    void waveformEmptyClicked (double seconds);
    void waveformHitRightClicked (int hitId);
    void pianoRollHitSelected (int hitId);
    void pianoRollEmptyClicked (double seconds, int lane);
    void pianoRollHitRightClicked (int hitId);
    void slotRackOpenSynth (int instrument);
    void inspectorPatchFitted (int instrument);
    void synthEditorCloseRequested();

    // What a model change must redraw, reduced to a few values: while an analysis runs the
    // processor notifies on every tick, and an unchanged key then repaints only the overlay.
    static std::uint64_t documentKey (const DuvaKAudioProcessor& processor);

    //==============================================================================
    DuvaKAudioProcessor& processor;
    SkeuomorphicLookAndFeel lookAndFeel;
    juce::Rectangle<int> headerArea, nameplateArea, footerArea;
    juce::Image backgroundImage, nameplateImage;

    juce::ComboBox kitGenreCombo, kitCombo;
    juce::ComboBox panelCombo;
    juce::TextButton kitPrevButton { "<" }, kitNextButton { ">" }, kitSaveButton { "Save" },
        kitDeleteButton { "Delete" };
    juce::Label kitLabel;
    bool kitRowIsUser = false;

    juce::ComboBox grooveGenreCombo, grooveCombo;
    juce::TextButton groovePrevButton { "<" }, grooveNextButton { ">" }, grooveSaveButton { "Save" },
        grooveDeleteButton { "Delete" };
    juce::Label grooveLabel;
    bool grooveRowIsUser = false;
    // What the groove row showed when its last choice settled: the genre index, the item (empty
    // for the placeholder) and the remembered genre. A choice the user declines to apply over a
    // loaded loop or edited hits goes back to it.
    int grooveGenreShown = 0;
    juce::String grooveItemShown;
    int grooveGenreRemembered = 0;

    juce::Slider masterKnob;
    juce::Label masterLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterAttachment;

    juce::TextButton exportMidiButton, exportAudioButton;
    juce::ToggleButton includeUncertainToggle;

    juce::ComboBox previewSourceCombo;
    ShapeGlyphLabel hintLabel;
    bool hintDismissed = false;

    std::unique_ptr<DragHandle> dragMidiHandle, dragAudioHandle;
    std::unique_ptr<juce::FileChooser> fileChooser;

    juce::ComboBox sizeCombo;
    juce::Label sizeLabel;
    juce::TextButton donateButton;

    LoopPanel loopPanel;
    PianoRollView pianoRoll;
    SlotRack slotRack;
    InspectorPanel inspector;
    NoteMapPanel noteMap;
    std::unique_ptr<SynthEditor> synthEditor;
    int synthEditorInst = 0;

    juce::Rectangle<int> loopArea, pianoArea, rackArea, sideArea;

private:
    // Widgets, texts and handlers of the browser rows and the export group.
    void buildKitRow();
    void buildGrooveRow();
    void settleGrooveRow();
    void showSettledGrooveRow();
    void applyShownGroove();
    void buildExportControls();
    void buildToolbar();
    void wireViews();
    void paintBackground (juce::Graphics&);
    void paintHazardBand (juce::Graphics&);
    void paintFooter (juce::Graphics&);

    juce::TooltipWindow tooltipWindow { this, 600 };
    CachedPicture background { true };
    std::uint64_t lastDocumentKey = 0;
    // The hint's slow pulse (a 2.8 s swing of its opacity) reads as smooth at ten steps a
    // second, and each step repaints part of the window: more would be paint for nothing.
    WindowClock::Tick tick { [this] { timerCallback(); }, 2 };
    // The window's refresh drives every view's tick while the window is on screen.
    WindowClock::DisplayPulse displayPulse { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvaKAudioProcessorEditor)
};
