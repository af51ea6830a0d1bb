#pragma once

// The sample bank of a slot or layer, shared between the thread that replaces it and the audio
// thread that plays it. Voices hold a counted reference to the bank they play, so a bank
// replaced during playback stays valid; replaced banks wait in a retire list until nothing
// else holds them, and the message thread frees them there. The audio thread therefore never
// drops the last reference to a bank and never frees memory.

#include "engine/SampleBank.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

class BankRetireList
{
public:
    // Keeps a replaced bank until nobody else holds it (never called on the audio thread).
    void retire (std::shared_ptr<const SampleBank> bank);

    // Frees the banks that only this list still holds; returns how many are still waiting.
    // Message thread (the processor's timer).
    int releaseUnused();

    int size() const;

private:
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<const SampleBank>> banks;
};

class BankHolder
{
public:
    BankHolder() = default;
    BankHolder (const BankHolder&) = delete;
    BankHolder& operator= (const BankHolder&) = delete;

    // A copy of the current bank (empty = no samples), taken under the spin lock. Audio thread.
    std::shared_ptr<const SampleBank> load() const noexcept;

    // Swaps the new bank in under the spin lock; the old one is released after unlocking, into
    // the retire list when one is attached. Never called on the audio thread.
    void store (std::shared_ptr<const SampleBank> bank);

    void attachRetireList (BankRetireList* list) noexcept { retireList = list; }

private:
    mutable juce::SpinLock lock;
    std::shared_ptr<const SampleBank> bank;
    BankRetireList* retireList = nullptr;
};
