#include "platform/Platform.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{
std::mutex& overrideLock()
{
    static std::mutex m;
    return m;
}

juce::File& overrideRoot()
{
    static juce::File f;
    return f;
}
} // namespace

juce::File getUserDataRoot()
{
    {
        std::lock_guard<std::mutex> lock (overrideLock());
        if (overrideRoot() != juce::File())
            return overrideRoot();
    }
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void setUserDataRootForTesting (const juce::File& folder)
{
    std::lock_guard<std::mutex> lock (overrideLock());
    overrideRoot() = folder;
}

juce::File getTempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

std::int64_t getHighResolutionTicks() noexcept
{
    return static_cast<std::int64_t> (std::chrono::steady_clock::now().time_since_epoch().count());
}

std::int64_t getHighResolutionTicksPerSecond() noexcept
{
    using period = std::chrono::steady_clock::period;
    return static_cast<std::int64_t> (period::den / period::num);
}

void sleepBriefly() noexcept
{
    std::this_thread::yield();
}
} // namespace platform
