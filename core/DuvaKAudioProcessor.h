#pragma once

// The object the host creates: a VST3 instrument with MIDI input and one output bus. It owns
// the host parameters and the document, and adapts the host's calls to the sound engine and
// the analysis.

#include "core/DocumentRecords.h"
#include "core/FactoryGrooves.h"
#include "core/InstrumentTable.h"
#include "core/Parameters.h"
#include "platform/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>
#include <vector>

class DuvaKAudioProcessor : public juce::AudioProcessor,
                            private juce::Timer
{
public:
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
    // Slot parameters, by instrument and suffix (ParamIds::mode ...).
    float getSlotParameterRaw (int inst, const char* suffix) const;
    // Snaps to the parameter's range and sets it with the host notified; unknown IDs are ignored.
    void setSlotParameter (int inst, const char* suffix, float value);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    bool autoQuantize = false;
    int selectedKitGenre = 0;       // kit and groove browser memory, not saved
    juce::String selectedKitName;
    int selectedGrooveGenre = 0;
    juce::String selectedGrooveName;
    NoteMap noteMap;
    AnalysisResult result;
    std::vector<TrainingExample> userExamples;
    juce::File sourceFile;
    QuantizeSettings quantize;
    const std::vector<Groove> factoryGrooves;
    double viewZoom = 1.0;
    double viewOffset = 0.0;
    bool lanes[numInstruments];
    std::thread analysisThread;
    std::atomic<bool> analysing { false };
    std::atomic<bool> cancelRequested { false };
    std::atomic<float> progress { 0.0f };
    juce::String statusText;        // guarded by statusLock
    platform::CriticalSection statusLock;
    std::atomic<bool> resultReady { false };
    AnalysisResult pendingResult;
    std::atomic<float> outputPeak { 0.0f };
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

private:
    void timerCallback() override;

    const ParameterPointers params; // cached once; read by the audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvaKAudioProcessor)
};
