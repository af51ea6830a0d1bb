/*
 * Tests the recorded-hit table. The tests cover its text format written by
 * `formatRecordedHitTableHeader` and `formatRecordedHit` and read back by `parseRecordedHitTable`;
 * the refusal of a whole table whose header or probe line does not match; the skipping of single
 * bad rows; and how `trainClassifierOnSyntheticHits` appends the table's hits. `makeHit` gives
 * each row a ramp of features offset by `base`, so a surviving row can be told apart by its
 * values.
 */
#include "training/RecordedHitTable.h"

#include "analysis/KnnClassifier.h"
#include "training/SharedClassifier.h"
#include "training/SyntheticTrainingSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace
{
RecordedHit makeHit (int label, double band, float base, const char* family = "fluid", const char* kit = "msg0")
{
    RecordedHit hit;
    hit.label = label;
    hit.bandRate = band;
    hit.windowLength = 11025;
    hit.family = family;
    hit.kit = kit;
    for (int i = 0; i < FeatureVector::size; ++i)
        hit.features[i] = base + 0.25f * (float) i;
    return hit;
}

RecordedHitTable parse (const std::string& text)
{
    return parseRecordedHitTable (text.data(), text.size());
}
} // namespace

// The compiled-in table must match the code's features: when this fails, the features changed
// since the table was made and scripts/make-recorded-hit-table.sh makes it again.
TEST (RecordedHitTable, TheShippedTableLoadsWithFiniteHitsOfKnownInstrumentsInEveryBand)
{
    const auto& table = getShippedRecordedHitTable();
    // An empty refusal means the table was accepted.
    ASSERT_EQ (table.refusal, "");
    EXPECT_EQ (table.skipped, 0);
    ASSERT_FALSE (table.hits.empty());

    std::map<double, int> perBand;
    std::map<int, int> perLabel;
    for (const auto& hit : table.hits)
    {
        ASSERT_GE (hit.label, 0);
        ASSERT_LT (hit.label, (int) Inst::Other);
        for (float v : hit.features.values)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_EQ (hit.family, "fluid"); // FluidR3 and MuseScore General share samples: one family
        ++perBand[hit.bandRate];
        // Only full-band rows (band rate 0) count toward an instrument's presence.
        perLabel[hit.label] += hit.bandRate == 0.0 ? 1 : 0;
    }
    // every hit measured at the full band and after each band-limited classifier's round trip
    ASSERT_EQ (perBand.size(), classifierBandRates().size() + 1);
    for (const auto& [band, count] : perBand)
        EXPECT_EQ (count, perBand[0.0]) << band;
    for (int inst : { Inst::Kick, Inst::Snare, Inst::HatC, Inst::HatO, Inst::Ride, Inst::Crash, Inst::TomL })
        EXPECT_GT (perLabel[inst], 0) << getInstInfo (inst).key;
}

// A table measured by other features is refused whole, without a crash; a bad row is skipped
// and the rows around it stay.
TEST (RecordedHitTable, AStaleTableIsRefusedAndABadRowSkipped)
{
    const std::string header = formatRecordedHitTableHeader();
    const std::string good = formatRecordedHit (makeHit (Inst::Kick, 0.0, 1.0f));
    // This keeps the probe line from "probe" to the end of the header.
    const std::string probeLine = header.substr (header.find ("probe"));

    std::string changedProbe = header;
    // Inserting "7" right after "probe " prefixes the first probe value, which changes it.
    changedProbe.replace (changedProbe.find ("probe ") + 6, 0, "7"); // the first probe value now differs
    // This cuts at the header's last space, dropping the final probe value, then restores the
    // newline.
    std::string shortProbe = header.substr (0, header.rfind (' ')) + "\n";

    struct Case { const char* what; std::string text; };
    // Each case below must yield no hits and a non-empty refusal, and must not crash.
    const Case refused[] = {
        { "empty", "" },
        { "comments only", "# nothing\n" },
        { "another feature count", "duvak-recorded-hits 1 31\n" + probeLine + good },
        { "another format", "duvak-recorded-hits 2 32\n" + probeLine + good },
        { "no header", probeLine + good },
        { "no probe", header.substr (0, header.find ("probe")) + good },
        { "a changed probe", changedProbe + good },
        { "a short probe", shortProbe + good },
        { "binary noise", std::string ("\x01\xff\x00\x80\n\n\xfe", 7) },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        const auto table = parse (c.text);
        EXPECT_TRUE (table.hits.empty());
        EXPECT_NE (table.refusal, "");
    }

    std::string withNan = formatRecordedHit (makeHit (Inst::Snare, 0.0, 2.0f));
    // The last feature becomes "nan".
    withNan.replace (withNan.rfind (' ') + 1, std::string::npos, "nan\n");
    std::string withInf = formatRecordedHit (makeHit (Inst::Snare, 0.0, 2.0f));
    withInf.replace (withInf.rfind (' ') + 1, std::string::npos, "-inf\n");
    std::string oneShort = formatRecordedHit (makeHit (Inst::Snare, 0.0, 2.0f));
    // Erasing from the last space drops one feature, leaving a row one value short.
    oneShort.erase (oneShort.rfind (' ')).append ("\n");
    std::string noFamily = formatRecordedHit (makeHit (Inst::Snare, 0.0, 2.0f, "", "msg1"));
    RecordedHit noWindow = makeHit (Inst::Snare, 0.0, 2.0f);
    noWindow.windowLength = 0;
    // These rows are each bad in one way: a non-finite value, a missing value, an empty family, a
    // zero window, a label of Other or None, a band of 12345 that is not a known band rate, or an
    // instrument word that is not recognised.
    const std::string skipped[] = { withNan, withInf, oneShort, noFamily, formatRecordedHit (noWindow),
                                    formatRecordedHit (makeHit (Inst::Other, 0.0, 2.0f)),
                                    formatRecordedHit (makeHit (Inst::None, 0.0, 2.0f)),
                                    formatRecordedHit (makeHit (Inst::Snare, 12345.0, 2.0f)),
                                    "hit 0 zither fluid/msg0 11025 1 2 3\n" };
    std::string text = header + good;
    for (const auto& row : skipped)
        text += row;
    // A good row after all the bad ones must still load, so a skipped row does not end the parse.
    text += formatRecordedHit (makeHit (Inst::HatC, 22050.0, 3.0f, "fluid", "fluid7"));
    const auto table = parse (text);
    EXPECT_EQ (table.refusal, "");
    // The count of skipped rows equals the number of bad rows.
    EXPECT_EQ (table.skipped, (int) std::size (skipped));
    ASSERT_EQ (table.hits.size(), 2u);
    EXPECT_EQ (table.hits[0].label, Inst::Kick);
    EXPECT_EQ (table.hits[1].label, Inst::HatC);
    EXPECT_EQ (table.hits[1].bandRate, 22050.0);
    EXPECT_EQ (table.hits[1].kit, "fluid7");
    EXPECT_FLOAT_EQ (table.hits[1].features[5], 3.0f + 1.25f);
}

// The table's hits of the training's band join after the synthesized examples, in table order,
// at their weight; the result stays the same for any thread count.
TEST (RecordedHitTable, TrainingTakesTheHitsOfItsBandAndStaysIndependentOfTheThreadCount)
{
    // There are four rows: a full-band kick, a full-band ride of family "other", a kick at 22050
    // Hz, and a full-band crash.
    const std::string text = formatRecordedHitTableHeader() + formatRecordedHit (makeHit (Inst::Kick, 0.0, 1.0f))
                             + formatRecordedHit (makeHit (Inst::Ride, 0.0, 5.0f, "other", "x0"))
                             + formatRecordedHit (makeHit (Inst::Kick, 22050.0, 1.5f))
                             + formatRecordedHit (makeHit (Inst::Crash, 0.0, 9.0f));
    const auto table = parse (text);
    ASSERT_EQ (table.hits.size(), 4u);

    TrainingConfig config { 2, 0.55f, 2026, 2, 0 };
    KnnClassifier without;
    trainClassifierOnSyntheticHits (without, config, 2);
    // Training without a table gives the count of synthesized examples alone.
    const int synthesized = without.getNumExamples();

    config.recordedHits = &table;
    config.recordedHitWeight = 0.5f;
    KnnClassifier oneThread;
    trainClassifierOnSyntheticHits (oneThread, config, 1);
    // Full-band training takes the three full-band rows; the 22050 Hz kick stays out.
    ASSERT_EQ (oneThread.getNumExamples(), synthesized + 3);
    const int labels[3] = { Inst::Kick, Inst::Ride, Inst::Crash };
    for (int i = 0; i < 3; ++i)
    {
        // The recorded hits come right after the synthesized ones, in table order, each at weight
        // 0.5.
        const auto& e = oneThread.getExamples()[(size_t) (synthesized + i)];
        EXPECT_EQ (e.label, labels[i]);
        EXPECT_EQ (e.weight, 0.5f);
    }
    for (int threads : { 2, 8 })
    {
        KnnClassifier again;
        trainClassifierOnSyntheticHits (again, config, threads);
        // Training with 2 or 8 threads must equal the single-threaded result exactly.
        EXPECT_TRUE (again == oneThread) << threads;
    }

    config.recordedHitsLeftOutFamily = "fluid";
    KnnClassifier leftOut;
    trainClassifierOnSyntheticHits (leftOut, config, 3);
    // Leaving out family "fluid" drops the kick and crash, so only the ride of family "other"
    // remains.
    ASSERT_EQ (leftOut.getNumExamples(), synthesized + 1);
    EXPECT_EQ (leftOut.getExamples().back().label, Inst::Ride);

    config.recordedHitsLeftOutFamily.clear();
    config.sourceRate = 22050.0;
    KnnClassifier band;
    trainClassifierOnSyntheticHits (band, config, 2);
    ASSERT_EQ (band.getNumExamples(), synthesized + 1);
    // At 22050 Hz only the band-limited kick joins; its first feature, 1.5, identifies it.
    EXPECT_EQ (band.getExamples().back().features[0], 1.5f);

    // the compiled-in table alike: its hits of the band, the same for any thread count
    TrainingConfig shipped { 2, 0.55f, 2026, 2, 0 };
    shipped.recordedHitWeight = 1.0f;
    shipped.sourceRate = 22050.0;
    KnnClassifier shippedOne, shippedMany;
    trainClassifierOnSyntheticHits (shippedOne, shipped, 1);
    trainClassifierOnSyntheticHits (shippedMany, shipped, 8);
    EXPECT_TRUE (shippedOne == shippedMany);
    const auto& hits = getShippedRecordedHitTable().hits;
    const auto inBand = std::count_if (hits.begin(), hits.end(), [] (const RecordedHit& h) { return h.bandRate == 22050.0; });
    // With no table given, training draws the compiled-in table's hits of its band, so the count
    // grows by exactly those.
    EXPECT_EQ (shippedOne.getNumExamples(), synthesized + (int) inBand);

    config.sourceRate = 0.0;
    // A weight that is zero, negative or NaN adds no hits, so the classifier equals the one
    // trained without a table.
    for (float weight : { 0.0f, -1.0f, std::nanf ("") })
    {
        config.recordedHitWeight = weight;
        KnnClassifier none;
        trainClassifierOnSyntheticHits (none, config, 2);
        EXPECT_TRUE (none == without) << weight;
    }
}
