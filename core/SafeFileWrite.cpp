#include "core/SafeFileWrite.h"

#include <atomic>
#include <cstdint>
#include <random>

namespace
{
// One random value per process, so two processes that start counting in the same
// millisecond still make different tokens.
std::uint32_t processSalt()
{
    static const std::uint32_t salt = [] {
        std::random_device device;
        return (std::uint32_t) device();
    }();
    return salt;
}

juce::String nextToken()
{
    static std::atomic<std::uint32_t> counter { 0 };
    const std::uint32_t n = counter.fetch_add (1, std::memory_order_relaxed);
    const std::uint32_t mixed = (n * 0x9E3779B1u) ^ processSalt();
    return juce::String (juce::Time::currentTimeMillis()) + "-" + juce::String::toHexString ((juce::int64) mixed)
           + juce::String::toHexString ((juce::int64) n);
}
} // namespace

bool writeFileSafely (const juce::File& target, size_t bufferSize,
                      const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File())
        return false;

    target.getParentDirectory().createDirectory();
    juce::TemporaryFile temp (target);

    bool ok = false;
    {
        juce::FileOutputStream out (temp.getFile(), bufferSize);
        if (out.failedToOpen())
            return false;

        ok = writeContent (out);
        // A write that failed in the buffer only shows when the buffer reaches the disk.
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }

    return ok && temp.overwriteTargetFileWithTemporary();
}

juce::File createUniqueExportFile (const juce::File& folder, const juce::String& baseName,
                                   const juce::String& extension)
{
    if (! folder.isDirectory())
        return {};

    const juce::String base = juce::File::createLegalFileName (baseName);
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const juce::File candidate = folder.getChildFile (base + "_" + nextToken() + extension);
        // The counter makes the name new within this process and the salt across processes;
        // the check covers files left by an earlier run. Creating the file claims the name.
        if (! candidate.exists() && candidate.create().wasOk())
            return candidate;
    }
    return {};
}
