#pragma once

// The object the host creates: a VST3 instrument with MIDI input and one output bus. It owns
// the host parameters and the document, and adapts the host's calls to the sound engine and
// the analysis.

#include "model/DocumentRecords.h"
#include "core/FactoryGrooves.h"
#include "core/Groove.h"
#include "engine/Kit.h"
#include "model/InstrumentTable.h"
#include "core/Parameters.h"
#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"
#include "core/PreviewSnapshots.h"
#include "core/SlotSampleSources.h"
#include "engine/Engine.h"
#include "engine/SharedSnapshot.h"
#include "platform/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DuvaKAudioProcessor : public juce::AudioProcessor,
                            private juce::Timer
{
public:
    using PreviewSet = ::PreviewSet;
    using PreviewAudioSet = ::PreviewAudioSet;

    using SlotMix = ::SlotMix;

    // The editor's view of the document: told after every change it must show.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void processorChanged() = 0;
    };

    DuvaKAudioProcessor();
    ~DuvaKAudioProcessor() override;

    const juce::String getName() const override { return "DUVA-K"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    // A ZoomableEditor around the main window; defined with the editor (editor/CreateEditor.cpp).
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts' conformance checks reject an empty program name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // The document (message thread). Operations that change what the views show notify the
    // listeners; those that change the hits also rebuild the preview snapshot.
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    using juce::AudioProcessor::addListener; // the host-side listener overloads stay visible
    using juce::AudioProcessor::removeListener;
    void notifyListeners();

    // Shows the lanes of the instruments present in the hits (all of them when none is).
    void updateLanes();
    // Replaces the loaded audio and the hits by a groove, as if it had been analysed.
    void applyGroove (const Groove& groove);
    void applyFactoryGroove (int index);
    // Applies a kit to the slots and hands its mix to the host parameters.
    void applyFactoryKit (int index);
    void applyKitToSlots (const Kit& kit);
    // Fits the slot's synth patch (tune, decay, tone) to the analysed audio of one hit, from
    // just before it up to the next hit or 0.8 s. False without audio, hit or enough samples.
    bool fitSlotPatchToHit (int slot, int hitId);
    // A file that gave nothing usable, and why, in words for the user.
    struct FileProblem
    {
        juce::File file;
        juce::String reason;
    };
    // The files and their reasons as a message says them: "\"kick.wav\" could not be used: the
    // file is empty." for one, a list for several.
    static juce::String describeFileProblems (const std::vector<FileProblem>& problems);
    // Loading starts an analysis; false (and nothing changed) when the file gives no audio the
    // analysis can use: unreadable, empty, silent or too short. The reasons of the files that
    // were refused are appended to problems when given.
    bool loadLoop (const juce::File& file, std::vector<FileProblem>* problems = nullptr);
    // insts[i] is the instrument of files[i] (Inst::None lets the classifier decide). Files that
    // give nothing are left out; false when none is left.
    bool loadStems (const juce::Array<juce::File>& files, const std::vector<int>& insts,
                    std::vector<FileProblem>* problems = nullptr);
    bool addReferenceSample (const juce::File& file, int inst, std::vector<FileProblem>* problems = nullptr);
    void reanalyse();
    // Velocity layers from the files into the slot's bank; false keeps the old bank.
    bool setSlotSamples (int slot, const juce::Array<juce::File>& files);
    // The same, with the decoding on a background thread so that long files do not stall the
    // window: the layers are installed on the message thread, then `done` learns whether any
    // loaded and which files were refused, with the reason. A later request for the slot
    // (either form) supersedes one still decoding, which then installs nothing and reports
    // false. Nothing is called once the processor is gone; `done` must guard whatever it
    // refers to.
    void setSlotSamplesInBackground (int slot, const juce::Array<juce::File>& files,
                                     std::function<void (bool loaded, const std::vector<FileProblem>& refused)> done);
    // The same for one of the slot's three extra layers (0..2), whose bank plays when the
    // layer's kind is not the patch.
    bool setLayerSamples (int slot, int layer, const juce::Array<juce::File>& files);
    // The sample files the slot (its own bank or its layers') was saved with that the last
    // restore could not load, each with the reason. A slot in Sample mode left without any
    // bank by them plays its synth patch meanwhile (see Slot::synthStandsIn).
    std::vector<SampleProblem> getSampleProblems (int slot) const;
    // Whether sample files named by a restored state are still decoding.
    bool isRestoringSamples() const noexcept { return restoringBanks > 0; }
    // Snaps every hit to the grid (nothing without a grid).
    void quantizeAllHits();
    // Whether applying a groove would throw away work: a loaded loop (or stems), or hits the
    // user added, deleted, moved or relabelled since the last analysis or groove.
    bool holdsLoopOrEditedHits() const;

    // Saved state and user files (message thread).
    // A new "DuvaKEngine" element: the twenty slots with their patches and layers, the note map.
    std::unique_ptr<juce::XmlElement> createEngineXml() const;
    // Applies a "DuvaKEngine" element to the note map and the slots, and hands each restored
    // slot's mix to its host parameters. Every value is checked: hostile files change nothing
    // beyond the documented ranges.
    void readEngineXml (const juce::XmlElement& element);
    // Kits and grooves in the per-user folders, by the name the user typed. A name that is empty
    // once made a legal file name is refused.
    bool saveUserPreset (const juce::String& name);
    bool loadUserPreset (const juce::String& name);
    std::vector<juce::String> listUserPresets() const;
    bool deleteUserPreset (const juce::String& name);
    bool saveUserGroove (const juce::String& name);
    bool loadUserGroove (const juce::String& name);
    std::vector<juce::String> listUserGrooves() const;
    bool deleteUserGroove (const juce::String& name);
    // Whether saving under the typed name would replace a file already there.
    bool userPresetExists (const juce::String& name) const;
    bool userGrooveExists (const juce::String& name) const;

    // Hit editing (message thread).
    void addHit (double time, int inst, float velocity);
    void deleteHit (int id);
    void setHitVelocity (int id, float velocity);
    // Assigns the instrument and teaches the classifier the hit's features.
    void relabelHit (int id, int inst);

    //==============================================================================
    // Analysis hand-off. One worker thread at a time; each run works on its own copy of the
    // inputs, options and examples taken when it starts, so the document can change meanwhile.
    // Stops the running analysis (if any) and starts a new one (message thread).
    void startAnalysis();
    // The last stage text a run reported (message thread).
    juce::String getStatusText() const;
    // The worker's progress callback: false once a cancel was requested.
    bool reportAnalysisProgress (float fraction, const juce::String& stage);

    //==============================================================================
    // Preview and transport (message thread).
    void rebuildPreviewSet();
    void rebuildPreviewAudioSet();
    // Turning playback on from off restarts the loop at its start with the next block.
    void setPlaying (bool on);
    // Whether a host transport can drive the preview. The Standalone app has none (its play
    // head gives no position), so there SYNC is ignored and PLAY always plays.
    bool hasHostTransport() const noexcept { return wrapperType != wrapperType_Standalone; }

    // Writes a slot's current fields into its host parameters.
    void pushSlotToParameters (int inst);
    // Sets a slot's mix fields in the slot and in its host parameters from the given values.
    // Changes of the mix go through here: the audio thread copies the parameters into the slots
    // every block, so a value written only to the slot would be overwritten before it is pushed.
    void setSlotMix (int inst, const SlotMix& mix);
    SlotMix getSlotMix (int inst) const;

    // The events the last processed block triggered, in trigger order (audio thread, or a
    // test driving processBlock).
    const std::vector<TriggerEvent>& getLastBlockEvents() const noexcept { return blockEvents; }

    // Frees replaced snapshots and sample banks that nothing plays any more (message thread;
    // the timer calls it).
    void releaseRetiredObjects();

    //==============================================================================
    // Exports (message thread).
    // The hits as a MIDI file at the chosen place; false when it could not be written.
    bool exportMidi (const juce::File& target, const QuantizeSettings& settings);
    // A MIDI file in the temporary folder for dragging out; its path, or empty on failure.
    juce::String exportMidiForDrag (const QuantizeSettings& settings);
    // The hits played through a private copy of the kit, as a stereo buffer of the loop's length.
    juce::AudioBuffer<float> renderResynth (double sampleRate);
    // The bounce as a 24-bit WAV at the host rate (44100 before one is known).
    bool exportAudio (const juce::File& target);
    juce::String exportAudioForDrag();

    //==============================================================================
    // Slot parameters, by instrument and suffix (ParamIds::mode ...).
    float getSlotParameterRaw (int inst, const char* suffix) const;
    // Snaps to the parameter's range and sets it with the host notified; unknown IDs are ignored.
    void setSlotParameter (int inst, const char* suffix, float value);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    bool autoQuantize = false;
    bool hitsEditedByHand = false;  // set by the hit edits, cleared by a new analysis or groove
    int selectedKitGenre = 0;       // kit and groove browser memory, not saved
    juce::String selectedKitName;
    int selectedGrooveGenre = 0;
    juce::String selectedGrooveName;
    Engine engine;
    NoteMap noteMap;
    AnalysisOptions analysisOptions;
    AnalysisInput analysisInput;
    AnalysisResult result;
    std::vector<TrainingExample> userExamples;
    std::shared_ptr<KnnClassifier> classifier; // written by the worker only, before its pipeline runs
    juce::File sourceFile;
    // Said after the summary of every analysis of the loaded audio: that only the first part of
    // a long file was taken. Set by each load, cleared by a groove.
    juce::String loadNote;
    QuantizeSettings quantize;
    const std::vector<Kit> factoryKits;
    const std::vector<Groove> factoryGrooves;
    double viewZoom = 1.0;
    double viewOffset = 0.0;
    bool lanes[numInstruments];
    std::thread analysisThread;
    std::atomic<bool> analysing { false };
    std::atomic<bool> cancelRequested { false };
    std::atomic<float> progress { 0.0f };
    juce::String statusText;        // guarded by statusLock
    mutable platform::CriticalSection statusLock;
    std::atomic<bool> resultReady { false };
    AnalysisResult pendingResult;   // guarded by pendingLock
    std::mutex pendingLock;
    std::atomic<float> outputPeak { 0.0f };
    RetireList<PreviewSet> retiredPreviewSets;
    RetireList<PreviewAudioSet> retiredPreviewAudio;
    SnapshotHolder<PreviewSet> previewSet;        // empty until the first rebuild
    SnapshotHolder<PreviewAudioSet> previewAudio;
    int eventCounter = 0;
    int nextHitId = 1;
    std::atomic<bool> playing { false };
    std::atomic<int> previewOriginal { 1 }; // 1: the preview plays the loaded audio
    std::atomic<float> playPosition { 0.0f };
    double loopBeatPos = 0.0;
    double audioSamplePos = 0.0;
    double lastHostPpq = 0.0;
    bool wasSynced = false;
    std::atomic<bool> restartRequested { false };
    // The editor's zoom in percent (0: none yet), saved as "uiScale" with the parameters. An
    // atomic rather than a property of the parameter tree: the editor writes it on the message
    // thread while a host may save the state on another.
    std::atomic<int> uiScalePercent { 0 };
    juce::ListenerList<Listener> listeners;

private:
    // The processor's tick: fast while an analysis runs or its result waits, slow otherwise.
    static constexpr int busyTickMs = 33;
    static constexpr int restingTickMs = 500;
    void timerCallback() override;
    // A hit the user made or named is shown in the piano roll: its lane goes on when the lanes
    // are trimmed to those in use (with no lane on, every lane shows already).
    void showLaneOf (const Hit& hit);

    // What one analysis run reads: its own copy, immutable while it runs.
    struct AnalysisJob
    {
        AnalysisInput input;
        AnalysisOptions options;
        std::vector<TrainingExample> examples;
    };
    void runAnalysisWorker (std::shared_ptr<const AnalysisJob> job);
    // Cancels and joins the running worker, then clears the cancel request.
    void stopAnalysis();
    // Takes a finished run's result into the document (the timer).
    void adoptPendingResult();

    // Audio-thread steps of processBlock.
    void copyParametersIntoSlots() noexcept;
    void collectMidiEvents (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void playAudioPreview (juce::AudioBuffer<float>& buffer, const PreviewAudioSet& set, double sampleRate) noexcept;
    void emitPreviewEvents (const PreviewSet& set, int numSamples, double tempo, double sampleRate) noexcept;
    void addEvent (int offset, int slot, float velocity) noexcept;

    const ParameterPointers params; // cached once; read by the audio thread

    // Background sample decoding (message thread): the newest request per bank wins.
    bool installBank (int target, std::vector<VelocityLayer> layers);
    BankHolder& bankOf (int target) noexcept;
    // Decodes the banks a restored "Samples" element names, in the background.
    void restoreSampleBanks (const juce::XmlElement& samples);
    void finishBankRestore (int target, std::uint32_t request, LoadedSampleBank loaded);
    std::array<std::uint32_t, numBankTargets> bankRequests {};
    // The files behind each bank, as the state saves them: the installed files, or what a
    // restore asked for (files that are missing included, so a save does not lose them).
    std::vector<StoredSampleBank> sampleSources = std::vector<StoredSampleBank> ((size_t) numBankTargets);
    std::array<std::vector<SampleProblem>, numBankTargets> sampleProblems;
    int restoringBanks = 0;
    std::shared_ptr<int> lifetimeToken = std::make_shared<int> (0); // callbacks check it is alive
    std::unique_ptr<juce::ThreadPool> sampleDecoder;                 // created on first use

    // Reserved once; the audio thread never grows it (events past the capacity are dropped).
    static constexpr size_t maxEventsPerBlock = 4096;
    std::vector<TriggerEvent> blockEvents;
    // The first preview chunk after a restart, relocation or loop wrap looks slightly back, so
    // that a hit lying a hair before the resumed position still sounds; every other chunk
    // starts exactly where the previous one ended, so no hit sounds twice.
    bool previewLookBack = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvaKAudioProcessor)
};
