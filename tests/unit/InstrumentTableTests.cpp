/*
 * Checks the instrument table and its lookups: row order, keys and default notes, index lookups
 * that clamp to the first or last row, case-insensitive key matching, note-to-instrument
 * resolution, MIDI note labels and guessing an instrument from a stem's file name.
 */
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

TEST (InstrumentTable, RowsAreInOrderWithTheirDefaults)
{
    // Parallel to the table's rows: index i holds instrument i's expected default note and key, so
    // a moved or inserted row fails at that index.
    const int notes[] = { 36, 38, 39, 37, 41, 45, 48, 42, 46, 51, 49, 82, 54, 56, 75, 63, 60, 88, 89, 27 };
    const char* keys[] = { "kick", "snare", "clap", "rim", "tomL", "tomM", "tomH", "hatC", "hatO", "ride",
                           "crash", "shaker", "tamb", "cowbell", "clave", "conga", "bongo", "doum", "tek", "other" };
    for (int i = 0; i < numInstruments; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (getInstInfo (i).id, i);
        EXPECT_STREQ (getInstInfo (i).key, keys[i]);
        EXPECT_EQ (getInstInfo (i).defaultNote, notes[i]);
    }
    EXPECT_STREQ (getInstInfo (3).name, "Rim / Sidestick");
    EXPECT_STREQ (getInstInfo (19).name, "Other / Unclassified");
    EXPECT_EQ (getInstInfo (8).colour, 0xff2aa0d6u);
    EXPECT_STREQ (getInstInfo (17).group, "DARBUKA");
}

TEST (InstrumentTable, LookupsClampAndMatchIgnoringCase)
{
    // Out-of-range indices clamp: -1 gives the first row, and both 20, one past the last, and 1000
    // give the last.
    EXPECT_STREQ (getInstInfo (-1).key, "kick");
    EXPECT_STREQ (getInstInfo (20).key, "other");
    EXPECT_STREQ (getInstInfo (1000).key, "other");

    EXPECT_EQ (instFromKey ("KICK"), Inst::Kick);
    EXPECT_EQ (instFromKey ("hatc"), Inst::HatC);
    EXPECT_EQ (instFromKey ("tomL"), Inst::TomL);
    EXPECT_EQ (instFromKey (""), Inst::None);
    EXPECT_EQ (instFromKey ("cymbal"), Inst::None);
}

TEST (InstrumentTable, NoteMapResolvesFirstHolder)
{
    // Zeroed first so the default notes can only have come from resetNoteMap.
    NoteMap map;
    for (auto& n : map)
        n.store (0);
    resetNoteMap (map);

    int notes[numInstruments];
    for (int i = 0; i < numInstruments; ++i)
        notes[i] = map[(size_t) i].load();

    EXPECT_EQ (instForNote (notes, 36), Inst::Kick);
    EXPECT_EQ (instForNote (notes, 27), Inst::Other);
    EXPECT_EQ (instForNote (notes, 100), Inst::None);

    notes[Inst::Clap] = 38; // clap and snare share a note: the earlier row wins
    EXPECT_EQ (instForNote (notes, 38), Inst::Snare);
}

TEST (InstrumentTable, MidiNoteLabels)
{
    // Worked from these cases: 60 is C3 and 36 is C1, so the octave is note / 12 - 2; 127 / 12 - 2
    // gives 8. Past 127 the name is empty and only the bracketed number remains.
    EXPECT_EQ (getMidiNoteLabel (60), "C3 (60)");
    EXPECT_EQ (getMidiNoteLabel (61), "C#3 (61)");
    EXPECT_EQ (getMidiNoteLabel (36), "C1 (36)");
    EXPECT_EQ (getMidiNoteLabel (0), "C-2 (0)");
    EXPECT_EQ (getMidiNoteLabel (127), "G8 (127)");
    EXPECT_EQ (getMidiNoteLabel (128), " (128)");
}

TEST (InstrumentTable, GuessesInstrumentFromStemName)
{
    // Expected values are row indices, and 19 is the last row, which catches names no rule
    // matches: "tom1", "floortom", "bdrum" and the empty name all land there, while plain "tom"
    // gives 5.
    const struct
    {
        const char* name;
        int expected;
    } cases[] = {
        { "Doum Hit", 17 }, { "darbuka_loop", 17 }, { "Tek 2", 18 }, { "OH_1", 19 }, { "open hh", 8 },
        { "hihat-closed", 7 }, { "HiHat01", 7 }, { "Ride Bell", 9 }, { "cymbals", 10 }, { "rimshot", 3 },
        { "snr", 1 }, { "SD 01", 1 }, { "tom", 5 }, { "tom1", 19 }, { "floortom", 19 }, { "BassDrum", 0 },
        { "BD", 0 }, { "bdrum", 19 }, { "", 19 }, { "ridecymbal", 9 }, { "Kick_01-Hard", 0 },
        { "Shaker loop", 11 }, { "clap 2", 2 }, { "COWBELL", 13 }, { "conga hi", 15 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (guessInstFromFileName (c.name), c.expected);
    }
}
