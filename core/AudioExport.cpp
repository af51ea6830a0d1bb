#include "core/AudioExport.h"

#include "core/DragFileFolder.h"
#include "core/MidiExport.h"
#include "core/SafeFileWrite.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Hands the writes on to a stream the caller keeps, so that the caller can flush it and read
// its status after the WAV writer (which deletes the stream it owns) has finished the header.
class BorrowedOutputStream : public juce::OutputStream
{
public:
    explicit BorrowedOutputStream (juce::OutputStream& target) : out (target) {}

    void flush() override { out.flush(); }
    bool setPosition (juce::int64 pos) override { return out.setPosition (pos); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return out.write (data, numBytes); }

private:
    juce::OutputStream& out;
};

void copyBank (const BankHolder& source, BankHolder& destination)
{
    destination.store (source.load());
}
} // namespace

double bounceSampleRate (double hostSampleRate) noexcept
{
    return (std::isfinite (hostSampleRate) && hostSampleRate > 0.0) ? hostSampleRate : 44100.0;
}

int bounceLengthFrames (double durationSec, double sampleRate) noexcept
{
    const double rate = bounceSampleRate (sampleRate);
    const double length = durationSec > 0.0 ? durationSec : 4.0; // NaN is not positive
    // In double and then 64-bit: rate x length can pass the range of int long before the cap.
    const double frames = std::ceil (rate * length);
    const std::int64_t n = frames >= (double) maxBounceFrames ? maxBounceFrames : (std::int64_t) frames;
    return (int) std::max<std::int64_t> (1, n);
}

void copySlotSettings (const Slot& source, Slot& destination)
{
    constexpr auto relaxed = std::memory_order_relaxed;

    destination.mode.store (source.mode.load (relaxed), relaxed);
    destination.patch.store (source.patch.load());
    copyBank (source.bank, destination.bank);
    destination.hybSynth.store (source.hybSynth.load (relaxed), relaxed);
    destination.hybSample.store (source.hybSample.load (relaxed), relaxed);
    destination.gainDb.store (source.gainDb.load (relaxed), relaxed);
    destination.pan.store (source.pan.load (relaxed), relaxed);
    destination.mute.store (source.mute.load (relaxed), relaxed);
    destination.solo.store (source.solo.load (relaxed), relaxed);
    destination.velSense.store (source.velSense.load (relaxed), relaxed);
    destination.synthStandsIn.store (source.synthStandsIn.load (relaxed), relaxed);

    for (size_t k = 0; k < std::size (source.extras); ++k)
    {
        const ExtraLayer& from = source.extras[k];
        ExtraLayer& to = destination.extras[k];
        to.enabled.store (from.enabled.load (relaxed), relaxed);
        to.kind.store (from.kind.load (relaxed), relaxed);
        to.gain.store (from.gain.load (relaxed), relaxed);
        to.pan.store (from.pan.load (relaxed), relaxed);
        to.tune.store (from.tune.load (relaxed), relaxed);
        to.patch.store (from.patch.load());
        copyBank (from.bank, to.bank);
    }
}

juce::AudioBuffer<float> renderResynthBounce (const Engine& source, const std::vector<Hit>& hits,
                                              double durationSec, double sampleRate)
{
    // Denormals in decaying tails would slow the offline render as much as a live one.
    juce::ScopedNoDenormals noDenormals;

    const double rate = bounceSampleRate (sampleRate);
    // The engine holds 96 voices with their synth state: too large for the stack.
    auto bounceEngine = std::make_unique<Engine>();
    bounceEngine->prepare (rate);
    for (int i = 0; i < Engine::numSlots; ++i)
        copySlotSettings (source.slots[i], bounceEngine->slots[i]);

    const int numFrames = bounceLengthFrames (durationSec, rate);
    juce::AudioBuffer<float> buffer (2, numFrames);
    buffer.clear();

    std::vector<TriggerEvent> events;
    events.reserve (hits.size());
    int variation = 0;
    for (const auto& hit : hits)
    {
        const int inst = hit.effectiveInst();
        if (inst < 0 || inst >= Inst::Other || ! std::isfinite (hit.time))
            continue;

        // Clamped as a double first: a far-off time must not overflow the integer offset.
        const double position = std::clamp (rate * hit.time, 0.0, (double) (numFrames - 1));
        const int offset = (int) std::llround (position);
        events.push_back ({ offset, inst, hit.velocity, ++variation });
    }

    bounceEngine->renderWithEvents (buffer, numFrames, events);
    fitBouncePeak (buffer);
    return buffer;
}

void fitBouncePeak (juce::AudioBuffer<float>& audio)
{
    const float peak = audio.getMagnitude (0, audio.getNumSamples());
    // A non-finite peak would turn the whole bounce into NaN; the engine never makes one.
    if (! std::isfinite (peak) || peak <= 1.0f)
        return;
    audio.applyGain (juce::Decibels::decibelsToGain (bounceCeilingDb) / peak);
}

bool writeWavFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target)
{
    const int channels = audio.getNumChannels();
    // The header stores the rate as a 32-bit integer.
    if (channels <= 0 || ! (sampleRate > 0.0) || sampleRate > (double) std::numeric_limits<juce::uint32>::max())
        return false;

    return writeFileSafely (target, 32768, [&] (juce::OutputStream& out)
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<BorrowedOutputStream> (out);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 0));
        if (writer == nullptr)
            return false; // the stream was not taken over
        stream.release();

        // Deleting the writer completes the header; the caller then checks the stream.
        return writer->writeFromFloatArrays (audio.getArrayOfReadPointers(), channels, audio.getNumSamples());
    });
}

juce::String resynthExportBaseName (const juce::File& sourceFile)
{
    return exportBaseName (sourceFile) + " (resynth)";
}

juce::String exportWavToTempFile (const juce::AudioBuffer<float>& audio, double sampleRate,
                                  const juce::String& baseName)
{
    const juce::File file = createUniqueExportFile (getDragFileFolder(), baseName, ".wav");
    if (file == juce::File())
        return {};

    if (writeWavFile (audio, sampleRate, file))
        return file.getFullPathName();

    file.deleteFile();
    return {};
}
