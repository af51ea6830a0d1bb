/*
 * Turns an analysed hit list into a one-track Standard MIDI File and writes it to disk.
 * buildMidiFile first clamps the tempo and the resolution. For each hit it resolves the
 * instrument, maps it to a note, snaps it to the grid, adds a repeatable humanise offset and emits
 * a note-on/note-off pair at tick positions. It then ends the track no earlier than the loop
 * length. exportMidiToTempFile picks a unique file name in the drag folder, builds the file and
 * writes it through writeMidiFile, removing the file again when the write fails.
 */
#include "core/MidiExport.h"

#include "core/DragFileFolder.h"
#include "core/SafeFileWrite.h"
#include "dsp/XorshiftRng.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int maxTempoMicros = 0xFFFFFF;      // three bytes in the tempo event
constexpr double maxTick = 0x0FFFFFFF;        // the largest four-byte delta time
constexpr int maxTicksPerQuarter = 0x7FFF;    // the header's top bit would mean SMPTE time
constexpr int defaultTicksPerQuarter = 960;

// Microseconds per quarter note, rounded and held in 1..maxTempoMicros; for example 120 BPM gives
// 60000000 / 120 = 500000.
int tempoMicros (double tempo) noexcept
{
    return (int) std::clamp (std::lround (60000000.0 / tempo), 1L, (long) maxTempoMicros);
}

// A zero or negative resolution falls back to 960, and one above 0x7FFF is cut down to it, so
// 40000 becomes 32767.
int validTicksPerQuarter (int ticks) noexcept
{
    return ticks > 0 ? std::min (ticks, maxTicksPerQuarter) : defaultTicksPerQuarter;
}

// The same hit at the same time and id gets the same offset on every export.
double humaniseOffset (const Hit& hit, double humaniseMs) noexcept
{
    // The time is clamped to 0..1e18 microseconds so the cast to an unsigned integer stays defined
    // for negative or huge times. The id term makes two hits at the same instant get different
    // offsets.
    const double micros = std::clamp (hit.time * 1.0e6, 0.0, 1.0e18);
    const std::uint64_t seed = (std::uint64_t) micros + (std::uint64_t) ((std::int64_t) hit.id * 7919);

    XorshiftRng rng;
    rng.state = seed * 0x9E3779B97F4A7C15ULL - 0x61C886467F923E84ULL;
    if (rng.state == 0)
        rng.state = 1;
    rng.step();
    rng.step();
    // The Gaussian sample is scaled so one unit equals half of humaniseMs, in seconds: with 10 ms,
    // a sample of 1.0 moves the hit by 5 ms.
    return (double) rng.nextGaussian() * humaniseMs * 0.001 * 0.5;
}

// Maps 0..1 onto 1..127, so even a silent hit stays a note-on, because a note-on with velocity 0
// reads as a note-off. NaN or infinity gives 1; 0.5 gives lround(64.0) = 64.
int midiVelocity (float velocity) noexcept
{
    const float v = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    return std::clamp ((int) std::lroundf (v * 126.0f + 1.0f), 1, 127);
}
} // namespace

// Only NaN falls back to 120; an infinite tempo is clamped like any other value. The upper bound
// is the tempo at which tempoMicros reaches 1 microsecond.
double midiExportTempo (double bpm) noexcept
{
    if (std::isnan (bpm))
        return 120.0;
    const double slowest = 60000000.0 / maxTempoMicros;
    const double fastest = 60000000.0;
    return std::clamp (bpm, slowest, fastest);
}

juce::MidiFile buildMidiFile (const std::vector<Hit>& hits, const NoteMap& notes, double bpm,
                              const QuantizeSettings& q, double loopBeats)
{
    const double tempo = midiExportTempo (bpm);
    const int ticksPerQuarter = validTicksPerQuarter (q.ticksPerQuarter);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (tempoMicros (tempo)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    // For example, 960 ticks per quarter at 120 BPM gives 1920 ticks per second.
    const double ticksPerSecond = (double) ticksPerQuarter * tempo / 60.0;
    // At least one tick, so each note-off lands after its note-on; 100 ms at 1920 ticks per second
    // is 192 ticks.
    const double lengthTicks = std::clamp ((double) q.noteLengthMs * 0.001 * ticksPerSecond, 1.0, maxTick);
    const bool humanise = q.humaniseMs > 0.0 && std::isfinite (q.humaniseMs);

    for (const auto& hit : hits)
    {
        if (! std::isfinite (hit.time))
            continue;

        int inst = hit.inst;
        // An Other hit is exported only with includeOther, and then under its suggested
        // instrument; the range check below still drops a suggestion outside the table.
        if (inst == Inst::Other)
        {
            if (! q.includeOther)
                continue;
            inst = hit.suggestion;
        }
        if (inst < 0 || inst >= numInstruments)
            continue;

        // Unmapped notes, notes outside 0..127 and notes outside the settings' noteLow..noteHigh
        // window are skipped.
        const int note = notes[(size_t) inst].load (std::memory_order_relaxed);
        if (note < 0 || note > 127 || note < q.noteLow || note > q.noteHigh)
            continue;

        // Snapping comes before humanising, so the jitter is not pulled back onto the grid; a
        // result below zero is then held at 0.
        double t = snapToGrid (hit.time, tempo, q);
        if (humanise)
            t += humaniseOffset (hit, q.humaniseMs);
        t = std::max (t, 0.0);

        const double onTick = t * ticksPerSecond;
        if (! (onTick < maxTick)) // past what a delta time can reach, or not a number
            continue;
        // The note-off is cut at maxTick, so a note starting near the limit still gets its
        // note-off.
        const double offTick = std::min (onTick + lengthTicks, maxTick);

        const int velocity = midiVelocity (hit.velocity);
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), onTick);
        track.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), offTick);
    }

    // Pairs each note-on with its note-off before sorting the events by time.
    track.updateMatchedPairs();
    track.sort();

    // Without its own end-of-track event the writer ends the track at the last note-off, short
    // of the loop's length: a sequencer looping the file would then shorten every repeat.
    const double loopTicks = std::isfinite (loopBeats) && loopBeats > 0.0
                                 ? std::min (std::round (loopBeats * ticksPerQuarter), maxTick)
                                 : 0.0;
    // For example, 4 beats at 960 ticks per quarter end the track at 3840 ticks, even when the
    // last note-off falls at 3000.
    track.addEvent (juce::MidiMessage::endOfTrack(), std::max (loopTicks, track.getEndTime()));
    file.addTrack (track);
    return file;
}

bool writeMidiFile (const juce::MidiFile& midi, const juce::File& target)
{
    // The 1 asks JUCE for a type-1 MIDI file.
    return writeFileSafely (target, 16384, [&midi] (juce::OutputStream& out) { return midi.writeTo (out, 1); });
}

juce::String exportMidiToTempFile (const std::vector<Hit>& hits, const NoteMap& notes, double bpm,
                                   const QuantizeSettings& settings, const juce::String& baseName,
                                   double loopBeats)
{
    // An empty File means no unique name was available, so nothing is written.
    const juce::File file = createUniqueExportFile (getDragFileFolder(), baseName, ".mid");
    if (file == juce::File())
        return {};

    if (writeMidiFile (buildMidiFile (hits, notes, bpm, settings, loopBeats), file))
        return file.getFullPathName();

    // A failed write leaves no partial file behind in the drag folder.
    file.deleteFile();
    return {};
}

juce::String exportBaseName (const juce::File& sourceFile)
{
    if (sourceFile != juce::File() && sourceFile.existsAsFile())
        return sourceFile.getFileNameWithoutExtension();
    return "DUVA-K Export";
}
