/*
 * Holds the fixed table of twenty instruments, with each row's id equal to its position, and the
 * lookups around it. Indices are clamped to the table, keys and MIDI notes are searched in table
 * order, and note names are built from the note number. guessInstFromFileName splits a lower-cased
 * file name into alphanumeric words and tries keyword rules in a fixed order, so the first rule
 * that matches decides. Names matching no rule give Inst::Other, while unknown keys and notes give
 * Inst::None.
 */
#include "model/InstrumentTable.h"

#include <cwctype>
#include <initializer_list>
#include <vector>

namespace
{
// clang-format off
const InstInfo instTable[numInstruments] = {
    {  0, "kick",    "Kick",                 "KICK",    "KICK",    0xffff4d2e, 36 },
    {  1, "snare",   "Snare",                "SNARE",   "SNARE",   0xffffd400, 38 },
    {  2, "clap",    "Clap",                 "CLAP",    "CLAP",    0xffff6ec7, 39 },
    {  3, "rim",     "Rim / Sidestick",      "RIM",     "RIM",     0xffffb08a, 37 },
    {  4, "tomL",    "Tom Low",              "TOM L",   "TOMS",    0xff8f6bff, 41 },
    {  5, "tomM",    "Tom Mid",              "TOM M",   "TOMS",    0xffb08cff, 45 },
    {  6, "tomH",    "Tom High",             "TOM H",   "TOMS",    0xffcdb5ff, 48 },
    {  7, "hatC",    "Closed Hat",           "HAT C",   "HATS",    0xff4fd8ff, 42 },
    {  8, "hatO",    "Open Hat",             "HAT O",   "HATS",    0xff2aa0d6, 46 },
    {  9, "ride",    "Ride",                 "RIDE",    "RIDE",    0xff37e0c2, 51 },
    { 10, "crash",   "Crash",                "CRASH",   "CRASH",   0xff9af7e0, 49 },
    { 11, "shaker",  "Shaker",               "SHAKER",  "SHAKER",  0xff62ffb8, 82 },
    { 12, "tamb",    "Tambourine",           "TAMB",    "TAMB",    0xffb7ff5c, 54 },
    { 13, "cowbell", "Cowbell",              "COWBELL", "COWBELL", 0xffffaa00, 56 },
    { 14, "clave",   "Clave",                "CLAVE",   "CLAVE",   0xffd9a35f, 75 },
    { 15, "conga",   "Conga",                "CONGA",   "CONGA",   0xffff8f5a, 63 },
    { 16, "bongo",   "Bongo",                "BONGO",   "BONGO",   0xffe0703a, 60 },
    { 17, "doum",    "Darbuka Doum",         "DOUM",    "DARBUKA", 0xffe23bff, 88 },
    { 18, "tek",     "Darbuka Tek",          "TEK",     "DARBUKA", 0xffff7ae6, 89 },
    { 19, "other",   "Other / Unclassified", "OTHER",   "OTHER",   0xff9a9a9a, 27 },
};
// clang-format on

using Tokens = std::vector<juce::String>;
using Keywords = std::initializer_list<const char*>;

// Whole-word match. Used where a keyword's prefix would also match unrelated words, as with "sd",
// "bd" or "tom".
bool anyTokenIs (const Tokens& tokens, Keywords keywords)
{
    for (const auto& t : tokens)
        for (const char* k : keywords)
            if (t == k)
                return true;
    return false;
}

// Prefix match, so plurals and suffixes count: "snares" and "snare2" both start with "snare".
bool anyTokenHasPrefix (const Tokens& tokens, Keywords keywords)
{
    for (const auto& t : tokens)
        for (const char* k : keywords)
            if (t.startsWith (k))
                return true;
    return false;
}

Tokens tokenise (const juce::String& lowerName)
{
    Tokens tokens;
    juce::String current;
    // Any character std::iswalnum rejects ends the current word. "open_hihat-02.wav" gives "open",
    // "hihat", "02" and "wav", and runs of separators produce no empty words.
    for (auto p = lowerName.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        if (std::iswalnum (static_cast<wint_t> (c)))
        {
            current += c;
        }
        else if (current.isNotEmpty())
        {
            tokens.push_back (current);
            current.clear();
        }
    }
    // The last word has no separator after it, so it is added here.
    if (current.isNotEmpty())
        tokens.push_back (current);
    return tokens;
}
} // namespace

int clampInst (int index) noexcept
{
    // Negative indices map to the first row and indices past Other map to Other, so table reads
    // never leave the array.
    return index < 0 ? 0 : (index > Inst::Other ? Inst::Other : index);
}

const InstInfo& getInstInfo (int index) noexcept
{
    return instTable[clampInst (index)];
}

int instFromKey (const juce::String& key)
{
    // Case-insensitive and in table order, so "KICK" finds the kick row.
    for (const auto& row : instTable)
        if (key.equalsIgnoreCase (row.key))
            return row.id;
    return Inst::None;
}

int instForNote (const int notes[numInstruments], int note) noexcept
{
    // The first instrument mapped to the note wins, so when two instruments share a note, the
    // lower index is returned.
    for (int i = 0; i < numInstruments; ++i)
        if (notes[i] == note)
            return i;
    return Inst::None;
}

void resetNoteMap (NoteMap& map) noexcept
{
    for (int i = 0; i < numInstruments; ++i)
        map[(size_t) i].exchange (instTable[i].defaultNote);
}

juce::String getMidiNoteLabel (int note)
{
    static const char* const pitchNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    juce::String name;
    // The octave counts from -2: note 60 gives "C3 (60)" and note 0 gives "C-2 (0)". Notes outside
    // 0..127 get no name, only the number in parentheses.
    if (note >= 0 && note <= 127)
        name << pitchNames[note % 12] << (note / 12 - 2);
    return name + " (" + juce::String (note) + ")";
}

int guessInstFromFileName (const juce::String& name)
{
    // The rules are tried from the most specific names down, so a name with several keywords takes
    // the first rule that matches. "darbuka tek" gives Tek before the darbuka prefix rule is
    // reached, and "kick snare" gives Snare because snares are tested before kicks.
    const Tokens tokens = tokenise (name.toLowerCase());

    if (anyTokenIs (tokens, { "doum", "dum", "doom" }))
        return Inst::Doum;
    if (anyTokenIs (tokens, { "tek", "tak", "tik" }))
        return Inst::Tek;
    if (anyTokenHasPrefix (tokens, { "darbuk", "darabuk", "derbak", "dumbek" }))
        return Inst::Doum;
    if (anyTokenIs (tokens, { "hat", "hats", "hihat", "hihats", "hh", "chh", "ohh" })
        || anyTokenHasPrefix (tokens, { "hihat" }))
        return anyTokenIs (tokens, { "open", "ohh", "oh" }) ? Inst::HatO : Inst::HatC;
    if (anyTokenHasPrefix (tokens, { "ride" }))
        return Inst::Ride;
    if (anyTokenHasPrefix (tokens, { "crash", "cymbal" }))
        return Inst::Crash;
    if (anyTokenHasPrefix (tokens, { "shak", "maraca", "cabasa" }))
        return Inst::Shaker;
    if (anyTokenHasPrefix (tokens, { "tamb" }))
        return Inst::Tamb;
    if (anyTokenHasPrefix (tokens, { "cowbell" }))
        return Inst::Cowbell;
    if (anyTokenHasPrefix (tokens, { "clave" }))
        return Inst::Clave;
    if (anyTokenHasPrefix (tokens, { "conga" }))
        return Inst::Conga;
    if (anyTokenHasPrefix (tokens, { "bongo" }))
        return Inst::Bongo;
    if (anyTokenHasPrefix (tokens, { "clap" }))
        return Inst::Clap;
    if (anyTokenHasPrefix (tokens, { "rim", "sidestick" }))
        return Inst::Rim;
    if (anyTokenHasPrefix (tokens, { "snare", "snr" }))
        return Inst::Snare;
    if (anyTokenIs (tokens, { "sd" }))
        return Inst::Snare;
    // A generic tom name, with no size given, maps to the middle tom.
    if (anyTokenIs (tokens, { "tom", "toms", "tomtom" }))
        return Inst::TomM;
    if (anyTokenHasPrefix (tokens, { "kick", "kik", "bassdrum" }))
        return Inst::Kick;
    if (anyTokenIs (tokens, { "bd" }))
        return Inst::Kick;
    return Inst::Other;
}
