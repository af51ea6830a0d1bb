/*
 * readTruth loads a loop's truth, an analysis (or estimateTempoOnly for the tempo alone) fills an
 * AnalysisResult, and scoreLoop compares the two and adds its counts into a Totals. Totals from
 * several loops or workers are merged with +=, and printLoopTotals prints the merged counts as
 * rates, tables and the tempo-confidence figures. For per-kit tables, figuresOf turns one kit's
 * Totals into a Figures row, meanOf averages such rows, and printFiguresHeader and printFiguresRow
 * print them. Every match between truth and found hits uses a 50 ms tolerance.
 */
#pragma once

// Scoring of analysed loops against their ground truth, shared by the benches that judge the
// analysis on loops (recorded kits, the factory round trip): onset F (±50 ms), tempo, loop
// length, per-class precision, recall and F of the effective instrument, confusion, flagging,
// velocity error, and a compact row of figures per kit.

#include "analysis/AnalysisPipeline.h"
#include "analysis/AnalysisTypes.h"
#include "analysis/TempoEstimation.h"
#include "model/DocumentRecords.h"
#include "model/InstrumentTable.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace loop_scoring
{
using Clock = std::chrono::steady_clock;
// The confusion table has one column past the last instrument for truth hits that no found hit
// stood for.
constexpr int missCol = numInstruments; // confusion column of a truth hit nothing matched

struct TruthHit
{
    double time;
    int inst;
    float velocity;
};

struct Truth
{
    double bpm = 0.0, beats = 0.0, duration = 0.0;
    juce::String kit; // the kit the loop was played with, where the truth names it
    std::vector<TruthHit> hits;
};

// Reads space-separated lines of the forms "loop bpm beats duration", "kit name" and "hit time key
// velocity"; shorter lines and other words are ignored, and a later loop line overrides an earlier
// one. Returns true only when the tempo is positive and at least one hit was read.
inline bool readTruth (const juce::File& file, Truth& t)
{
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
    {
        juce::StringArray f;
        f.addTokens (line, " ", "");
        if (f.size() >= 4 && f[0] == "loop")
        {
            t.bpm = f[1].getDoubleValue();
            t.beats = f[2].getDoubleValue();
            t.duration = f[3].getDoubleValue();
        }
        else if (f.size() >= 2 && f[0] == "kit")
            t.kit = f[1];
        else if (f.size() >= 4 && f[0] == "hit")
            t.hits.push_back ({ f[1].getDoubleValue(), instFromKey (f[2]), f[3].getFloatValue() });
    }
    return t.bpm > 0.0 && ! t.hits.empty();
}

// The tempo the analysis gives a loop, without the rest of the analysis: the same mono mix at
// the analysis rate, peak-normalised alike, through the same onset detector.
inline void estimateTempoOnly (const AnalysisInput& input, const AnalysisOptions& options, AnalysisResult& result)
{
    auto mono = prepareMonoAudio (input.mix, input.sampleRate);
    // Peak-normalises to 0.9; the 1e-6 floor keeps a silent clip from dividing by zero.
    const float gain = 0.9f / std::max (1.0e-6f, peakAbs (mono));
    for (float& v : mono)
        v *= gain;
    // The duration takes the mono mix to be at 44100 Hz.
    result.durationSec = (double) mono.size() / 44100.0;
    OnsetParams params;
    params.sensitivity = options.sensitivity;
    params.minGapMs = 40.0f;
    const auto onsets = detectOnsets (mono.data(), (int) mono.size(), params);
    const auto tempo = estimateTempo (onsets, result.durationSec, options.manualBpm, options.fixedBeats);
    result.bpm = tempo.bpm;
    result.loopBeats = tempo.beats;
    result.tempoConfidence = tempo.confidence;
}

// Times closer than 20 ms stand for one onset.
inline std::vector<double> distinctTimes (std::vector<double> t)
{
    std::sort (t.begin(), t.end());
    std::vector<double> out;
    for (double v : t)
        if (out.empty() || v - out.back() > 0.02)
            out.push_back (v);
    return out;
}

// Greedy in the order of the truth: each truth time takes the nearest found time within tol that
// no earlier truth time took, so each found time counts at most once.
inline int matchCount (const std::vector<double>& truth, const std::vector<double>& found, double tol)
{
    std::vector<bool> used (found.size());
    int matched = 0;
    for (double t : truth)
    {
        int best = -1;
        for (size_t j = 0; j < found.size(); ++j)
            if (! used[j] && std::abs (found[j] - t) <= tol
                && (best < 0 || std::abs (found[j] - t) < std::abs (found[(size_t) best] - t)))
                best = (int) j;
        if (best >= 0)
        {
            used[(size_t) best] = true;
            ++matched;
        }
    }
    return matched;
}

inline double fMeasure (int tp, int fp, int fn)
{
    // 2tp / (2tp + fp + fn), with 0 when nothing matched; tp 8, fp 2, fn 4 give 16 / 22 = 0.727.
    return tp == 0 ? 0.0 : 2.0 * tp / (2.0 * tp + fp + fn);
}

struct Totals
{
    int onsetTp = 0, onsetFp = 0, onsetFn = 0;
    int loops = 0, acc1 = 0, acc2 = 0, fractionalBeats = 0, tooLong = 0, beatsRight = 0;
    int tp[numInstruments] = {}, fp[numInstruments] = {}, fn[numInstruments] = {};
    // The same counts as tp, fp and fn, but on hit.inst instead of the effective instrument.
    int assignedTp = 0, assignedFp = 0, assignedFn = 0; // flagged hits left unassigned
    // Rows are the true instrument, columns the effective instrument found, and the last column
    // (missCol) a miss.
    int confusion[numInstruments][numInstruments + 1] = {};
    int hits = 0, flagged = 0, unflaggedMatched = 0, unflaggedRight = 0, suggestionMatched = 0, suggestionRight = 0;
    double velErr = 0.0, velAbsErr = 0.0;
    int velCount = 0, velAtOne = 0;
    int maxHitsAtOneTime = 0;
    // Bin b holds hits whose confidence times 10 truncates to b, with 1.0 clamped into bin 9.
    int confBin[10] = {}, confRight[10] = {}; // the classifier's guess by confidence tenth
    int tomTp = 0, tomFp = 0, tomFn = 0; // any tom named a tom
    int strayTek = 0, strayDoum = 0; // Tek or Doum where the loop has no darbuka
    // truth hits by how many drums sound at their onset (1, 2, 3 or more): all of them, and
    // those named right; and the hits found at such onsets
    int layerTruth[3] = {}, layerRight[3] = {}, layerOnsets[3] = {}, layerFound[3] = {};
    std::vector<double> runMs;
    // The tempo confidence of the loops whose tempo was right, off by an octave (half, double,
    // a third or three times) and wrong otherwise.
    std::vector<double> tempoConfRight, tempoConfOctave, tempoConfOther;

    // Counts are summed, the largest pile-up is kept and the per-loop lists are appended, so
    // Totals can be merged one loop or one worker at a time.
    Totals& operator+= (const Totals& o)
    {
        onsetTp += o.onsetTp; onsetFp += o.onsetFp; onsetFn += o.onsetFn;
        loops += o.loops; acc1 += o.acc1; acc2 += o.acc2;
        fractionalBeats += o.fractionalBeats; tooLong += o.tooLong; beatsRight += o.beatsRight;
        for (int c = 0; c < numInstruments; ++c)
        {
            tp[c] += o.tp[c]; fp[c] += o.fp[c]; fn[c] += o.fn[c];
            for (int j = 0; j <= numInstruments; ++j)
                confusion[c][j] += o.confusion[c][j];
        }
        assignedTp += o.assignedTp; assignedFp += o.assignedFp; assignedFn += o.assignedFn;
        hits += o.hits; flagged += o.flagged; unflaggedMatched += o.unflaggedMatched;
        unflaggedRight += o.unflaggedRight; suggestionMatched += o.suggestionMatched;
        suggestionRight += o.suggestionRight;
        velErr += o.velErr; velAbsErr += o.velAbsErr; velCount += o.velCount; velAtOne += o.velAtOne;
        maxHitsAtOneTime = std::max (maxHitsAtOneTime, o.maxHitsAtOneTime);
        for (int b = 0; b < 10; ++b)
        {
            confBin[b] += o.confBin[b];
            confRight[b] += o.confRight[b];
        }
        tomTp += o.tomTp; tomFp += o.tomFp; tomFn += o.tomFn;
        strayTek += o.strayTek; strayDoum += o.strayDoum;
        for (int l = 0; l < 3; ++l)
        {
            layerTruth[l] += o.layerTruth[l]; layerRight[l] += o.layerRight[l];
            layerOnsets[l] += o.layerOnsets[l]; layerFound[l] += o.layerFound[l];
        }
        runMs.insert (runMs.end(), o.runMs.begin(), o.runMs.end());
        tempoConfRight.insert (tempoConfRight.end(), o.tempoConfRight.begin(), o.tempoConfRight.end());
        tempoConfOctave.insert (tempoConfOctave.end(), o.tempoConfOctave.begin(), o.tempoConfOctave.end());
        tempoConfOther.insert (tempoConfOther.end(), o.tempoConfOther.begin(), o.tempoConfOther.end());
        return *this;
    }
};

inline bool isTom (int inst) noexcept
{
    return inst == Inst::TomL || inst == Inst::TomM || inst == Inst::TomH;
}

inline void scoreLoop (const Truth& truth, const AnalysisResult& r, Totals& tot, bool verbose, const juce::String& name)
{
    // Onsets
    std::vector<double> tt, ft;
    for (const auto& h : truth.hits)
        tt.push_back (h.time);
    for (const auto& h : r.hits)
        ft.push_back (h.time);
    const auto truthOnsets = distinctTimes (tt);
    const auto foundOnsets = distinctTimes (ft);
    // Onsets are matched after merging times within 20 ms on both sides, so layered drums count as
    // one onset.
    const int m = matchCount (truthOnsets, foundOnsets, 0.05);
    tot.onsetTp += m;
    tot.onsetFp += (int) foundOnsets.size() - m;
    tot.onsetFn += (int) truthOnsets.size() - m;

    // Tempo and length
    ++tot.loops;
    // Octave errors count as Acc2: an estimate of 61 against a true 120 gives a ratio of 0.508,
    // within 4 % of 0.5.
    const double ratio = r.bpm / truth.bpm;
    const bool a1 = std::abs (ratio - 1.0) <= 0.04;
    bool a2 = false;
    for (double k : { 1.0, 2.0, 0.5, 3.0, 1.0 / 3.0 })
        a2 = a2 || std::abs (ratio / k - 1.0) <= 0.04;
    tot.acc1 += a1;
    tot.acc2 += a2;
    (a1 ? tot.tempoConfRight : a2 ? tot.tempoConfOctave : tot.tempoConfOther).push_back (r.tempoConfidence);
    const bool fractional = std::abs (r.loopBeats - std::round (r.loopBeats)) > 1.0e-6;
    tot.fractionalBeats += fractional;
    // Too long means the loop's length in seconds at its own tempo exceeds the audio by more than
    // 2 % plus 10 ms: 8 beats at 120 BPM is 4 s against 3.9 s, which allows 3.988 s.
    const bool longer = r.bpm > 0.0 && r.loopBeats * 60.0 / r.bpm > r.durationSec * 1.02 + 0.01;
    tot.tooLong += longer;
    // The beat count counts as right only when the tempo is right too.
    tot.beatsRight += a1 && std::abs (r.loopBeats - truth.beats) < 1.0e-6;
    // The loop's line comes before the lines about its hits.
    if (verbose)
        std::printf ("  %-48s bpm %6.1f (true %5.1f, %s, confidence %.2f) beats %6.2f (true %4.1f) onsets %d/%d found %d\n",
                     name.toRawUTF8(), r.bpm, truth.bpm, a1 ? "right" : a2 ? "octave" : "wrong", r.tempoConfidence,
                     r.loopBeats, truth.beats, m, (int) truthOnsets.size(), (int) foundOnsets.size());

    // Hits: same instrument within 50 ms first, then the nearest other hit for the confusion.
    std::vector<bool> used (r.hits.size()), sameMatched (r.hits.size()), truthDone (truth.hits.size());
    // First pass: each truth hit takes the first unused found hit, in the order of the hits, with
    // the same effective instrument within 50 ms; only these count as true positives.
    for (size_t i = 0; i < truth.hits.size(); ++i)
    {
        const auto& t = truth.hits[i];
        for (size_t j = 0; j < r.hits.size(); ++j)
            if (! used[j] && r.hits[j].effectiveInst() == t.inst && std::abs (r.hits[j].time - t.time) <= 0.05)
            {
                used[j] = sameMatched[j] = truthDone[i] = true;
                ++tot.tp[t.inst];
                ++tot.confusion[t.inst][t.inst];
                // A negative truth velocity leaves the hit out of the velocity error.
                if (t.velocity >= 0.0f)
                {
                    const double e = r.hits[j].velocity - t.velocity;
                    tot.velErr += e;
                    tot.velAbsErr += std::abs (e);
                    ++tot.velCount;
                }
                break;
            }
    }
    // Second pass: each truth hit left over counts as a miss for its instrument, and the nearest
    // unused hit of any name within 50 ms is taken for the confusion table, so one found hit
    // explains at most one truth hit.
    for (size_t i = 0; i < truth.hits.size(); ++i)
    {
        if (truthDone[i])
            continue;
        const auto& t = truth.hits[i];
        ++tot.fn[t.inst];
        int best = -1;
        for (size_t j = 0; j < r.hits.size(); ++j)
            if (! used[j] && std::abs (r.hits[j].time - t.time) <= 0.05
                && (best < 0 || std::abs (r.hits[j].time - t.time) < std::abs (r.hits[(size_t) best].time - t.time)))
                best = (int) j;
        if (best >= 0)
        {
            used[(size_t) best] = true;
            ++tot.confusion[t.inst][r.hits[(size_t) best].effectiveInst()];
        }
        else
            ++tot.confusion[t.inst][missCol];
        if (verbose)
        {
            // Where nothing was left for it, the hits found there went to the other drums.
            juce::String there;
            // Lists every hit near the truth hit, including hits already taken by other truth
            // hits.
            if (best < 0)
                for (const auto& h : r.hits)
                    if (std::abs (h.time - t.time) <= 0.05)
                        there << (there.isEmpty() ? " (found there: " : ", ") << getInstInfo (h.effectiveInst()).key;
            std::printf ("    misnamed %.3f %s as %s%s\n", t.time, getInstInfo (t.inst).key,
                         best >= 0 ? getInstInfo (r.hits[(size_t) best].effectiveInst()).key : "nothing",
                         there.isEmpty() ? "" : (there + ")").toRawUTF8());
        }
    }
    // Any hit its own instrument did not match counts as a false positive, including hits taken in
    // the second pass: a misnamed hit costs a miss for the truth and a false positive for its
    // name. Hits left as Other count for no class.
    for (size_t j = 0; j < r.hits.size(); ++j)
        if (! sameMatched[j] && r.hits[j].effectiveInst() != Inst::Other)
            ++tot.fp[r.hits[j].effectiveInst()];

    // Layered onsets: the drums of one onset lie within 20 ms of its first. A hit found counts
    // for the onset nearest to it, within 50 ms.
    {
        // Truth hits are taken in time order and grouped while they lie within 20 ms of the
        // group's first hit: 1.000, 1.010 and 1.025 give a group of two and a new group at 1.025.
        std::vector<size_t> order (truth.hits.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort (order.begin(), order.end(),
                          [&] (size_t a, size_t b) { return truth.hits[a].time < truth.hits[b].time; });
        std::vector<std::pair<double, int>> onsetLayers; // (time of the first drum, layer class)
        for (size_t i = 0; i < order.size();)
        {
            const double first = truth.hits[order[i]].time;
            size_t end = i + 1;
            while (end < order.size() && truth.hits[order[end]].time - first <= 0.02)
                ++end;
            // The layer index is 0, 1 or 2, with every group of three or more in 2.
            const int layer = std::min (3, (int) (end - i)) - 1;
            ++tot.layerOnsets[layer];
            onsetLayers.push_back ({ first, layer });
            for (size_t k = i; k < end; ++k)
            {
                ++tot.layerTruth[layer];
                // Named right means matched by its own instrument in the first pass.
                tot.layerRight[layer] += truthDone[order[k]];
            }
            i = end;
        }
        // Each found hit counts once, for the nearest group start within 50 ms, so layerFound over
        // layerOnsets is the number of hits found per such onset.
        for (const auto& h : r.hits)
        {
            int nearest = -1;
            for (size_t o = 0; o < onsetLayers.size(); ++o)
                if (std::abs (onsetLayers[o].first - h.time) <= 0.05
                    && (nearest < 0 || std::abs (onsetLayers[o].first - h.time) < std::abs (onsetLayers[(size_t) nearest].first - h.time)))
                    nearest = (int) o;
            if (nearest >= 0)
                ++tot.layerFound[onsetLayers[(size_t) nearest].second];
        }
    }

    // The same matching on the assigned instrument, where a flagged hit names none.
    {
        std::vector<bool> taken (r.hits.size());
        for (const auto& t : truth.hits)
        {
            bool found = false;
            for (size_t j = 0; j < r.hits.size() && ! found; ++j)
                if (! taken[j] && r.hits[j].inst == t.inst && std::abs (r.hits[j].time - t.time) <= 0.05)
                    taken[j] = found = true;
            // Adds one to assignedTp or assignedFn, whichever the match chose.
            ++(found ? tot.assignedTp : tot.assignedFn);
        }
        for (size_t j = 0; j < r.hits.size(); ++j)
            tot.assignedFp += ! taken[j] && r.hits[j].inst != Inst::Other;
    }

    // Any tom named a tom: the same matching with the three toms as one class.
    {
        std::vector<bool> taken (r.hits.size());
        for (const auto& t : truth.hits)
        {
            // The three toms count as one class here: a low tom found as a high tom is a match.
            if (! isTom (t.inst))
                continue;
            bool found = false;
            for (size_t j = 0; j < r.hits.size() && ! found; ++j)
                if (! taken[j] && isTom (r.hits[j].effectiveInst()) && std::abs (r.hits[j].time - t.time) <= 0.05)
                    taken[j] = found = true;
            ++(found ? tot.tomTp : tot.tomFn);
        }
        for (size_t j = 0; j < r.hits.size(); ++j)
            tot.tomFp += ! taken[j] && isTom (r.hits[j].effectiveInst());
    }

    // Darbuka strokes named in a loop that has none.
    {
        // Stray strokes count only in loops whose truth holds no Tek and no Doum at all.
        bool hasDarbuka = false;
        for (const auto& t : truth.hits)
            hasDarbuka = hasDarbuka || t.inst == Inst::Tek || t.inst == Inst::Doum;
        if (! hasDarbuka)
            for (const auto& h : r.hits)
            {
                tot.strayTek += h.effectiveInst() == Inst::Tek;
                tot.strayDoum += h.effectiveInst() == Inst::Doum;
            }
    }

    // Flagging, the classifier's guesses and the velocity pile-up
    int atSameTime = 1;
    for (size_t j = 0; j < r.hits.size(); ++j)
    {
        const auto& h = r.hits[j];
        ++tot.hits;
        tot.flagged += h.flagged;
        tot.velAtOne += h.velocity >= 0.999f;
        // right is judged on the assigned instrument and sugRight on the classifier's suggestion,
        // against every truth hit within 50 ms whatever its name.
        bool right = false, near = false, sugRight = false;
        for (const auto& t : truth.hits)
            if (std::abs (t.time - h.time) <= 0.05)
            {
                near = true;
                right = right || t.inst == h.inst;
                sugRight = sugRight || t.inst == h.suggestion;
            }
        if (near)
        {
            ++tot.suggestionMatched;
            tot.suggestionRight += sugRight;
            const int bin = std::clamp ((int) (h.confidence * 10.0f), 0, 9);
            ++tot.confBin[bin];
            tot.confRight[bin] += sugRight;
            if (! h.flagged)
            {
                ++tot.unflaggedMatched;
                tot.unflaggedRight += right;
            }
        }
        // Counts runs of adjacent hits with the same time (within 1e-9 s), so equal times count
        // together only where they sit next to each other in r.hits.
        if (j > 0 && std::abs (h.time - r.hits[j - 1].time) < 1.0e-9)
            tot.maxHitsAtOneTime = std::max (tot.maxHitsAtOneTime, ++atSameTime);
        else
            atSameTime = 1;
    }
    if (verbose)
        for (const auto& t : truth.hits)
        {
            // A truth hit counts as missed only when no distinct found onset lies within 50 ms,
            // whatever its name.
            bool found = false;
            for (double f : foundOnsets)
                found = found || std::abs (f - t.time) <= 0.05;
            if (! found)
                std::printf ("    missed %.3f %s v%.2f\n", t.time, getInstInfo (t.inst).key, t.velocity);
        }
    if (verbose)
        for (size_t j = 0; j < r.hits.size(); ++j)
        {
            const auto& h = r.hits[j];
            bool near = false;
            for (double t : truthOnsets)
                near = near || std::abs (h.time - t) <= 0.05;
            // False means no truth onset within 50 ms; extra means near a truth onset but taken by
            // neither matching pass.
            if (! near)
                std::printf ("    false %.3f %s\n", h.time, getInstInfo (h.suggestion).key);
            else if (! used[j])
                std::printf ("    extra %.3f %s (a hit more than the drums there)\n", h.time, getInstInfo (h.effectiveInst()).key);
        }
}

inline void printClassTable (const Totals& t)
{
    int tp = 0, fp = 0, fn = 0;
    std::printf ("\n%-8s %6s %6s %6s %6s\n", "class", "P", "R", "F", "truth");
    // Classes with no truth hits and no false positives are left out; their counts are all 0, so
    // the micro-F sums the same as over every class.
    for (int c = 0; c < Inst::Other; ++c)
    {
        if (t.tp[c] + t.fn[c] == 0 && t.fp[c] == 0)
            continue;
        tp += t.tp[c];
        fp += t.fp[c];
        fn += t.fn[c];
        const double p = t.tp[c] + t.fp[c] > 0 ? (double) t.tp[c] / (t.tp[c] + t.fp[c]) : 0.0;
        const double r = t.tp[c] + t.fn[c] > 0 ? (double) t.tp[c] / (t.tp[c] + t.fn[c]) : 0.0;
        std::printf ("%-8s %6.2f %6.2f %6.2f %6d\n", getInstInfo (c).key, p, r, fMeasure (t.tp[c], t.fp[c], t.fn[c]),
                     t.tp[c] + t.fn[c]);
    }
    std::printf ("micro-F of the effective instrument: %.3f (of the assigned one, flagged hits unassigned: %.3f)\n",
                 fMeasure (tp, fp, fn), fMeasure (t.assignedTp, t.assignedFp, t.assignedFn));

    std::printf ("\nconfusion (row: true, column: effective instrument, last: missed)\n%-8s", "");
    // %5.4s cuts each key to its first four characters, so the columns stay five wide.
    for (int j = 0; j <= numInstruments; ++j)
        std::printf ("%5.4s", j == missCol ? "miss" : getInstInfo (j).key);
    std::printf ("\n");
    for (int i = 0; i < Inst::Other; ++i)
    {
        int rowSum = 0;
        for (int j = 0; j <= numInstruments; ++j)
            rowSum += t.confusion[i][j];
        if (rowSum == 0)
            continue;
        std::printf ("%-8s", getInstInfo (i).key);
        for (int j = 0; j <= numInstruments; ++j)
            std::printf ("%5d", t.confusion[i][j]);
        std::printf ("\n");
    }
}

// How the tempo confidence tells right estimates from wrong ones: the mean of each, and the
// share of (right, wrong) pairs in which the right one is the more confident (ties count half).
inline void printTempoConfidence (const Totals& tot)
{
    const auto mean = [] (const std::vector<double>& v) {
        double s = 0.0;
        for (double x : v)
            s += x;
        return v.empty() ? 0.0 : s / (double) v.size();
    };
    std::vector<double> wrong (tot.tempoConfOctave);
    wrong.insert (wrong.end(), tot.tempoConfOther.begin(), tot.tempoConfOther.end());
    double above = 0.0;
    // Every pair of a right and a wrong loop is compared: right confidences {0.8, 0.4} against a
    // wrong 0.4 give 1 + 0.5 = 1.5 of 2 pairs, 75 %.
    for (double r : tot.tempoConfRight)
        for (double w : wrong)
            above += r > w ? 1.0 : r == w ? 0.5 : 0.0;
    const double pairs = (double) tot.tempoConfRight.size() * (double) wrong.size();
    std::printf ("tempo confidence: right %.3f (%d loops), octave-wrong %.3f (%d), otherwise wrong %.3f (%d);"
                 " right above wrong in %.1f %% of pairs\n",
                 mean (tot.tempoConfRight), (int) tot.tempoConfRight.size(), mean (tot.tempoConfOctave),
                 (int) tot.tempoConfOctave.size(), mean (tot.tempoConfOther), (int) tot.tempoConfOther.size(),
                 pairs > 0.0 ? 100.0 * above / pairs : 0.0);
}

inline void printLoopTotals (Totals& tot)
{
    // The times are sorted in place and the upper middle one is taken as the median, so at least
    // one run time must have been recorded.
    std::sort (tot.runMs.begin(), tot.runMs.end());
    std::printf ("loops: %d, analysis median %.0f ms\n", tot.loops, tot.runMs[tot.runMs.size() / 2]);
    const double op = tot.onsetTp + tot.onsetFp > 0 ? (double) tot.onsetTp / (tot.onsetTp + tot.onsetFp) : 0.0;
    const double orc = tot.onsetTp + tot.onsetFn > 0 ? (double) tot.onsetTp / (tot.onsetTp + tot.onsetFn) : 0.0;
    std::printf ("onsets (±50 ms): P %.3f R %.3f F %.3f\n", op, orc, fMeasure (tot.onsetTp, tot.onsetFp, tot.onsetFn));
    // Both rates divide by the loop count, so at least one loop must have been scored.
    std::printf ("tempo: Acc1 %.3f Acc2 %.3f\n", (double) tot.acc1 / tot.loops, (double) tot.acc2 / tot.loops);
    printTempoConfidence (tot);
    std::printf ("loop length: fractional beats %d, longer than the audio %d, right beats %d of %d\n",
                 tot.fractionalBeats, tot.tooLong, tot.beatsRight, tot.loops);
    std::printf ("hits: %d, flagged %.1f %%, unflagged hits right %.1f %%, classifier's guess right %.1f %%,"
                 " most hits at one instant %d\n",
                 tot.hits, 100.0 * tot.flagged / std::max (1, tot.hits),
                 100.0 * tot.unflaggedRight / std::max (1, tot.unflaggedMatched),
                 100.0 * tot.suggestionRight / std::max (1, tot.suggestionMatched), tot.maxHitsAtOneTime);
    std::printf ("velocity: mean error %+.3f, mean abs error %.3f (%d hits), at 1.0: %.1f %% of hits\n",
                 tot.velErr / std::max (1, tot.velCount), tot.velAbsErr / std::max (1, tot.velCount), tot.velCount,
                 100.0 * tot.velAtOne / std::max (1, tot.hits));
    std::printf ("guess right by confidence:");
    for (int b = 0; b < 10; ++b)
        if (tot.confBin[b] > 0)
            std::printf ("  %.1f-: %d%% of %d", b * 0.1, 100 * tot.confRight[b] / tot.confBin[b], tot.confBin[b]);
    std::printf ("\n");
    std::printf ("any tom named a tom: F %.3f (%d tom hits); named Tek %d and Doum %d times in loops without a darbuka\n",
                 fMeasure (tot.tomTp, tot.tomFp, tot.tomFn), tot.tomTp + tot.tomFn, tot.strayTek, tot.strayDoum);
    std::printf ("drums sounding together (1 / 2 / 3+ at one onset): named right");
    for (int l = 0; l < 3; ++l)
        std::printf (" %s%.1f %%", l > 0 ? "/ " : "", 100.0 * tot.layerRight[l] / std::max (1, tot.layerTruth[l]));
    std::printf (" of %d / %d / %d hits; hits found per such onset", tot.layerTruth[0], tot.layerTruth[1], tot.layerTruth[2]);
    for (int l = 0; l < 3; ++l)
        std::printf (" %s%.2f", l > 0 ? "/ " : "", (double) tot.layerFound[l] / std::max (1, tot.layerOnsets[l]));
    // Groups of one and two hold exactly one and two drums by definition; only the 3+ group's mean
    // is counted.
    std::printf (" (drums there %.2f / %.2f / %.2f)\n", 1.0, 2.0,
                 (double) tot.layerTruth[2] / std::max (1, tot.layerOnsets[2]));
    printClassTable (tot);
}

// The headline figures of a set of loops, as one row of a per-kit table.
struct Figures
{
    int loops = 0;
    double onsetF = 0, microF = 0, kick = 0, snare = 0, hatC = 0, ride = 0, hatO = 0, crash = 0, toms = 0;
    double flagged = 0, acc1 = 0;
    // Indices 0 to 5 follow kick, snare, closed hat, ride, open hat and crash, and index 6 the
    // toms.
    bool has[9] = {}; // which class figures the loops could measure (the class is in their truth)
};

inline Figures figuresOf (const Totals& t)
{
    Figures f;
    f.loops = t.loops;
    f.onsetF = fMeasure (t.onsetTp, t.onsetFp, t.onsetFn);
    int tp = 0, fp = 0, fn = 0;
    for (int c = 0; c < Inst::Other; ++c)
    {
        tp += t.tp[c];
        fp += t.fp[c];
        fn += t.fn[c];
    }
    f.microF = fMeasure (tp, fp, fn);
    // classes and slots are parallel: slot i receives the F of class i.
    const int classes[6] = { Inst::Kick, Inst::Snare, Inst::HatC, Inst::Ride, Inst::HatO, Inst::Crash };
    double* slots[6] = { &f.kick, &f.snare, &f.hatC, &f.ride, &f.hatO, &f.crash };
    for (int i = 0; i < 6; ++i)
    {
        const int c = classes[i];
        *slots[i] = fMeasure (t.tp[c], t.fp[c], t.fn[c]);
        f.has[i] = t.tp[c] + t.fn[c] > 0;
    }
    f.toms = fMeasure (t.tomTp, t.tomFp, t.tomFn);
    f.has[6] = t.tomTp + t.tomFn > 0;
    f.flagged = 100.0 * t.flagged / std::max (1, t.hits);
    f.acc1 = (double) t.acc1 / std::max (1, t.loops);
    return f;
}

inline void printFiguresHeader()
{
    std::printf ("%-14s %5s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %6s\n", "kit", "loops", "onsetF", "microF", "kick",
                 "snare", "hatC", "ride", "hatO", "crash", "toms", "flag%", "Acc1");
}

inline void printFiguresRow (const char* name, const Figures& f)
{
    // A class the kit's truth never holds prints as a dash instead of a 0.
    const auto cell = [&] (double v, bool has) {
        if (has)
            std::printf (" %6.3f", v);
        else
            std::printf (" %6s", "-");
    };
    std::printf ("%-14s %5d %6.3f %6.3f", name, f.loops, f.onsetF, f.microF);
    // The order matches has, so each cell finds its own flag.
    const double v[7] = { f.kick, f.snare, f.hatC, f.ride, f.hatO, f.crash, f.toms };
    for (int i = 0; i < 7; ++i)
        cell (v[i], f.has[i]);
    std::printf (" %6.1f%% %6.3f\n", f.flagged, f.acc1);
}

// The mean of the kits' figures, each class over the kits whose loops hold it.
inline Figures meanOf (const std::vector<Figures>& kits)
{
    Figures m;
    int count[7] = {};
    for (const auto& f : kits)
    {
        m.loops += f.loops;
        m.onsetF += f.onsetF;
        m.microF += f.microF;
        m.flagged += f.flagged;
        m.acc1 += f.acc1;
        const double v[7] = { f.kick, f.snare, f.hatC, f.ride, f.hatO, f.crash, f.toms };
        double* slots[7] = { &m.kick, &m.snare, &m.hatC, &m.ride, &m.hatO, &m.crash, &m.toms };
        for (int i = 0; i < 7; ++i)
            if (f.has[i])
            {
                *slots[i] += v[i];
                ++count[i];
            }
    }
    // A list of no kits divides by 1 and leaves every figure at 0.
    const double n = std::max<size_t> (1, kits.size());
    m.onsetF /= n;
    m.microF /= n;
    m.flagged /= n;
    m.acc1 /= n;
    double* slots[7] = { &m.kick, &m.snare, &m.hatC, &m.ride, &m.hatO, &m.crash, &m.toms };
    for (int i = 0; i < 7; ++i)
    {
        m.has[i] = count[i] > 0;
        *slots[i] /= std::max (1, count[i]);
    }
    return m;
}
} // namespace loop_scoring
