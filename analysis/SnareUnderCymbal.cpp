#include "analysis/SnareUnderCymbal.h"

#include "analysis/BandFilter.h"
#include "analysis/LevelBands.h"
#include "dsp/DspRoutines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The snare's body: below a hat's or shaker's noise, above a kick's fundamental.
constexpr double snareBodyLowHz = 150.0;
constexpr double snareBodyHighHz = 300.0;
// The band below it, where a tom's or kick's fundamental lies.
constexpr double underBodyLowHz = 50.0;
// The snare wires' rattle.
constexpr double wiresLowHz = 2000.0;
constexpr double wiresHighHz = 6000.0;

// Samples measured after the attack (46 ms) and the stretch before it compared with them.
constexpr int bodyWindowAfter = 2048;
constexpr int bodyWindowBeforeStart = 2048;
constexpr int bodyWindowBeforeEnd = 256;
// Filtered around the windows so the filter's own start and end stay out of them.
constexpr int bodyFilterMargin = 4096;

constexpr float minSnareMidRise = 0.2f;
// A snare under a cymbal: its body stands out of the loop's onsets that such strokes lead and rises
// out of the stretch before the stroke.
constexpr float minBodyShareAboveTypicalDb = 2.0f;
constexpr float minBodyRiseDb = 8.0f;
// A snare's body stands well above the band under it; a low tom's fundamental fills that band
// as fully as the body band (its second partial), and so does whatever thumps under a hat.
constexpr float maxUnderBodyDb = -6.0f;
// Over a snare's body the wires' band (2-6 kHz) stands some dB at most, even with the cymbal's
// noise in it; a cymbal alone, or a rim click's faint body under it, leaves that band far louder.
constexpr float maxWiresOverBodyDb = 12.0f;

constexpr float maxSnareUnderBodyDb = 10.0f;
constexpr float minSnareBodyRiseDb = 3.0f;
constexpr float minSnareWiresDb = -18.0f;

// The strokes a snare struck with them leaves its onset to: the cymbals (the high band's
// instruments), a rim click, a bongo and a clap.
bool mayLeadASnare (int inst) noexcept
{
    return getLevelBandKind (inst) == LevelBandKind::high || inst == Inst::Rim || inst == Inst::Bongo
           || inst == Inst::Clap;
}
} // namespace

SnareBody measureSnareBody (const std::vector<float>& mono, int start)
{
    const int n = (int) mono.size();
    SnareBody m;
    if (start < 0 || start >= n)
        return m;
    const int w0 = std::max (0, start - bodyFilterMargin);
    const int w1 = (int) std::min ((long) n, (long) start + bodyFilterMargin);
    const auto bands = zeroPhaseBandFilters (mono.data() + w0, w1 - w0, 44100.0,
                                             { { snareBodyLowHz, snareBodyHighHz }, { underBodyLowHz, snareBodyLowHz },
                                               { wiresLowHz, wiresHighHz } });
    const auto& body = bands[0];
    const auto& under = bands[1];
    const auto& wires = bands[2];
    double after = 0.0, before = 0.0, all = 0.0, underAfter = 0.0, wiresAfter = 0.0;
    int afterCount = 0, beforeCount = 0;
    for (int k = w0; k < w1; ++k)
    {
        const int offset = k - start;
        const double b = (double) body[(size_t) (k - w0)];
        if (offset >= 0 && offset < bodyWindowAfter)
        {
            after += b * b;
            underAfter += (double) under[(size_t) (k - w0)] * (double) under[(size_t) (k - w0)];
            wiresAfter += (double) wires[(size_t) (k - w0)] * (double) wires[(size_t) (k - w0)];
            all += (double) mono[(size_t) k] * (double) mono[(size_t) k];
            ++afterCount;
        }
        else if (offset >= -bodyWindowBeforeStart && offset < -bodyWindowBeforeEnd)
        {
            before += b * b;
            ++beforeCount;
        }
    }
    constexpr double floor = 1.0e-12;
    if (! (all > floor))
        return m; // silence after the onset: no body to speak of
    m.shareDb = (float) (10.0 * std::log10 ((after + floor) / (all + floor)));
    const double afterMean = (after + floor) / std::max (1, afterCount);
    const double beforeMean = (before + floor) / std::max (1, beforeCount);
    m.riseDb = (float) (10.0 * std::log10 (afterMean / beforeMean));
    m.underDb = (float) (10.0 * std::log10 ((underAfter + floor) / (after + floor)));
    m.shareAboveDb = (float) (10.0 * std::log10 ((after + floor) / (std::max (after, all - underAfter) + floor)));
    m.wiresDb = (float) (10.0 * std::log10 ((wiresAfter + floor) / (after + floor)));
    if (! std::isfinite (m.shareDb) || ! std::isfinite (m.riseDb) || ! std::isfinite (m.underDb)
        || ! std::isfinite (m.wiresDb) || ! std::isfinite (m.shareAboveDb))
        return {};
    return m;
}

bool snareBodyHolds (const SnareBodyEvidence& e) noexcept
{
    const auto& b = e.body;
    if (! (e.midRise >= minSnareMidRise) && b.riseDb < minSnareBodyRiseDb)
        return false;
    if (b.wiresDb < minSnareWiresDb || b.shareAboveDb < minSnareBodyShareDb)
        return false;
    // A tom or conga the k-NN weighed against the snare: its fundamental fills the band under
    // the body far beyond what even a fat snare puts there.
    return ! (e.lowDrumInDoubt && b.underDb > maxSnareUnderBodyDb);
}

bool isALowDrumsStroke (float underDb, float loopSnareUnderDb) noexcept
{
    return underDb > lowDrumUnderBodyDb && underDb > loopSnareUnderDb + lowDrumOverLoopSnareDb;
}

std::vector<float> findCoincidentSnares (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                                         const std::vector<OnsetFeatures>& features)
{
    const size_t n = std::min (onsets.size(), features.size());
    std::vector<float> snareConfidence (features.size(), 0.0f);
    std::vector<size_t> leadingOnsets;
    for (size_t i = 0; i < n; ++i)
        if (mayLeadASnare (features[i].knn.best))
            leadingOnsets.push_back (i);
    if (leadingOnsets.size() < 2)
        return snareConfidence;

    std::vector<SnareBody> bodies;
    bodies.reserve (leadingOnsets.size());
    std::vector<float> shares;
    for (size_t i : leadingOnsets)
    {
        bodies.push_back (measureSnareBody (mono, features[i].startSample));
        shares.push_back (bodies.back().shareDb);
    }
    const float typicalShare = quantile (std::move (shares), 0.5f);
    for (size_t j = 0; j < leadingOnsets.size(); ++j)
    {
        const size_t i = leadingOnsets[j];
        const float mid = onsets[i].bandStrength[1];
        if (std::isfinite (mid) && mid > 0.0f && bodies[j].shareDb >= typicalShare + minBodyShareAboveTypicalDb
            && bodies[j].riseDb >= minBodyRiseDb && bodies[j].underDb <= maxUnderBodyDb
            && bodies[j].wiresDb <= maxWiresOverBodyDb)
            snareConfidence[i] = coincidentSnareConfidence;
    }
    return snareConfidence;
}
