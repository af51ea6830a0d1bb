#include "analysis/HitClassification.h"

#include "analysis/BandFilter.h"
#include "analysis/CutOffCymbal.h"
#include "analysis/DarbukaStrokes.h"
#include "analysis/DrumPattern.h"
#include "analysis/DrumsOverKick.h"
#include "analysis/HatGrid.h"
#include "analysis/HatOverRide.h"
#include "analysis/HatUnderLowDrum.h"
#include "analysis/LevelBands.h"
#include "analysis/RideUnderHat.h"
#include "analysis/ShakerGrains.h"
#include "analysis/ShakerOverHandDrums.h"
#include "analysis/ShakesBetweenOnsets.h"
#include "analysis/SnareUnderCymbal.h"
#include "dsp/DspRoutines.h"
#include "analysis/HitFeatures.h"
#include "analysis/ParallelWork.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <memory>

namespace
{
// clang-format off
constexpr float minSpacingMs[Inst::Other] = {
    55.0f,  // kick
    50.0f,  // snare
    90.0f,  // clap
    40.0f,  // rim
    55.0f,  // tomL
    55.0f,  // tomM
    55.0f,  // tomH
    30.0f,  // hatC
    100.0f, // hatO
    90.0f,  // ride
    250.0f, // crash
    70.0f,  // shaker
    70.0f,  // tamb
    50.0f,  // cowbell
    40.0f,  // clave
    50.0f,  // conga
    40.0f,  // bongo
    55.0f,  // doum
    40.0f,  // tek
};
// clang-format on

constexpr int levelWindowBefore = 4096;
constexpr int levelWindowAfter = 8192;

bool isTrainedInst (int inst) noexcept { return inst >= 0 && inst < Inst::Other; }

// Index into the per-instrument tables of the finalising stage.
int instSlot (int inst) noexcept { return std::clamp (inst, 0, numInstruments - 1); }

std::vector<float> componentThresholds (const TemplateSeparation& s, const std::vector<OnsetFeatures>& onsets)
{
    const int K = s.numTemplates();
    std::vector<float> thresholds ((size_t) K, 0.0f);
    for (int k = 0; k < K; ++k)
    {
        const int c = s.templateClasses[(size_t) k];
        std::vector<float> all, own;
        all.reserve (onsets.size());
        for (int i = 0; i < (int) onsets.size(); ++i)
        {
            const float a = s.activation (k, i);
            all.push_back (a);
            const auto& knn = onsets[(size_t) i].knn;
            if (knn.best == c && knn.confidence >= 0.5f)
                own.push_back (a);
        }
        thresholds[(size_t) k] = own.empty() ? 0.6f * quantile (std::move (all), 0.95f) : quantile (std::move (own), 0.5f);
    }
    return thresholds;
}

// At most this many drums are taken to sound at one onset; more are bleed or template noise.
constexpr int maxHitsPerOnset = 3;

// The drums that may be heard at an onset besides its own, in the order they take a free place.
constexpr int drumsHeardWith[] = { Inst::HatC, Inst::Snare, Inst::Clap, Inst::Ride, Inst::Shaker };

std::vector<int> candidateInstruments (int i, const OnsetFeatures& onset, const TemplateSeparation& s,
                                       const std::vector<float>& thresholds, const InstrumentSet& heardHere,
                                       const InstrumentSet& leadingInLoop)
{
    std::vector<int> candidates;
    std::vector<int> weakestFirst; // template-found drums other than the onset's own, weakest first
    const int best = onset.knn.best;
    if (s.ran)
    {
        // Activations are compared relative to each template's own threshold: a kick's raw
        // activation dwarfs a hat's at the same onset.
        double total = 0.0;
        for (int k = 0; k < s.numTemplates(); ++k)
            if (thresholds[(size_t) k] > 1.0e-6f)
                total += std::max (0.0f, s.activation (k, i)) / thresholds[(size_t) k];

        // (how far above its threshold, instrument), the onset's own class ahead of all others
        std::vector<std::pair<float, int>> passed;
        for (int k = 0; k < s.numTemplates(); ++k)
        {
            const int c = s.templateClasses[(size_t) k];
            if (! templateAddsHits (c, leadingInLoop))
                continue;
            const float threshold = thresholds[(size_t) k];
            const float a = s.activation (k, i);
            if (! templatePutsItsDrumAtOnset (c == best, onset.knn.confidence, a, threshold, total))
                continue;
            passed.push_back ({ c == best ? std::numeric_limits<float>::max() : a / threshold, c });
        }
        std::stable_sort (passed.begin(), passed.end(),
                          [] (const auto& x, const auto& y) { return x.first > y.first; });
        // The onset's own class without a template is added below and needs a place.
        const bool bestAddedLater = ! (best >= 0 && best < numInstruments && s.componentIndex[best] >= 0);
        const int room = maxHitsPerOnset - (bestAddedLater ? 1 : 0);
        if ((int) passed.size() > room)
            passed.resize ((size_t) room);
        // template order, as before the cut
        std::vector<int> order;
        for (int k = 0; k < s.numTemplates(); ++k)
            for (const auto& p : passed)
                if (p.second == s.templateClasses[(size_t) k])
                    order.push_back (p.second);
        candidates = std::move (order);
        for (auto it = passed.rbegin(); it != passed.rend(); ++it)
            if (it->second != best)
                weakestFirst.push_back (it->second);
    }
    const auto holds = [&candidates] (int inst) {
        return std::find (candidates.begin(), candidates.end(), inst) != candidates.end();
    };
    const bool hasTemplate = best >= 0 && best < numInstruments && s.componentIndex[best] >= 0;
    if (! holds (best) && (! hasTemplate || ! s.ran))
        candidates.push_back (best);
    if (candidates.empty())
        candidates.push_back (best);
    // A drum heard at the onset itself (in its own band, or in the mix high-passed over a kick)
    // goes before one that only a template's activation put there: on a full onset the weakest
    // such drum makes room. Without that, a tambourine template in the House groove's shakers took
    // the place of the claps heard over its kicks. Measured on the recorded kits no rule was tuned
    // on, training seeds 2026/11/12: micro-F .678/.675/.662 -> .679/.675/.663, snare .510 -> .514 on
    // seed 2026; tuning kits .689/.680/.666 -> .689/.680/.667. Factory round trip: micro-F .802 ->
    // .804 (each kit left out of the training: .792 -> .794).
    const auto makeRoom = [&] {
        if ((int) candidates.size() < maxHitsPerOnset)
            return true;
        for (int w : weakestFirst)
        {
            const auto at = std::find (candidates.begin(), candidates.end(), w);
            if (at != candidates.end() && ! heardHere[(size_t) w])
            {
                candidates.erase (at);
                return true;
            }
        }
        return false;
    };
    for (int inst : drumsHeardWith)
    {
        const bool clapBesideSnare = inst == Inst::Clap && holds (Inst::Snare); // one of the two is enough
        if (heardHere[(size_t) inst] && ! holds (inst) && ! clapBesideSnare && makeRoom())
            candidates.push_back (inst);
    }
    return candidates;
}

// A stream's hit that turned out to hold no stroke of its own, removed before the hits leave.
constexpr int noHit = -1;

struct HitJob
{
    int onset;
    int inst;
};
} // namespace

float getMinHitSpacingMs (int inst) noexcept
{
    return isTrainedInst (inst) ? minSpacingMs[inst] : 0.0f;
}

float hitLevelFromLevels (const OnsetLevels& levels) noexcept
{
    return (levels.rmsDb + 6.0f) * 0.4f + levels.peakDb * 0.6f;
}

float measureHitLevel (int inst, const std::vector<float>& signal, int startSample)
{
    const LevelBand band = getLevelBand (inst);
    const int n = (int) signal.size();
    if (band.lowHz <= 0.0 && band.highHz <= 0.0)
        return hitLevelFromLevels (measureOnsetLevels (signal.data(), n, startSample));

    // Filtering a window rather than the whole signal keeps every hit's cost the same.
    const int w0 = startSample > levelWindowBefore ? startSample - levelWindowBefore : 0;
    const int w1 = (int) std::min ((long) startSample + levelWindowAfter, (long) n);
    if (w1 <= w0)
        return hitLevelFromLevels (OnsetLevels {}); // nothing of the signal near the hit: silence

    const auto window = zeroPhaseBandFilter (std::vector<float> (signal.begin() + w0, signal.begin() + w1), 44100.0,
                                             band.lowHz, band.highHz);
    return hitLevelFromLevels (measureOnsetLevels (window.data(), (int) window.size(), startSample - w0));
}

bool streamHoldsItsClass (const KnnResult& stream, int inst) noexcept
{
    if (stream.best == inst || ! isTrainedInst (inst))
        return true;
    if (stream.score[inst] > 0.0f)
        return true;
    const bool cymbalWash = stream.best == Inst::Ride || stream.best == Inst::Crash || stream.best == Inst::HatO;
    return inst == Inst::HatC && ! cymbalWash;
}

InstrumentSet findInstrumentsLeadingAnOnset (const std::vector<OnsetFeatures>& features) noexcept
{
    InstrumentSet leading {};
    for (const auto& of : features)
        if (isTrainedInst (of.knn.best))
            leading[(size_t) of.knn.best] = true;
    return leading;
}

bool templateAddsHits (int inst, const InstrumentSet& leadingInLoop) noexcept
{
    if (! isTrainedInst (inst))
        return true;
    const bool soundsOnlyLayered = inst == Inst::Snare || inst == Inst::Clap || inst == Inst::HatC;
    return soundsOnlyLayered || leadingInLoop[(size_t) inst];
}

bool streamNamesAnotherInstrument (const KnnResult& stream, int inst, const InstrumentSet& leadingInLoop) noexcept
{
    if (! isTrainedInst (inst) || stream.best == inst || ! isTrainedInst (stream.best))
        return false;
    // A snare or clap may sound only under another drum (a clap on every kick of a
    // four-on-the-floor): it needs no onset of its own.
    const bool soundsOnlyLayered = stream.best == Inst::Snare || stream.best == Inst::Clap;
    if (! soundsOnlyLayered && ! leadingInLoop[(size_t) stream.best])
        return false;
    // Written so that a non-finite vote names nothing.
    return stream.confidence > 0.65f && stream.score[inst] < 0.2f;
}

float calibratedConfidence (float knnConfidence) noexcept
{
    return std::isfinite (knnConfidence) ? std::pow (std::clamp (knnConfidence, 0.0f, 1.0f), 0.4f) : 0.0f;
}

float levelToVelocity (float referenceLevel, float level, float rangeDb) noexcept
{
    float d = referenceLevel - level;
    if (d < 0.0f)
        d = 0.0f;
    if (d > rangeDb)
        d = rangeDb;
    const float v = std::pow (0.1f, d / std::max (rangeDb, 1.0f));
    return std::isfinite (v) ? std::clamp (v, 0.05f, 1.0f) : 1.0f;
}

namespace
{
// The drums whose fundamental lies under a snare's body (SnareBodyEvidence::lowDrumInDoubt).
bool hasLowFundamental (int inst) noexcept
{
    return inst == Inst::Kick || inst == Inst::TomL || inst == Inst::TomM || inst == Inst::TomH
           || inst == Inst::Conga || inst == Inst::Doum;
}

// The k-NN's other choice for an onset whose snare has no body: its runner-up, unless that is a
// darbuka stroke no onset of the loop leads (the loop's darbuka strokes were renamed: it holds no
// darbuka), then the next in the vote.
int otherChoiceThanTheSnare (const KnnResult& knn, const InstrumentSet& leadingInLoop) noexcept
{
    if (! isDarbukaStroke (knn.second) || leadingInLoop[(size_t) knn.second])
        return knn.second;
    KnnResult without = knn;
    nameAmong (without, [] (int inst) { return inst != Inst::Snare && ! isDarbukaStroke (inst); });
    return without.best == Inst::Snare ? Inst::Other : without.best;
}

bool isTom (int inst) noexcept
{
    return inst == Inst::TomL || inst == Inst::TomM || inst == Inst::TomH;
}

// The tom the k-NN's vote weighs most, or Other where it weighs none.
int tomInTheVote (const KnnResult& knn) noexcept
{
    KnnResult toms = knn;
    nameAmong (toms, isTom);
    return isTom (toms.best) ? toms.best : Inst::Other;
}

// The band under the body of the loop's clearest snare (isALowDrumsStroke): the least among its
// snares found under a cymbal and its hits named a snare that show their body; +inf for none.
float loopSnareUnderDb (const std::vector<float>& mono, const std::vector<OnsetFeatures>& onsetFeatures,
                        const std::vector<HitJob>& jobs, const std::vector<AnalysisHit>& hits,
                        const std::vector<float>& snareUnder, const std::vector<SnareBodyEvidence>& evidence)
{
    float least = std::numeric_limits<float>::infinity();
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        if (hits[j].suggestion != Inst::Snare)
            continue;
        const int i = jobs[j].onset;
        if (snareUnder[(size_t) i] > 0.0f)
            least = std::min (least, measureSnareBody (mono, onsetFeatures[(size_t) i].startSample).underDb);
        else if (snareBodyHolds (evidence[j]))
            least = std::min (least, evidence[j].body.underDb);
    }
    return least;
}

// Snares without a body, and low drums' strokes named a snare: the onset's own class yields to the
// k-NN's other choice (for a low drum, the tom its vote weighs most), a stream's hit goes. The
// snares found under a cymbal were measured so already.
void dropSnaresWithoutBody (const std::vector<float>& mono, const OnsetAnalysis& onsets,
                            const std::vector<OnsetFeatures>& onsetFeatures, const std::vector<HitJob>& jobs,
                            std::vector<AnalysisHit>& hits, const std::vector<float>& snareUnder,
                            const InstrumentSet& leadingInLoop, int numThreads)
{
    const auto measured = [&] (size_t j) {
        return hits[j].suggestion == Inst::Snare && ! (snareUnder[(size_t) jobs[j].onset] > 0.0f);
    };
    std::vector<SnareBodyEvidence> evidence (jobs.size());
    parallelFor ((int) jobs.size(), numThreads, [&] (int index) {
        const size_t j = (size_t) index;
        if (! measured (j))
            return;
        const int i = jobs[j].onset;
        const auto& of = onsetFeatures[(size_t) i];
        auto& e = evidence[j];
        e.body = measureSnareBody (mono, of.startSample);
        e.midRise = onsets.onsets[(size_t) i].bandStrength[1];
        e.lowDrumInDoubt = hasLowFundamental (jobs[j].inst == of.knn.best ? of.knn.second : hits[j].runnerUp);
    });
    const float loopSnare = loopSnareUnderDb (mono, onsetFeatures, jobs, hits, snareUnder, evidence);

    parallelFor ((int) jobs.size(), numThreads, [&] (int index) {
        const size_t j = (size_t) index;
        if (! measured (j))
            return;
        auto& hit = hits[j];
        const auto& of = onsetFeatures[(size_t) jobs[j].onset];
        const bool own = jobs[j].inst == of.knn.best;
        const bool lowDrum = isALowDrumsStroke (evidence[j].body.underDb, loopSnare);
        if (! lowDrum && snareBodyHolds (evidence[j]))
            return;
        const int tom = own && lowDrum ? tomInTheVote (of.knn) : Inst::Other;
        const int other = ! own                ? Inst::Other
                          : tom != Inst::Other ? tom
                                               : otherChoiceThanTheSnare (of.knn, leadingInLoop);
        if (own && isTrainedInst (other))
        {
            hit.suggestion = other;
            hit.confidence = calibratedConfidence (0.5f * of.knn.score[other]);
            hit.runnerUp = Inst::Snare;
            hit.runnerUpScore = of.knn.bestScore;
            hit.level = measureHitLevel (hit.suggestion, mono, of.startSample);
        }
        else
            hit.suggestion = noHit;
    });
}

// The loop's last onset, cut off by the end of the audio while its high band still builds up,
// is a crash: its own class turns into one, and a snare struck with it (a clap or rim click is
// how the k-NN hears the pair) stays where its body shows. A shake swells into its last grain
// as a crash's wash does, so in a loop that holds a shaker an onset heard as one stays one.
void nameCutOffCrash (const std::vector<float>& mono, const OnsetAnalysis& onsets,
                      const std::vector<OnsetFeatures>& onsetFeatures, std::vector<HitJob>& jobs,
                      std::vector<AnalysisHit>& hits)
{
    const int numOnsets = std::min ((int) onsets.onsets.size(), (int) onsetFeatures.size());
    if (numOnsets == 0)
        return;
    int last = 0;
    for (int i = 1; i < numOnsets; ++i)
        if (onsets.onsets[(size_t) i].time > onsets.onsets[(size_t) last].time)
            last = i;
    const auto& of = onsetFeatures[(size_t) last];
    if (of.knn.best == Inst::Shaker && loopHoldsAShaker (onsetFeatures))
        return;
    if (! isCutOffCymbal (measureCutOffBuildUpDb (mono, of.startSample)))
        return;

    int atLast = 0;
    bool hasSnare = false, hasCymbal = false;
    for (size_t j = 0; j < jobs.size(); ++j)
        if (jobs[j].onset == last && hits[j].suggestion != noHit)
        {
            const int c = hits[j].suggestion;
            ++atLast;
            hasSnare = hasSnare || c == Inst::Snare;
            hasCymbal = hasCymbal || c == Inst::HatO || c == Inst::Ride || c == Inst::Crash;
        }
    for (size_t j = 0; j < jobs.size() && ! hasCymbal; ++j)
    {
        auto& hit = hits[j];
        if (jobs[j].onset != last || jobs[j].inst != of.knn.best || hit.suggestion == noHit)
            continue;
        const int was = hit.suggestion;
        hit.suggestion = Inst::Crash;
        hit.confidence = calibratedConfidence (cutOffCymbalConfidence);
        hit.runnerUp = was;
        hit.runnerUpScore = of.knn.bestScore;
        hit.level = measureHitLevel (Inst::Crash, mono, of.startSample);
        hasCymbal = true;
        if (was == Inst::Snare)
            hasSnare = false; // measured again below, as any snare struck with the crash
    }

    SnareBodyEvidence e;
    e.body = measureSnareBody (mono, of.startSample);
    e.midRise = onsets.onsets[(size_t) last].bandStrength[1];
    e.lowDrumInDoubt = hasLowFundamental (of.knn.second);
    if (! hasCymbal || hasSnare || atLast >= maxHitsPerOnset || ! snareBodyHolds (e))
        return;
    AnalysisHit snare;
    snare.time = onsets.onsets[(size_t) last].time;
    snare.onsetStrength = onsets.onsets[(size_t) last].strength;
    snare.onsetScore = of.score;
    snare.features = of.features;
    snare.suggestion = Inst::Snare;
    snare.confidence = calibratedConfidence (coincidentSnareConfidence);
    snare.runnerUp = Inst::Crash;
    snare.level = measureHitLevel (Inst::Snare, mono, of.startSample);
    hits.push_back (snare);
    jobs.push_back ({ last, Inst::Snare });
}

// An onset keeps one hit: where its streams held none of their own, its own class, as the mix
// measures it.
void keepOneHitPerOnset (const std::vector<float>& mono, const std::vector<OnsetFeatures>& onsetFeatures,
                         const std::vector<HitJob>& jobs, std::vector<AnalysisHit>& hits)
{
    std::vector<bool> onsetHasHit (onsetFeatures.size(), false);
    for (size_t j = 0; j < jobs.size(); ++j)
        if (hits[j].suggestion != noHit)
            onsetHasHit[(size_t) jobs[j].onset] = true;
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const int i = jobs[j].onset;
        if (hits[j].suggestion != noHit || onsetHasHit[(size_t) i])
            continue;
        const auto& of = onsetFeatures[(size_t) i];
        auto& hit = hits[j];
        hit.features = of.features;
        hit.suggestion = of.knn.best;
        hit.confidence = calibratedConfidence (of.knn.confidence);
        hit.runnerUp = of.knn.second;
        hit.runnerUpScore = of.knn.secondScore;
        hit.level = measureHitLevel (of.knn.best, mono, of.startSample);
        onsetHasHit[(size_t) i] = true;
    }
}
} // namespace

bool templatePutsItsDrumAtOnset (bool onsetsOwnClass, float knnConfidence, float activation, float threshold,
                                 double totalRelativeActivation) noexcept
{
    if (! (std::isfinite (threshold) && threshold > 1.0e-6f && std::isfinite (activation)))
        return false;
    const bool sureOwn = onsetsOwnClass && knnConfidence >= minSureOwnClassConfidence;
    if (! (activation >= threshold * (sureOwn ? minOwnClassActivation : minActivation)))
        return false;
    return onsetsOwnClass
           || (totalRelativeActivation > 0.0 && activation / threshold >= minActivationShare * totalRelativeActivation);
}

std::vector<AnalysisHit> classifyOnsets (const std::vector<float>& mono, const OnsetAnalysis& onsets,
                                         const std::vector<OnsetFeatures>& onsetFeatures,
                                         const KnnClassifier& classifier, TemplateSeparation& s,
                                         AnalysisResult& result, int numThreads)
{
    const int numOnsets = (int) onsetFeatures.size();
    const std::vector<float> thresholds = s.ran ? componentThresholds (s, onsetFeatures) : std::vector<float>();

    // Per drum that may sound under or over another one's onset, the k-NN-scale confidence of it
    // at each onset (0 for none); empty for the other drums.
    std::array<std::vector<float>, numInstruments> heard;
    std::vector<float>& hatUnder = heard[Inst::HatC];
    hatUnder = findCoincidentHats (onsets.onsets, onsetFeatures);
    heard[Inst::Snare] = findCoincidentSnares (mono, onsets.onsets, onsetFeatures);
    const DrumsOverKick overKick = findDrumsOverKicks (mono, onsetFeatures, classifier, numThreads);
    heard[Inst::Clap] = overKick.clap;
    heard[Inst::Ride] = findRidesUnderHats (mono, onsets.onsets, onsetFeatures);
    const std::vector<float> hatOverRide = findHatsOverRides (mono, onsetFeatures, classifier, numThreads);
    heard[Inst::Shaker] = findShakersOverHandDrums (mono, onsetFeatures, classifier, numThreads);
    for (int i = 0; i < numOnsets; ++i)
    {
        hatUnder[(size_t) i] = std::max ({ hatUnder[(size_t) i], overKick.hat[(size_t) i], hatOverRide[(size_t) i] });
        heard[Inst::Shaker][(size_t) i] = std::max (heard[Inst::Shaker][(size_t) i], overKick.shaker[(size_t) i]);
    }
    const auto isHeardAt = [&heard] (int inst, int onset) {
        const auto& evidence = heard[(size_t) inst];
        return (size_t) onset < evidence.size() && evidence[(size_t) onset] > 0.0f;
    };
    const InstrumentSet leadingInLoop = findInstrumentsLeadingAnOnset (onsetFeatures);
    std::vector<std::vector<int>> candidates ((size_t) numOnsets);
    for (int i = 0; i < numOnsets; ++i)
    {
        InstrumentSet heardHere {};
        for (int inst : drumsHeardWith)
            heardHere[(size_t) inst] = isHeardAt (inst, i);
        candidates[(size_t) i] = candidateInstruments (i, onsetFeatures[(size_t) i], s, thresholds, heardHere, leadingInLoop);
    }

    // A drum's pattern that runs through an onset goes on there, with the given confidence as the
    // evidence: the drum joins the onsets that lack it while they have room. Per onset, whether
    // the pattern runs through it.
    const bool beatKnown = result.bpm > 0.0 && std::isfinite (result.bpm);
    const auto goOnUnderThePattern = [&] (int inst, float confidence, std::vector<float>& evidence) {
        std::vector<bool> has ((size_t) numOnsets, false);
        for (int i = 0; i < numOnsets; ++i)
        {
            const auto& c = candidates[(size_t) i];
            has[(size_t) i] = std::find (c.begin(), c.end(), inst) != c.end();
        }
        const auto inPattern = findDrumPattern (onsets.onsets, has, 60.0 / result.bpm);
        for (int i = 0; i < numOnsets; ++i)
            if (inPattern[(size_t) i] && ! has[(size_t) i] && (int) candidates[(size_t) i].size() < maxHitsPerOnset)
            {
                candidates[(size_t) i].push_back (inst);
                evidence[(size_t) i] = confidence;
            }
        return inPattern;
    };

    // The hat's pattern, as sure as the loop's hats are: under a snare or clap, where the high
    // band alone cannot tell, and at a hat the k-NN was unsure of.
    std::vector<float> hatInPattern ((size_t) numOnsets, 0.0f);
    const float hatPatternConfidence = findHatPatternConfidence (onsets.onsets, onsetFeatures, overKick.hat);
    if (hatPatternConfidence > 0.0f && beatKnown)
    {
        const auto inPattern = goOnUnderThePattern (Inst::HatC, hatPatternConfidence, hatUnder);
        for (int i = 0; i < numOnsets; ++i)
            if (inPattern[(size_t) i])
                hatInPattern[(size_t) i] = hatPatternConfidence;
    }

    // The shaker's, as sure as the loop's own sure shakes: under the kicks, congas and claps that
    // take its onsets.
    const float shakerPatternConfidence = findShakerPatternConfidence (onsetFeatures);
    if (shakerPatternConfidence > 0.0f && beatKnown)
        goOnUnderThePattern (Inst::Shaker, shakerPatternConfidence, heard[Inst::Shaker]);

    // A hat or a shaker found only under another drum's onset keeps to the grid of the loop's
    // high strokes.
    if (beatKnown)
    {
        const auto offTheHatGrid = findOnsetsOffTheHatGrid (onsets.onsets, onsetFeatures, 60.0 / result.bpm);
        for (int i = 0; i < numOnsets; ++i)
            for (int inst : { Inst::HatC, Inst::Shaker })
                if (offTheHatGrid[(size_t) i] && onsetFeatures[(size_t) i].knn.best != inst)
                {
                    auto& c = candidates[(size_t) i];
                    c.erase (std::remove (c.begin(), c.end(), inst), c.end());
                }
    }

    std::vector<HitJob> jobs;
    for (int i = 0; i < numOnsets; ++i)
        for (int c : candidates[(size_t) i])
            jobs.push_back ({ i, c });

    std::vector<AnalysisHit> hits (jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const auto& onset = onsets.onsets[(size_t) jobs[j].onset];
        hits[j].time = onset.time;
        hits[j].onsetStrength = onset.strength;
        hits[j].onsetScore = onsetFeatures[(size_t) jobs[j].onset].score;
    }

    // Hits of the onset's own k-NN class: measured on the mix, no new classification.
    std::vector<size_t> ownJobs;
    std::array<std::vector<size_t>, numInstruments> heardJobs; // per drum heard under or over the onset's own
    std::vector<std::vector<size_t>> streamJobs ((size_t) s.numTemplates());
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        if (jobs[j].inst == onsetFeatures[(size_t) jobs[j].onset].knn.best)
            ownJobs.push_back (j);
        else if (isHeardAt (jobs[j].inst, jobs[j].onset))
            heardJobs[(size_t) jobs[j].inst].push_back (j);
        else
            streamJobs[(size_t) s.componentIndex[jobs[j].inst]].push_back (j);
    }

    parallelFor ((int) ownJobs.size(), numThreads, [&] (int index) {
        const size_t j = ownJobs[(size_t) index];
        const auto& of = onsetFeatures[(size_t) jobs[j].onset];
        auto& hit = hits[j];
        hit.features = of.features;
        hit.suggestion = jobs[j].inst;
        hit.confidence = calibratedConfidence (jobs[j].inst == Inst::HatC
                                                   ? std::max (of.knn.confidence, hatInPattern[(size_t) jobs[j].onset])
                                                   : of.knn.confidence);
        hit.runnerUp = of.knn.second;
        hit.runnerUpScore = of.knn.secondScore;
        hit.level = measureHitLevel (jobs[j].inst, mono, of.startSample);
    });

    // Drums found under another one's onset (a hat under a low drum, a snare under a cymbal, a
    // clap or hat over a kick): what found them (the rise of their own band, the high-passed
    // mix's vote) is the evidence for the confidence, and the mix, in that drum's level band, gives
    // the level.
    const auto fillCoincidentHits = [&] (const std::vector<size_t>& coincidentJobs, int inst,
                                         const std::vector<float>& evidence)
    {
        parallelFor ((int) coincidentJobs.size(), numThreads, [&] (int index) {
            const size_t j = coincidentJobs[(size_t) index];
            const auto& of = onsetFeatures[(size_t) jobs[j].onset];
            auto& hit = hits[j];
            hit.features = of.features;
            hit.suggestion = inst;
            hit.confidence = calibratedConfidence (evidence[(size_t) jobs[j].onset]);
            hit.runnerUp = of.knn.best;
            hit.runnerUpScore = of.knn.bestScore;
            hit.level = measureHitLevel (inst, mono, of.startSample);
        });
    };
    for (int inst : drumsHeardWith)
        fillCoincidentHits (heardJobs[(size_t) inst], inst, heard[(size_t) inst]);

    // Hits of other instruments: classified again on their own stream. A stream's band split
    // is built only when a hit needs it and dropped once that stream's hits are done.
    parallelFor (s.numTemplates(), numThreads, [&] (int k) {
        const auto& list = streamJobs[(size_t) k];
        if (list.empty())
            return;
        const auto& stream = s.streams[(size_t) k];
        const auto split = std::make_unique<ThreeBandSplit> (stream.data(), (int) stream.size());
        for (size_t j : list)
        {
            const int c = jobs[j].inst;
            const auto& of = onsetFeatures[(size_t) jobs[j].onset];
            auto& hit = hits[j];
            hit.features = extractFeatures (*split, of.startSample, of.length);
            const KnnResult r = classifier.classify (hit.features);
            if (streamNamesAnotherInstrument (r, c, leadingInLoop))
            {
                hit.suggestion = r.best;
                hit.confidence = calibratedConfidence (r.confidence * 0.8f);
                hit.runnerUp = c;
                hit.runnerUpScore = r.score[c];
                hit.level = measureHitLevel (r.best, stream, of.startSample);
                continue;
            }
            if (! streamHoldsItsClass (r, c))
            {
                hit.suggestion = noHit;
                continue;
            }
            hit.suggestion = c;
            hit.level = measureHitLevel (c, stream, of.startSample);
            if (r.best == c)
            {
                hit.confidence = calibratedConfidence (r.confidence);
                hit.runnerUp = r.second;
                hit.runnerUpScore = r.secondScore;
            }
            else
            {
                hit.confidence = calibratedConfidence (0.5f * r.score[c]);
                hit.runnerUp = r.best;
                hit.runnerUpScore = r.bestScore;
            }
        }
    });

    dropSnaresWithoutBody (mono, onsets, onsetFeatures, jobs, hits, heard[Inst::Snare], leadingInLoop, numThreads);
    nameCutOffCrash (mono, onsets, onsetFeatures, jobs, hits);
    keepOneHitPerOnset (mono, onsetFeatures, jobs, hits);
    hits.erase (std::remove_if (hits.begin(), hits.end(), [] (const AnalysisHit& h) { return h.suggestion == noHit; }),
                hits.end());
    const auto shakes = findShakesBetweenOnsets (s, onsets.onsets, classifier);
    hits.insert (hits.end(), shakes.begin(), shakes.end());

    if (s.ran)
    {
        for (int k = 0; k < s.numTemplates(); ++k)
        {
            const int c = s.templateClasses[(size_t) k];
            const bool used = std::any_of (hits.begin(), hits.end(), [c] (const AnalysisHit& h) { return h.suggestion == c; });
            if (used)
                result.separatedStreams[c] = std::move (s.streams[(size_t) k]);
            std::vector<float>().swap (s.streams[(size_t) k]);
        }
    }
    return hits;
}

namespace
{
// How much surer than an unsure extra hit the onset's best must be for the extra to go. Two hits
// about as sure leave the onset's drum in doubt, and a hundredth more confidence in another copy
// of the loop (8-bit, another rate) must not decide which stays. 0 and 0.05 did as well on the
// tuning kits (0.1 a little worse); 0 let an 8-bit copy keep two hits its original lost.
constexpr float minSurerLead = 0.05f;
} // namespace

bool keepsUnsureExtraHits (int inst) noexcept
{
    switch (inst)
    {
        case Inst::Kick:
        case Inst::HatC:
        case Inst::Ride:
        case Inst::Shaker:
        case Inst::Cowbell:
        case Inst::Clave:
        case Inst::Conga:
        case Inst::Bongo:
            return true;
        default:
            return false;
    }
}

void finaliseHits (std::vector<AnalysisHit>& hits, const AnalysisOptions& options, bool stemsLoaded,
                   AnalysisResult& result)
{
    // Equal times keep their list order and then go by instrument, so the ids never depend on
    // how the sort happens to break ties.
    std::stable_sort (hits.begin(), hits.end(), [] (const AnalysisHit& a, const AnalysisHit& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.suggestion < b.suggestion;
    });

    std::vector<AnalysisHit> kept;
    kept.reserve (hits.size());
    int lastKept[numInstruments];
    std::fill (std::begin (lastKept), std::end (lastKept), -1);
    for (auto& h : hits)
    {
        const int c = instSlot (h.suggestion);
        if (lastKept[c] >= 0)
        {
            auto& previous = kept[(size_t) lastKept[c]];
            if (h.time == previous.time)
            {
                // One instrument sounds once per instant: two hits would export a doubled note.
                if (h.confidence > previous.confidence)
                    previous = h;
                continue;
            }
            const double gapMs = (h.time - previous.time) * 1000.0;
            if (! stemsLoaded && gapMs < getMinHitSpacingMs (c) && h.level < previous.level + 1.0f)
                continue;
        }
        lastKept[c] = (int) kept.size();
        kept.push_back (h);
    }
    hits.clear();
    hits.shrink_to_fit();

    // Hits of one instant lie side by side; an unsure one of a drum whose unsure extras are
    // mostly wrong goes where a clearly surer hit shares its instant (a stem holds one drum: none
    // there).
    if (! stemsLoaded)
    {
        std::vector<AnalysisHit> sure;
        sure.reserve (kept.size());
        for (size_t first = 0, end = 0; first < kept.size(); first = end)
        {
            float best = kept[first].confidence;
            for (end = first + 1; end < kept.size() && kept[end].time == kept[first].time; ++end)
                best = std::max (best, kept[end].confidence);
            for (size_t i = first; i < end; ++i)
            {
                const auto& h = kept[i];
                if (! (best > h.confidence + minSurerLead && h.confidence < options.confidenceThreshold
                       && ! keepsUnsureExtraHits (h.suggestion)))
                    sure.push_back (h);
            }
        }
        kept.swap (sure);
    }

    float instrumentReference[numInstruments];
    {
        std::vector<float> levels[numInstruments];
        std::vector<float> all;
        all.reserve (kept.size());
        for (const auto& h : kept)
        {
            levels[instSlot (h.suggestion)].push_back (h.level);
            all.push_back (h.level);
        }
        // The loudest hit is the reference: a percentile below it sent every hit above it to
        // 1.0, a pile-up of full velocities in every busy lane.
        for (int j = 0; j < numInstruments; ++j)
            instrumentReference[j] = levels[j].empty() ? 0.0f : quantile (std::move (levels[j]), 1.0f);
        const float globalReference = all.empty() ? 0.0f : quantile (std::move (all), 1.0f);
        if (! options.perInstrumentLevels)
            std::fill (std::begin (instrumentReference), std::end (instrumentReference), globalReference);
    }

    int flaggedCount = 0;
    result.hits.clear();
    result.hits.reserve (kept.size());
    int id = 0;
    for (auto& h : kept)
    {
        h.id = ++id;
        h.velocity = levelToVelocity (instrumentReference[instSlot (h.suggestion)], h.level, options.velocityRangeDb);
        if (h.confidence < options.confidenceThreshold && ! (stemsLoaded && h.confidence >= 0.9f))
        {
            h.flagged = true;
            h.inst = Inst::Other;
            ++flaggedCount;
        }
        else
        {
            h.flagged = false;
            h.inst = h.suggestion;
        }
        result.hits.push_back (static_cast<const Hit&> (h));
    }

    bool present[Inst::Other] = {};
    for (const auto& h : result.hits)
        if (isTrainedInst (h.inst))
            present[h.inst] = true;
    const int instrumentCount = (int) std::count (std::begin (present), std::end (present), true);

    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    result.summary = juce::String ((int) result.hits.size()) + " hits" + dot + juce::String (instrumentCount)
                     + " instruments" + dot + juce::String (flaggedCount) + " flagged" + dot
                     + juce::String (result.bpm, 1) + " BPM";
}
