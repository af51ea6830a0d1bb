/*
 * Moves sample banks between three forms: loaded velocity layers, stored path lists and "Samples"
 * XML. describeLayers reduces loaded layers to paths for saving, and writeSamplesXml writes them
 * out per bank target. readSamplesXml checks an element back into one path bank per target.
 * loadStoredBank decodes those paths into audio and records each file that failed. Every vector of
 * banks here is indexed by bank target.
 */
#include "core/SlotSampleSources.h"

#include "core/StateFormat.h"
#include "engine/Engine.h"

#include <algorithm>

namespace
{
// Existence is checked first, so a vanished path reads "not found". An existing folder or device
// reads "not a file", and anything left is a file the decoder refused.
juce::String reasonFileGaveNoAudio (const juce::File& file)
{
    if (! file.exists())
        return "not found";
    if (! isRegularFile (file))
        return "not a file";
    return "unreadable as audio";
}
} // namespace

StoredSampleBank describeLayers (const std::vector<VelocityLayer>& layers)
{
    StoredSampleBank bank;
    for (const auto& layer : layers)
    {
        StoredSampleLayer stored;
        stored.lo = layer.lo;
        stored.hi = layer.hi;
        // Samples without a path (not read from a file) are dropped. A layer left with no path is
        // dropped whole, so the stored bank can have fewer layers than the loaded one.
        for (const auto& sample : layer.samples)
            if (sample != nullptr && sample->path.isNotEmpty())
                stored.paths.add (sample->path);
        if (! stored.paths.isEmpty())
            bank.push_back (std::move (stored));
    }
    return bank;
}

void writeSamplesXml (juce::XmlElement& samples, const std::vector<StoredSampleBank>& banks)
{
    // Targets past numBankTargets are ignored even when banks is longer. Empty banks write no
    // element, so reading the XML back reports them as not listed.
    for (int target = 0; target < (int) banks.size() && target < numBankTargets; ++target)
    {
        if (banks[(size_t) target].empty())
            continue;
        auto* bankXml = samples.createNewChildElement ("Bank");
        bankXml->setAttribute ("key", getInstInfo (slotOfTarget (target)).key);
        // Example with banksPerSlot 4: target 9 is slot 2, extra 0, written with slot 2's key and
        // extra="0". Target 8 is slot 2's own bank with extra -1, so it gets no "extra" attribute.
        if (extraOfTarget (target) >= 0)
            bankXml->setAttribute ("extra", extraOfTarget (target));
        for (const auto& layer : banks[(size_t) target])
        {
            auto* layerXml = bankXml->createNewChildElement ("Layer");
            layerXml->setAttribute ("lo", (double) layer.lo);
            layerXml->setAttribute ("hi", (double) layer.hi);
            for (const auto& path : layer.paths)
                layerXml->createNewChildElement ("File")->setAttribute ("path", path);
        }
    }
}

std::vector<StoredSampleBank> readSamplesXml (const juce::XmlElement& samples, std::vector<bool>& listed)
{
    std::vector<StoredSampleBank> banks ((size_t) numBankTargets);
    listed.assign ((size_t) numBankTargets, false);
    // One budget of maxStoredSampleFiles paths across all banks. Once it reaches zero, later banks
    // are still marked listed but read no layer.
    int filesLeft = maxStoredSampleFiles;

    for (const auto* bankXml : samples.getChildWithTagNameIterator ("Bank"))
    {
        const int slot = instFromKey (bankXml->getStringAttribute ("key"));
        if (slot < 0 || slot >= numInstruments)
            continue;
        int extra = -1;
        if (bankXml->hasAttribute ("extra"))
        {
            // The fallback -2 lies outside 0..2, so a non-numeric value fails the next test. A
            // fractional one such as 1.5 is rejected rather than truncated.
            const double e = readNumber (*bankXml, "extra", -2.0, -2.0, 3.0);
            if (e != 0.0 && e != 1.0 && e != 2.0)
                continue;
            extra = (int) e;
        }
        // The slot is range-checked and extra is -1..2, so the target lies in 0..numBankTargets-1
        // and indexes both vectors.
        const int target = bankTarget (slot, extra);
        // A bank named twice keeps its first entry; the second is skipped entirely.
        if (listed[(size_t) target])
            continue;
        listed[(size_t) target] = true;

        StoredSampleBank& bank = banks[(size_t) target];
        for (const auto* layerXml : bankXml->getChildWithTagNameIterator ("Layer"))
        {
            if ((int) bank.size() >= maxStoredLayersPerBank || filesLeft <= 0)
                break;
            StoredSampleLayer layer;
            layer.lo = readFloat (*layerXml, "lo", 0.0f, 0.0f, 1.0f);
            layer.hi = readFloat (*layerXml, "hi", 1.0f, 0.0f, 1.0f);
            // Clamping comes first, then ordering: lo="0.9" hi="0.2" becomes the range 0.2..0.9.
            if (layer.lo > layer.hi)
                std::swap (layer.lo, layer.hi);
            for (const auto* fileXml : layerXml->getChildWithTagNameIterator ("File"))
            {
                if (layer.paths.size() >= maxStoredFilesPerLayer || filesLeft <= 0)
                    break;
                const juce::String path = fileXml->getStringAttribute ("path");
                // A relative path would resolve against whatever the host's working folder is.
                if (path.isEmpty() || path.length() > maxStoredPathLength || ! juce::File::isAbsolutePath (path))
                    continue;
                layer.paths.add (path);
                --filesLeft;
            }
            // A layer whose every path was rejected is not kept, so a listed bank may still come
            // back empty.
            if (! layer.paths.isEmpty())
                bank.push_back (std::move (layer));
        }
    }
    return banks;
}

LoadedSampleBank loadStoredBank (const StoredSampleBank& bank)
{
    LoadedSampleBank loaded;
    for (const auto& stored : bank)
    {
        VelocityLayer layer;
        layer.lo = stored.lo;
        layer.hi = stored.hi;
        for (const auto& path : stored.paths)
        {
            const juce::File file (path);
            // Only regular files are handed to the decoder; anything else counts as giving no
            // audio.
            auto data = isRegularFile (file) ? Engine::loadSampleFile (file) : nullptr;
            // A file that decodes to zero samples is reported like one that failed. For an
            // existing regular file its reason reads "unreadable as audio".
            if (data != nullptr && data->buffer.getNumSamples() > 0)
                layer.samples.push_back (std::move (data));
            else
                loaded.problems.push_back ({ path, reasonFileGaveNoAudio (file) });
        }
        // A layer whose files all failed is left out, so later layers move down in the bank.
        if (! layer.samples.empty())
            loaded.layers.push_back (std::move (layer));
    }
    return loaded;
}
