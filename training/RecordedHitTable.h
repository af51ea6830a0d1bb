#pragma once

// Feature vectors measured on recorded drum one-shots, which the classifier may learn from beside
// the synthesized hits: features only, no audio. tools/make_recorded_hit_table measures them
// (scripts/make-recorded-hit-table.sh renders the one-shots and runs it) from sound fonts whose
// licence allows shipping derived data; resources/recorded-hits/README.md names the sets and
// their licences. The table is compiled in.
//
// The text, one record a line (a line starting with '#' is a comment):
//   duvak-recorded-hits <format version> <features per hit>
//   probe <the probe hit's features as the code measured them when the table was made>
//   hit <band rate> <instrument key> <family>/<kit> <window> <features...>
// Every hit is measured as many times as the classifiers have bands: at the analysis rate
// (band rate 0) and after the round trip through each standard rate below it, as the
// band-limited classifiers' synthesized hits are.

#include "model/FeatureVector.h"
#include "model/InstrumentTable.h"

#include <cstddef>
#include <string>
#include <vector>

struct RecordedHit
{
    FeatureVector features;
    int label = Inst::Other;
    double bandRate = 0.0;  // the standard rate its audio went through, 0 for none
    int windowLength = 0;   // the analysis window it was measured with
    std::string family;     // sets that share samples are one family (left out together)
    std::string kit;
};

struct RecordedHitTable
{
    std::vector<RecordedHit> hits;
    int skipped = 0;      // rows left out: a value not finite, an unknown instrument, a short row
    std::string refusal;  // why the whole table was refused; empty when it loaded
};

// Refuses the whole table (no hits, the reason in refusal) when its format, its feature count or
// its probe does not match the code: its rows were measured by other features. Skips a row with
// a value that is not finite, an unknown or "other" instrument, a band rate that is not a
// classifier's band, or the wrong number of values. Never throws on any text.
RecordedHitTable parseRecordedHitTable (const char* text, std::size_t size);

// The compiled-in table, parsed on the first call (thread-safe); refused or empty alike mean
// the classifier learns from synthesized hits alone.
const RecordedHitTable& getShippedRecordedHitTable();

// The features of a one-shot (mono, 44100 Hz, its attack at sample 0) as the training measures
// a synthesized hit: placed where an example's hit starts, the window as given, band-limited to
// bandRate (0: the full band).
FeatureVector measureRecordedHit (const float* samples, int numSamples, int windowLength, double bandRate);

// The fixed hit whose features a table carries: the same numbers now prove the features unchanged.
FeatureVector measureProbeHit();

// The table's lines as the parser reads them.
std::string formatRecordedHitTableHeader();
std::string formatRecordedHit (const RecordedHit& hit);
