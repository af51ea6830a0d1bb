#pragma once

// The few operating-system services the system calls directly, behind one small layer so
// that the rest of the code stays portable. Everything else (windows, files, threads) goes
// through JUCE.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace platform
{
// The per-user, roaming application-data folder ("…/Quillfern Audio/DUVA-K" lives below it).
// Tests may redirect it with setUserDataRootForTesting.
juce::File getUserDataRoot();
void setUserDataRootForTesting (const juce::File& folder);

// The folder for temporary files (drag-out exports). Tests may redirect it with
// setTempFolderForTesting (an empty File restores the system's).
juce::File getTempFolder();
void setTempFolderForTesting (const juce::File& folder);

// Whether the path is a real folder (not a link to one) that the current user owns. A folder
// in a temporary folder that other users share may have been put there by one of them.
bool isOwnRealFolder (const juce::File& folder);

// A monotonic clock in ticks, and the number of ticks per second.
std::int64_t getHighResolutionTicks() noexcept;
std::int64_t getHighResolutionTicksPerSecond() noexcept;

// Gives the processor away for a moment; used while waiting on a spin lock held elsewhere.
void sleepBriefly() noexcept;

// A recursive lock for message-thread data shared with the worker (never the audio thread).
using CriticalSection = juce::CriticalSection;
using ScopedLock = juce::ScopedLock;
} // namespace platform
