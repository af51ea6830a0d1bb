#pragma once

// The sound source of one instrument: mode, patch, samples, mix and three extra layers. The
// message thread writes every field with atomic stores while the audio thread reads them, so
// a hit that starts during a change may combine old and new values, each value whole.

#include "engine/BankHolder.h"
#include "engine/SynthPatch.h"

#include <array>
#include <atomic>

namespace SlotMode
{
enum : int
{
    Sample, // the sample bank
    Synth,  // the patch (the default)
    Hybrid, // both, weighted by the hybrid weights
};
} // namespace SlotMode

// A synth patch whose values are written and read one by one as relaxed atomics.
class AtomicSynthPatch
{
public:
    AtomicSynthPatch() noexcept { store (SynthPatch()); }
    AtomicSynthPatch (const AtomicSynthPatch&) = delete;
    AtomicSynthPatch& operator= (const AtomicSynthPatch&) = delete;

    SynthPatch load() const noexcept
    {
        SynthPatch p;
        for (int i = 0; i < numSynthParams; ++i)
            p[i] = values[(size_t) i].load (std::memory_order_relaxed);
        return p;
    }

    void store (const SynthPatch& p) noexcept
    {
        for (int i = 0; i < numSynthParams; ++i)
            values[(size_t) i].store (p[i], std::memory_order_relaxed);
    }

    float get (int index) const noexcept { return values[(size_t) index].load (std::memory_order_relaxed); }
    void set (int index, float v) noexcept { values[(size_t) index].store (v, std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, numSynthParams> values;
};

// The mix fields of a slot, as the host parameters carry them.
struct SlotMix
{
    int mode = SlotMode::Synth;
    float gainDb = 0.0f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    float hybSynth = 0.6f;
    float hybSample = 0.75f;
    float velSense = 1.0f;
};

struct ExtraLayer
{
    std::atomic<bool> enabled { false };
    std::atomic<int> kind { 0 };       // 0 plays its patch, anything else its bank
    std::atomic<float> gain { 0.8f };  // linear weight
    std::atomic<float> pan { 0.0f };   // added to the slot's pan
    std::atomic<float> tune { 0.0f };  // semitones
    AtomicSynthPatch patch;
    BankHolder bank;
    RoundRobinCounters roundRobin; // sized by Engine::prepare
};

struct Slot;
SlotMix loadSlotMix (const Slot& slot) noexcept;
// Atomic stores, one field at a time.
void storeSlotMix (Slot& slot, const SlotMix& mix) noexcept;

struct Slot
{
    std::atomic<int> mode { SlotMode::Synth };
    AtomicSynthPatch patch;
    BankHolder bank;
    RoundRobinCounters roundRobin; // sized by Engine::prepare
    std::atomic<float> hybSynth { 0.6f };   // synth weight in Hybrid
    std::atomic<float> hybSample { 0.75f }; // sample weight in Hybrid
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> pan { 0.0f }; // -1 left .. 1 right
    std::atomic<bool> mute { false };
    std::atomic<bool> solo { false };
    std::atomic<float> velSense { 1.0f }; // 0 plays every hit at full velocity
    // Sample mode plays the patch instead: the samples the slot was saved with could not be
    // loaded, and a silent instrument would hide that. Cleared when a bank is installed.
    std::atomic<bool> synthStandsIn { false };
    ExtraLayer extras[3];
};

inline SlotMix loadSlotMix (const Slot& s) noexcept
{
    SlotMix mix;
    mix.mode = s.mode.load();
    mix.gainDb = s.gainDb.load();
    mix.pan = s.pan.load();
    mix.mute = s.mute.load();
    mix.solo = s.solo.load();
    mix.hybSynth = s.hybSynth.load();
    mix.hybSample = s.hybSample.load();
    mix.velSense = s.velSense.load();
    return mix;
}

inline void storeSlotMix (Slot& s, const SlotMix& mix) noexcept
{
    s.mode.store (mix.mode);
    s.gainDb.store (mix.gainDb);
    s.pan.store (mix.pan);
    s.mute.store (mix.mute);
    s.solo.store (mix.solo);
    s.hybSynth.store (mix.hybSynth);
    s.hybSample.store (mix.hybSample);
    s.velSense.store (mix.velSense);
}
