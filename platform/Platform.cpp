#include "platform/Platform.h"

#include <chrono>
#include <mutex>
#include <thread>

#if JUCE_WINDOWS
 #define WIN32_LEAN_AND_MEAN
 #define NOMINMAX
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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

juce::File& overrideTemp()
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
    // On Windows the shell's roaming application-data folder (%APPDATA%), so that kits and
    // grooves follow a user between machines on a domain.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void setUserDataRootForTesting (const juce::File& folder)
{
    std::lock_guard<std::mutex> lock (overrideLock());
    overrideRoot() = folder;
}

juce::File getTempFolder()
{
    {
        std::lock_guard<std::mutex> lock (overrideLock());
        if (overrideTemp() != juce::File())
            return overrideTemp();
    }
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

bool isOwnRealFolder (const juce::File& folder)
{
    if (folder == juce::File() || folder.isSymbolicLink() || ! folder.isDirectory())
        return false;
#if JUCE_WINDOWS
    return true; // the temporary folder is the user's own
#else
    struct stat info {};
    return lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
           && info.st_uid == geteuid();
#endif
}

void setTempFolderForTesting (const juce::File& folder)
{
    std::lock_guard<std::mutex> lock (overrideLock());
    overrideTemp() = folder;
}

#if JUCE_WINDOWS
// The performance counter at its own resolution (mingw's steady_clock reaches it only through
// winpthread's clock_gettime emulation). The frequency is fixed at boot and cheap to read.
std::int64_t getHighResolutionTicks() noexcept
{
    LARGE_INTEGER now;
    QueryPerformanceCounter (&now);
    return static_cast<std::int64_t> (now.QuadPart);
}

std::int64_t getHighResolutionTicksPerSecond() noexcept
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency (&f);
    return static_cast<std::int64_t> (f.QuadPart);
}
#else
std::int64_t getHighResolutionTicks() noexcept
{
    return static_cast<std::int64_t> (std::chrono::steady_clock::now().time_since_epoch().count());
}

std::int64_t getHighResolutionTicksPerSecond() noexcept
{
    using period = std::chrono::steady_clock::period;
    return static_cast<std::int64_t> (period::den / period::num);
}
#endif

void sleepBriefly() noexcept
{
    std::this_thread::yield();
}
} // namespace platform
