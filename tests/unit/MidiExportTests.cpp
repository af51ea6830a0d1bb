/*
 * Tests the MIDI export from end to end: buildMidiFile turns hits into a juce::MidiFile,
 * writeMidiFile writes it, and JUCE's reader loads it back, so each check sees what a host would
 * load. The fixture resets the note map and makes a fresh temp folder for each test. Its helpers
 * roundTrip and readNotes wrap that write-and-read cycle, and readNotes reduces the single track
 * to note numbers, velocities and tick times. The tests cover the exact byte layout, velocity
 * mapping, filtering and dropping of hits, grid, swing and humanise, note lengths and overlaps,
 * clamping of tempo and resolution, the track end against the loop length, file naming and failed
 * writes. Timestamps stay in ticks because the reader does not convert them; at 120 BPM and 960
 * ticks a quarter, one second is 1920 ticks.
 */
#include "core/DragFileFolder.h"
#include "core/DuvaKAudioProcessor.h"
#include "core/MidiExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Builds a hit from the fields these tests vary; suggestion defaults to Other, which the filter
// test treats as an uncertain hit with no guess.
Hit makeHit (int id, double time, float velocity, int inst, int suggestion = Inst::Other)
{
    Hit h;
    h.id = id;
    h.time = time;
    h.velocity = velocity;
    h.inst = inst;
    h.suggestion = suggestion;
    return h;
}

// One note as read back: onTick and offTick are tick timestamps, and offTick is -1 when the reader
// paired no note-off with the note-on.
struct Note
{
    int note, velocity;
    double onTick, offTick;
};

class MidiExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from the map resetNoteMap gives and changes single entries after it.
        resetNoteMap (notes);
        // ctest runs the tests of this file in parallel processes: each gets its own folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("duvak-midi-export-test-" + juce::Uuid().toString());
        // A fatal failure in SetUp skips the test body, so no test runs without its own folder.
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    // Removes the folder and whatever a test left in it.
    void TearDown() override { folder.deleteRecursively(); }

    // Written to a file and read back with JUCE's reader, so the layout is what a host sees.
    juce::MidiFile roundTrip (const std::vector<Hit>& hits, double bpm, const QuantizeSettings& q, double loopBeats = 0.0)
    {
        const juce::File target = folder.getChildFile ("export.mid");
        // ASSERT macros only work in functions returning void, so failures here are recorded with
        // EXPECT; the caller's own checks on the returned file then fail.
        EXPECT_TRUE (writeMidiFile (buildMidiFile (hits, notes, bpm, q, loopBeats), target));
        juce::MidiFile read;
        juce::FileInputStream in (target);
        EXPECT_TRUE (read.readFrom (in));
        return read;
    }

    std::vector<Note> readNotes (const std::vector<Hit>& hits, double bpm, const QuantizeSettings& q)
    {
        const auto file = roundTrip (hits, bpm, q);
        std::vector<Note> out;
        // Any layout other than one track gives an empty list, so callers asserting a note count
        // fail.
        if (file.getNumTracks() != 1)
            return out;
        auto track = *file.getTrack (0);
        // updateMatchedPairs links each note-on to its note-off, which fills the noteOffObject
        // read below.
        track.updateMatchedPairs();
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto* e = track.getEventPointer (i);
            if (e->message.isNoteOn())
                out.push_back ({ e->message.getNoteNumber(), (int) e->message.getVelocity(),
                                 e->message.getTimeStamp(),
                                 e->noteOffObject != nullptr ? e->noteOffObject->message.getTimeStamp() : -1.0 });
        }
        return out;
    }

    NoteMap notes;
    juce::File folder;
};

// A hit at 0.5 s at 120 BPM gives 0.5 × 1920 = 960 ticks to the note-on. The byte comparison pins
// the header, tempo, meter, note events and end-of-track, and the reader checks after it confirm
// 960 ticks a quarter, 0.5 s a quarter and 4/4.
TEST_F (MidiExport, OneKickHitGivesTheDocumentedFileLayout)
{
    const juce::File target = folder.getChildFile ("kick.mid");
    ASSERT_TRUE (writeMidiFile (buildMidiFile ({ makeHit (1, 0.5, 1.0f, Inst::Kick) }, notes, 120.0, {}), target));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // clang-format off
    const juce::uint8 expected[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0,
        'M', 'T', 'r', 'k', 0, 0, 0, 28,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60,
        0x87, 0x40, 0x90, 36, 127,
        0x4D, 0x80, 36, 0,      // 76.8 ticks later, rounded to 77
        0x00, 0xFF, 0x2F, 0x00,
    };
    // clang-format on
    ASSERT_EQ (bytes.getSize(), sizeof (expected));
    // Compared byte by byte, so each differing byte is reported with its offset.
    for (size_t i = 0; i < sizeof (expected); ++i)
        EXPECT_EQ (b[i], expected[i]) << "byte " << i;

    juce::MidiFile read;
    juce::FileInputStream in (target);
    ASSERT_TRUE (read.readFrom (in));
    EXPECT_EQ (read.getTimeFormat(), 960);
    juce::MidiMessageSequence tempos, signatures;
    read.findAllTempoEvents (tempos);
    read.findAllTimeSigEvents (signatures);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_DOUBLE_EQ (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5);
    ASSERT_EQ (signatures.getNumEvents(), 1);
    int num = 0, den = 0;
    signatures.getEventPointer (0)->message.getTimeSignatureInfo (num, den);
    EXPECT_EQ (num, 4);
    EXPECT_EQ (den, 4);
}

// An empty hit list must still yield exactly one track, holding the three meta events and nothing
// else.
TEST_F (MidiExport, EmptyHitListWritesOnlyTempoAndMeter)
{
    const auto file = roundTrip ({}, 120.0, {});
    ASSERT_EQ (file.getNumTracks(), 1);
    const auto& track = *file.getTrack (0);
    ASSERT_EQ (track.getNumEvents(), 3);
    EXPECT_TRUE (track.getEventPointer (0)->message.isTempoMetaEvent());
    EXPECT_TRUE (track.getEventPointer (1)->message.isTimeSignatureMetaEvent());
    EXPECT_TRUE (track.getEventPointer (2)->message.isEndOfTrackMetaEvent());
}

TEST_F (MidiExport, VelocitiesMapOntoOneTo127)
{
    // Float strengths map onto 1..127. Zero and negative values stop at 1 rather than 0, since a
    // note-on with velocity 0 reads as a note-off. Values above 1 cap at 127, 0.5 lands on 64 and
    // NaN falls to 1.
    const struct { float velocity; int expected; } cases[] = {
        { 0.0f, 1 }, { 0.5f, 64 }, { 1.0f, 127 }, { 2.0f, 127 }, { -1.0f, 1 },
        { std::numeric_limits<float>::quiet_NaN(), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        const auto read = readNotes ({ makeHit (1, 0.0, c.velocity, Inst::Snare) }, 120.0, {});
        ASSERT_EQ (read.size(), 1u);
        EXPECT_EQ (read[0].velocity, c.expected);
    }
}

TEST_F (MidiExport, IncludeUncertainAndNoteRangeFilterHits)
{
    // Gives Snare its own note, so the uncertain hit's suggestion can be told apart from the Other
    // note.
    notes[Inst::Snare] = 38;
    const std::vector<Hit> hits = {
        makeHit (1, 0.0, 1.0f, Inst::Kick),                   // 36
        makeHit (2, 0.5, 1.0f, Inst::Other, Inst::Snare),     // uncertain: its suggestion, 38
        makeHit (3, 1.0, 1.0f, Inst::Other, Inst::Other),     // uncertain without a guess: the Other note
    };
    // Read from the map rather than written as a fixed number, so the cases hold whatever note
    // resetNoteMap gives Other.
    const int otherNote = notes[Inst::Other];

    // Traces: with 37..38 only the suggested snare at 38 passes, and with 36..36 only the kick.
    // 39..127 leaves nothing. With includeOther false both uncertain hits go, including the one
    // with a suggestion.
    const struct { bool includeOther; int low, high; std::vector<int> expected; } cases[] = {
        { true, 0, 127, { 36, 38, otherNote } },
        { false, 0, 127, { 36 } },
        { true, 37, 38, { 38 } },                   // bounds are inclusive
        { true, 36, 36, { 36 } },
        { true, 39, 127, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.low) + ".." + juce::String (c.high) + (c.includeOther ? " with Other" : ""));
        QuantizeSettings q;
        q.includeOther = c.includeOther;
        q.noteLow = c.low;
        q.noteHigh = c.high;
        std::vector<int> got;
        for (const auto& n : readNotes (hits, 120.0, q))
            got.push_back (n.note);
        // Compared as sorted lists, so only which notes survive matters, not their order.
        std::sort (got.begin(), got.end());
        auto want = c.expected;
        std::sort (want.begin(), want.end());
        EXPECT_EQ (got, want);
    }
}

TEST_F (MidiExport, HitsWithoutAWritableInstrumentOrTimeAreDropped)
{
    // 300 lies outside MIDI's 0..127, so a TomM hit has no writable note.
    notes[Inst::TomM] = 300; // a corrupted map entry
    const std::vector<Hit> hits = {
        makeHit (1, 0.0, 1.0f, 25),                  // instrument out of range
        makeHit (2, 0.0, 1.0f, Inst::Other, -3),
        makeHit (3, 0.0, 1.0f, Inst::TomM),
        makeHit (4, std::numeric_limits<double>::quiet_NaN(), 1.0f, Inst::Kick),
        makeHit (5, 1.0e12, 1.0f, Inst::Kick),        // beyond the reach of a delta time
        makeHit (6, 0.25, 1.0f, Inst::Kick),
    };
    // Of the six hits only the last survives. It sits at 0.25 s and lands on 0.25 × 1920 = 480
    // ticks, so the dropped hits shift nothing.
    const auto read = readNotes (hits, 120.0, {});
    ASSERT_EQ (read.size(), 1u);
    EXPECT_DOUBLE_EQ (read[0].onTick, 480.0);
}

TEST_F (MidiExport, GridStrengthAndSwingPlaceNotes)
{
    // 120 BPM at 960 ticks per quarter: 1920 ticks per second; division 16: a grid of 0.125 s.
    const struct { double time; float strength; bool swing; float swingAmount; double expectedSeconds; } cases[] = {
        { 0.13, 1.0f, true, 0.15f, 0.14375 },   // odd line, swung late
        { 0.26, 1.0f, true, 0.15f, 0.25 },      // even line
        { 0.30, 0.5f, false, 0.15f, 0.275 },    // halfway to the line
        { 0.30, 1.5f, false, 0.15f, 0.25 },     // strength above 1 acts as 1
        { 0.40, 1.0f, true, 0.8f, 0.4375 },     // swing amount above 0.5 acts as 0.5
        { 0.14375, 1.0f, true, 0.15f, 0.14375 },// already on a swung line: stays
        { 0.1875, 1.0f, true, 0.5f, 0.1875 },   // halfway between lines, swung there: stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        QuantizeSettings q;
        q.division = 16;
        q.strength = c.strength;
        q.swing = c.swing;
        q.swingAmount = c.swingAmount;
        const auto read = readNotes ({ makeHit (1, c.time, 1.0f, Inst::Kick) }, 120.0, q);
        ASSERT_EQ (read.size(), 1u);
        // Expected ticks are the seconds times 1920, rounded; for example 0.275 × 1920 = 528.
        EXPECT_DOUBLE_EQ (read[0].onTick, std::round (c.expectedSeconds * 1920.0));
    }
}

TEST_F (MidiExport, HumaniseIsSeededByTimeAndId)
{
    QuantizeSettings q;
    q.humaniseMs = 20.0;
    std::vector<Hit> hits;
    // 200 hits half a second apart, with alternating instruments and their own ids, give a sample
    // large enough to estimate the spread.
    for (int i = 0; i < 200; ++i)
        hits.push_back (makeHit (i + 1, 1.0 + 0.5 * i, 1.0f, i % 2 == 0 ? Inst::Kick : Inst::Snare));

    const auto first = readNotes (hits, 120.0, q);
    // A second run with identical input must give equal ticks, so the offsets come from a seed and
    // not from a running random state.
    const auto second = readNotes (hits, 120.0, q);
    ASSERT_EQ (first.size(), hits.size());
    ASSERT_EQ (second.size(), hits.size());

    // The spread is normal with a deviation of half the setting: 10 ms here.
    double sumSquares = 0.0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].onTick, second[i].onTick);
        // Offset in ms from the hit's own time; tick rounding adds at most about 0.26 ms (half a
        // tick at 1920 ticks per second).
        const double offsetMs = (first[i].onTick / 1920.0 - hits[i].time) * 1000.0;
        // The bound is 5.68 deviations of 10 ms, which is 56.8 ms.
        EXPECT_LT (std::abs (offsetMs), 20.0 * 0.5 * 5.68);
        sumSquares += offsetMs * offsetMs;
    }
    // The RMS of the offsets is taken as the measured deviation; 7..13 ms brackets the expected 10
    // ms with room for a sample of 200.
    const double deviation = std::sqrt (sumSquares / (double) first.size());
    EXPECT_GT (deviation, 7.0);
    EXPECT_LT (deviation, 13.0);

    // The same time with another id moves differently.
    auto other = hits;
    // Only the id changes and the time stays, so a different tick shows that the id enters the
    // seed.
    other[0].id = 999;
    const auto moved = readNotes (other, 120.0, q);
    EXPECT_NE (moved[0].onTick, first[0].onTick);

}

TEST_F (MidiExport, NoteLengthsAndOverlaps)
{
    QuantizeSettings q;
    q.noteLengthMs = 0.01f; // far below one tick
    auto read = readNotes ({ makeHit (1, 0.5, 1.0f, Inst::Kick) }, 120.0, q);
    ASSERT_EQ (read.size(), 1u);
    // A length far under one tick still yields a note one tick long, rather than one whose on and
    // off coincide.
    EXPECT_DOUBLE_EQ (read[0].offTick - read[0].onTick, 1.0);

    // Two kicks 10 ms apart with 40 ms notes: the first is ended where the second starts.
    const auto file = roundTrip ({ makeHit (1, 0.5, 1.0f, Inst::Kick), makeHit (2, 0.51, 1.0f, Inst::Kick) }, 120.0, {});
    const auto& track = *file.getTrack (0);
    std::vector<std::pair<bool, double>> events;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        // Keeps only note events, so the meta events stay out of the comparison.
        if (m.isNoteOnOrOff())
            events.push_back ({ m.isNoteOn(), m.getTimeStamp() });
    }
    const std::vector<std::pair<bool, double>> expected = {
        { true, 960.0 }, { false, 979.0 }, { true, 979.0 }, { false, 1037.0 }, { false, 1056.0 },
    };
    // The order is compared too: at tick 979 the note-off must come before the note-on.
    EXPECT_EQ (events, expected);
}

TEST_F (MidiExport, TempoIsClampedToWhatTheFileCanDeclareAndNotesFollowIt)
{
    // The tempo event stores microseconds per quarter in three bytes, so 0xFFFFFF is the slowest
    // tempo it can state. 0.5 BPM would need 120,000,000, so it clamps, as do zero and negative
    // values. 3.6 BPM gives 60,000,000 / 3.6 ≈ 16666667, 90 BPM gives 666667, and NaN falls back
    // to 500000, the 120 BPM value.
    const struct { double bpm; int expectedMicros; } cases[] = {
        { 0.0, 0xFFFFFF }, { 0.5, 0xFFFFFF }, { -20.0, 0xFFFFFF }, { 3.6, 16666667 }, { 90.0, 666667 },
        { std::numeric_limits<double>::quiet_NaN(), 500000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        auto file = roundTrip ({ makeHit (1, 10.0, 1.0f, Inst::Kick) }, c.bpm, {});
        juce::MidiMessageSequence tempos;
        file.findAllTempoEvents (tempos);
        ASSERT_EQ (tempos.getNumEvents(), 1);
        const auto* data = tempos.getEventPointer (0)->message.getRawData();
        // Bytes 3..5 follow the FF 51 03 prefix and hold the value big-endian.
        EXPECT_EQ ((data[3] << 16) | (data[4] << 8) | data[5], c.expectedMicros);

        // Read at the tempo the file declares, the note sounds where the hit was.
        file.convertTimestampTicksToSeconds();
        const auto& track = *file.getTrack (0);
        bool found = false;
        for (int i = 0; i < track.getNumEvents(); ++i)
            if (track.getEventPointer (i)->message.isNoteOn())
            {
                found = true;
                EXPECT_NEAR (track.getEventPointer (i)->message.getTimeStamp(), 10.0, 0.01);
            }
        EXPECT_TRUE (found);
    }
}

TEST_F (MidiExport, TicksPerQuarterOutsideTheHeaderRangeAreBounded)
{
    QuantizeSettings q;
    // The header's division field is 16 bits, and its top bit marks SMPTE timing, so 0x7FFF is the
    // largest ticks-per-quarter. Zero and negative values fall back to 960, and 96 is kept.
    const struct { int ticks, expected; } cases[] = { { 96, 96 }, { 0, 960 }, { -5, 960 }, { 40000, 0x7FFF } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticks);
        // The same q is reused across the cases; only ticksPerQuarter changes.
        q.ticksPerQuarter = c.ticks;
        EXPECT_EQ (roundTrip ({}, 120.0, q).getTimeFormat(), c.expected);
    }
}

TEST_F (MidiExport, BaseNameComesFromAnExistingLoopFile)
{
    const juce::File loop = folder.getChildFile ("My Loop.wav");
    ASSERT_TRUE (loop.replaceWithText ("x"));
    // An existing file gives its name without the extension; a missing file, a folder and an empty
    // File all give the fixed fallback name.
    EXPECT_EQ (exportBaseName (loop), "My Loop");
    EXPECT_EQ (exportBaseName (folder.getChildFile ("gone.wav")), "DUVA-K Export");
    EXPECT_EQ (exportBaseName (folder), "DUVA-K Export");
    EXPECT_EQ (exportBaseName (juce::File()), "DUVA-K Export");
}

TEST_F (MidiExport, TempFilesGetLegalNamesThatNeverRepeat)
{
    std::set<juce::String> paths;
    for (int i = 0; i < 50; ++i)
    {
        // The first export uses a plain base name, and the other 49 a base with '/', ':' and '*'
        // that must be made legal. All use the same hit, so unique names cannot come from the
        // content.
        const juce::String path = exportMidiToTempFile ({ makeHit (1, 0.5, 1.0f, Inst::Kick) }, notes, 120.0, {},
                                                        i == 0 ? "My Loop" : "a/b:c*d");
        ASSERT_TRUE (path.isNotEmpty());
        const juce::File file (path);
        // insert(...).second is false for a path seen before, so a repeated name fails here.
        EXPECT_TRUE (paths.insert (path).second) << path;
        EXPECT_EQ (file.getParentDirectory(), getDragFileFolder());
        EXPECT_TRUE (file.hasFileExtension ("mid"));
        // The name must start with the legal base and '_'; createLegalFileName gives the expected
        // form of the awkward base.
        EXPECT_TRUE (file.getFileName().startsWith (i == 0 ? "My Loop_" : juce::File::createLegalFileName ("a/b:c*d") + "_"));
        EXPECT_FALSE (file.getFileName().containsAnyOf ("/:*"));

        juce::MidiFile read;
        juce::FileInputStream in (file);
        EXPECT_TRUE (read.readFrom (in));
        EXPECT_EQ (read.getNumTracks(), 1);
        // Each file is deleted, so the shared drag folder does not fill up with test exports.
        file.deleteFile();
    }
}

TEST_F (MidiExport, FailedWritesLeaveTheTargetUntouched)
{
    // A parent that is a file: nothing can be created below it.
    const juce::File blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("keep"));
    const auto midi = buildMidiFile ({ makeHit (1, 0.5, 1.0f, Inst::Kick) }, notes, 120.0, {});
    // Writing below a regular file must fail and must leave the file that blocks the path as it
    // was.
    EXPECT_FALSE (writeMidiFile (midi, blocker.getChildFile ("x.mid")));
    EXPECT_EQ (blocker.loadFileAsString(), "keep");

    // A folder the process may not write into (root ignores the permission, so it is skipped there).
    const juce::File locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    const juce::File target = locked.getChildFile ("old.mid");
    ASSERT_TRUE (target.replaceWithText ("old content"));
    ASSERT_TRUE (locked.setReadOnly (true));
    // If a file can still be created, permissions are not enforced, as for root, and the checks
    // below are skipped; any probe file is left for TearDown.
    const bool canWrite = locked.getChildFile ("probe").create().wasOk();
    if (! canWrite)
    {
        EXPECT_FALSE (writeMidiFile (midi, target));
        EXPECT_EQ (target.loadFileAsString(), "old content");
        // A single child shows that the failed write left no temporary or partial file beside the
        // target.
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFiles), 1);
    }
    // Write access is restored so that TearDown can delete the folder recursively.
    locked.setReadOnly (false);
}
// A sequencer loops a file from its start to its end-of-track: that must be the loop's length
// in beats, not the last note-off, unless the notes run past it.
TEST_F (MidiExport, TrackEndsAtTheLoopLengthOrAfterTheLastNoteOff)
{
    QuantizeSettings coarse;
    // With 96 ticks a quarter the loop end scales to the file's own resolution: 16 × 96 = 1536.
    coarse.ticksPerQuarter = 96;
    // At 120 BPM and 960 ticks a quarter, a hit at t seconds starts at 1920 t; its note-off
    // follows 76.8 ticks later.
    const struct { const char* name; std::vector<double> times; double loopBeats; QuantizeSettings q; int endTick; } cases[] = {
        { "four bars, last note-off at 15210", { 0.0, 7.881875 }, 16.0, {}, 16 * 960 },
        { "notes past the loop", { 0.0, 2.5 }, 4.0, {}, 4877 },
        { "note-off exactly at the loop end", { 1.96 }, 4.0, {}, 3840 },
        { "half a beat", { 0.0 }, 2.5, {}, 2400 },
        { "no hits", {}, 4.0, {}, 3840 },
        { "the file's own resolution", { 0.0 }, 16.0, coarse, 16 * 96 },
        { "no loop length", { 0.0, 1.0 }, 0.0, {}, 1997 },
        { "loop length not a number", { 0.0 }, std::numeric_limits<double>::quiet_NaN(), {}, 77 },
        { "negative loop length", {}, -4.0, {}, 0 },
    };
    // Traces: in "four bars" the last hit is at 7.881875 × 1920 = 15133.2, and its off at 15210
    // lies before 15360, so the track ends at the loop. In "notes past the loop" the hit at 2.5 s
    // → 4800 + 76.8 = 4876.8 → 4877, which is past 3840. In "exactly" the hit at 1.96 s → 3763.2 +
    // 76.8 = 3840.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Hit> hits;
        for (double t : c.times)
            hits.push_back (makeHit ((int) hits.size() + 1, t, 0.8f, Inst::Snare));
        // More traces: 2.5 beats gives 2400 ticks. With no loop length the hit at 1.0 s ends at
        // 1920 + 76.8 → 1997. A NaN loop length ends at the first note's off, 77, and a negative
        // loop length with no hits ends at 0.
        const auto file = roundTrip (hits, 120.0, c.q, c.loopBeats);
        ASSERT_EQ (file.getNumTracks(), 1);
        const auto& track = *file.getTrack (0);
        int ends = 0;
        for (int i = 0; i < track.getNumEvents(); ++i)
            ends += track.getEventPointer (i)->message.isEndOfTrackMetaEvent() ? 1 : 0;
        // There must be exactly one end-of-track, it must be the last event, and its tick must
        // equal the expected end.
        EXPECT_EQ (ends, 1);
        ASSERT_GT (track.getNumEvents(), 0);
        const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
        EXPECT_TRUE (last.isEndOfTrackMetaEvent());
        EXPECT_EQ (last.getTimeStamp(), c.endTick);
    }
}

// The button's file and the drag's file both end where the document's loop ends.
TEST_F (MidiExport, ProcessorExportsEndAtTheDocumentsLoop)
{
    // 16 beats at 960 ticks make 15360 ticks. The kick at 7.5 s ends at 14400 + 76.8 ≈ 14477,
    // inside the loop, so both exports must end at the loop rather than at the note.
    DuvaKAudioProcessor processor;
    processor.result.bpm = 120.0;
    processor.result.loopBeats = 16.0;
    processor.result.durationSec = 8.0;
    processor.addHit (7.5, Inst::Kick, 0.9f);

    const juce::File chosen = folder.getChildFile ("loop.mid");
    // exportMidi writes to the chosen file; exportMidiForDrag returns a path in the drag folder,
    // which the test deletes at the end.
    ASSERT_TRUE (processor.exportMidi (chosen, processor.quantize));
    const juce::File dragged (processor.exportMidiForDrag (processor.quantize));
    ASSERT_TRUE (dragged.existsAsFile());
    for (const auto& f : { chosen, dragged })
    {
        SCOPED_TRACE (f.getFileName());
        juce::MidiFile read;
        juce::FileInputStream in (f);
        ASSERT_TRUE (read.readFrom (in));
        ASSERT_EQ (read.getNumTracks(), 1);
        // getEndTime is the last event's timestamp, still in ticks because the file is not
        // converted to seconds.
        EXPECT_EQ (read.getTrack (0)->getEndTime(), 15360.0);
    }
    dragged.deleteFile();
}

} // namespace
