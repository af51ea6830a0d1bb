// The panels poll and edit the processor on the message thread while the host plays it on an
// audio thread: every value the two share must be an atomic, a snapshot or guarded.

#include "editor/InspectorPanel.h"
#include "editor/NoteMapPanel.h"
#include "editor/SlotRack.h"
#include "editor/SynthEditor.h"
#include "PanelTestSupport.h"
#include "tests/unit/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace panels;

TEST (Panels, EditWhileTheAudioThreadPlays)
{
    const auto dir = juce::File::createTempFile ("duvak-panels-threads");
    dir.createDirectory();
    // 4000 samples of a sine at 0.04 rad per sample, decaying with a 900-sample time constant. Its
    // peak stays below 0.5.
    std::vector<float> tone (4000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin ((float) i * 0.04f) * std::exp (-(float) i / 900.0f);
    const auto wav = writeMonoWav (dir.getChildFile ("one.wav"), tone);

    DuvaKAudioProcessor processor;
    // 256-sample blocks at 48 kHz, matching the buffer the audio thread passes in.
    processor.prepareToPlay (48000.0, 256);
    applyGrooveOf (processor, { Inst::Kick, Inst::Snare, Inst::HatC, Inst::Clap, Inst::TomM });
    processor.setPlaying (true);

    SlotRack rack (processor);
    rack.setBounds (0, 0, 744, 170);
    InspectorPanel inspector (processor);
    inspector.setBounds (0, 0, 490, 170);
    NoteMapPanel noteMap (processor);
    noteMap.setBounds (0, 0, 490, 170);
    // The editor changes the snare slot's patch directly, the same slot the audio thread keeps
    // triggering.
    SynthEditor synth (processor.engine.slots[Inst::Snare].patch);
    synth.setBounds (0, 0, 1240, 476);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Written only by the audio thread and read only after join().
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            midi.clear();
            // Each block sends a note-on at sample 7 on channel 10. Its note is read from the
            // atomic map that the note slider rewrites on the other thread.
            midi.addEvent (juce::MidiMessage::noteOn (10, processor.noteMap[Inst::Snare].load(), (juce::uint8) 100), 7);
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite = false;
            // Counts blocks so the test can show the audio thread actually ran.
            ++blocks;
        }
    });

    // inst = round % 5 cycles through rows 0 to 4. Gains step through 0, -3, -6 and -9. Mode ids
    // run 1 to 3. Files are dropped in rounds 0, 4 and 8, which starts background decodes.
    for (int round = 0; round < 12; ++round)
    {
        const int inst = round % 5;
        auto& row = *rack.rows[(size_t) inst];
        row.gainSlider.setValue (-3.0 * (round % 4), juce::sendNotificationSync);
        row.panSlider.setValue (round % 2 == 0 ? -0.5 : 0.5, juce::sendNotificationSync);
        row.modeBox.setSelectedId (1 + round % 3, juce::sendNotificationSync);
        row.rollButton.setToggleState (round % 2 == 0, juce::sendNotificationSync);
        if (round % 4 == 0)
            row.filesDropped ({ wav.getFullPathName() }, 0, 0);

        // Every knob goes to round % 10 tenths of its range, for example 30 % in round 3.
        for (auto& knob : synth.knobs)
            knob->slider.setValue (knob->slider.getMinimum() + (knob->slider.getMaximum() - knob->slider.getMinimum()) * 0.1 * (round % 10),
                                   juce::sendNotificationSync);
        // Notes 40 to 51, one per round.
        noteMap.rows[(size_t) inst]->noteSlider.setValue (40 + round, juce::sendNotificationSync);

        if (! processor.result.hits.empty())
        {
            inspector.setSelectedHit (processor.result.hits[(size_t) round % processor.result.hits.size()].id);
            inspector.velocitySlider.setValue (20 + round * 5, juce::sendNotificationSync);
            // (round * 7) % numInstruments + 1 keeps the chosen id between 1 and numInstruments.
            inspector.instrumentCombo.setSelectedId (1 + (round * 7) % numInstruments, juce::sendNotificationSync);
        }
        pumpFor (40); // the panels' timers and the background decodes
    }
    // Waits, up to the default 10 s, until no rack row is still decoding.
    pumpUntil ([&] { return std::none_of (rack.rows.begin(), rack.rows.end(), [] (const auto& r) { return r->isDecoding(); }); });

    // The audio thread is stopped and joined before its results are read and before the processor
    // and panels are destroyed.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());
    processor.setPlaying (false);
    dir.deleteRecursively();
}
