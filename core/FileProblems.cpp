/*
 * Turns failures with audio files, writes and deletes into short reasons. decodeAudioFileFor loads
 * through Engine::loadSampleFile and then checks, in order, that data came back, that it has
 * frames, that it is long enough for the use and that it is not silent. The first failure sets the
 * problem and leaves data null. describeWriteFailure inspects the target's place step by step. It
 * can create a missing folder, which remains, and it briefly opens a temporary file there.
 */
#include "core/FileProblems.h"

#include "analysis/AnalysisPipeline.h"
#include "engine/Engine.h"
#include "engine/SampleLoader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float silenceLevel = 1.0e-5f; // -100 dBFS: nothing the analysis can find a hit in

// Rounds to whole milliseconds: 0.0234 s gives "23 ms".
juce::String milliseconds (double seconds)
{
    return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";
}

// Why the loader gave nothing: what is wrong with the file as a file comes first.
juce::String whyNotDecoded (const juce::File& file, const juce::String& loaderReason)
{
    // Order matters: a missing file would also report zero size, so the existence and folder
    // checks come before the empty-file test.
    if (! file.exists())
        return "the file no longer exists";
    if (file.isDirectory())
        return "it is a folder, not an audio file";
    if (file.getSize() == 0)
        return "the file is empty";
    // Only a file that exists, has bytes and opens falls through to the loader's own reason, or to
    // the generic one when the loader gave none.
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return "it could not be opened (" + in.getStatus().getErrorMessage() + ")";
    return loaderReason.isNotEmpty() ? loaderReason : juce::String ("its audio could not be read");
}

// Returns the largest absolute sample over all channels; a buffer with no channels gives 0, which
// then counts as silent.
float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

// Climbs toward the root until something exists; the root is its own parent, which ends the loop.
// For a missing /a/b/c with /a present it returns /a.
juce::File nearestExisting (juce::File f)
{
    while (! f.exists() && f.getParentDirectory() != f)
        f = f.getParentDirectory();
    return f;
}
} // namespace

DecodedAudioFile decodeAudioFileFor (const juce::File& file, AudioFileUse use)
{
    DecodedAudioFile decoded;
    juce::String loaderReason;
    auto data = Engine::loadSampleFile (file, &loaderReason);
    if (data == nullptr || data->buffer.getNumSamples() == 0)
    {
        decoded.problem = data == nullptr ? whyNotDecoded (file, loaderReason) : juce::String ("it holds no audio");
        return decoded;
    }

    const int frames = data->buffer.getNumSamples();
    // The threshold is in frames at analysisSampleRate, as the message's conversion shows, so the
    // file's length goes through preparedLength before the comparison.
    const int needed = use == AudioFileUse::reference ? minReferenceFrames : minAnalysisFrames;
    if (preparedLength (frames, data->sampleRate) < needed)
    {
        decoded.problem = juce::String (use == AudioFileUse::reference ? "it is too short to use ("
                                                                       : "it is too short to analyse (")
                          + milliseconds ((double) frames / data->sampleRate) + " of audio; at least "
                          + milliseconds ((double) needed / analysisSampleRate) + " are needed)";
        return decoded;
    }
    // The negated >= means a NaN peak would also count as silent.
    if (! (peakOf (data->buffer) >= silenceLevel))
    {
        decoded.problem = "it is silent";
        return decoded;
    }
    decoded.data = std::move (data);
    return decoded;
}

juce::String describeCutFiles (const juce::StringArray& fileNames)
{
    if (fileNames.isEmpty())
        return {};
    // The limit is rounded to whole seconds for the message text.
    const juce::String limit = juce::String (juce::roundToInt (maxSampleFileSeconds)) + " s";
    return "only the first " + limit + " of " + fileNames.joinIntoString (", ") + " were taken";
}

juce::String describeWriteFailure (const juce::File& target)
{
    if (target == juce::File())
        return "no file was chosen";
    if (target.isDirectory())
        return "a folder of that name is in the way";

    const juce::File folder = target.getParentDirectory();
    const juce::File existing = nearestExisting (folder);
    // A file standing where a parent folder should be makes every later step fail, so it is
    // reported first.
    if (existing.existsAsFile())
        return "\"" + existing.getFullPathName() + "\" is a file, not a folder";
    if (! folder.isDirectory())
    {
        // Makes the folder as the write would have; the folder remains even when a later check
        // fails.
        const auto made = folder.createDirectory();
        if (made.failed())
            return "the folder \"" + folder.getFullPathName() + "\" could not be made (" + made.getErrorMessage() + ")";
    }

    // Try the place itself, as the write did: the system names what stands in the way.
    {
        // The probe's temporary file lies in the target's folder and is removed when this block
        // closes, before the later checks run.
        juce::TemporaryFile probe (target);
        juce::FileOutputStream out (probe.getFile());
        if (out.failedToOpen())
            return "the folder \"" + folder.getFullPathName() + "\" cannot be written in ("
                   + out.getStatus().getErrorMessage() + ")";
    }
    // Reached only when the folder accepted the probe, so any refusal lies with the file itself.
    if (target.existsAsFile() && ! target.hasWriteAccess())
        return "the file is read-only";
    // Less than 1 MiB free on the volume is treated as a full disk.
    if (folder.getBytesFreeOnVolume() < 1024 * 1024)
        return "the disk is full";
    return "the system refused the write";
}

juce::String describeDeleteFailure (const juce::File& target)
{
    // An empty File is worded here as a bad name, while describeWriteFailure words the same case
    // as no file chosen.
    if (target == juce::File())
        return "the name is not one a file can have";
    if (target.isDirectory())
        return "a folder of that name is in the way";
    // Deleting a file changes its folder, so the folder's write access is what gets tested.
    if (! target.getParentDirectory().hasWriteAccess())
        return "the folder \"" + target.getParentDirectory().getFullPathName() + "\" cannot be changed";
    return "the system refused to delete it";
}
