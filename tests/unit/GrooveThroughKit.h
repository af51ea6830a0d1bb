#pragma once

// Renders a factory groove through a factory kit, as an exported loop is, for tests that analyse
// the product's own sounds as a dropped loop.

#include "analysis/AnalysisPipeline.h"
#include "core/AudioExport.h"
#include "core/FactoryGrooves.h"
#include "engine/Engine.h"
#include "engine/Kit.h"
#include "training/SharedClassifier.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// The factory groove of that name; nullopt when there is none.
inline std::optional<Groove> findFactoryGroove (const char* grooveName)
{
    for (auto& g : createFactoryGrooves())
        if (g.name == grooveName)
            return g;
    return std::nullopt;
}

// A factory groove through a factory kit, as an exported loop, analysed as a dropped one.
inline AnalysisResult analyseGrooveThroughKit (const char* grooveName, const char* kitName, double& beatSec, int& beats)
{
    const auto classifier = getSharedClassifier();
    const auto groove = findFactoryGroove (grooveName);
    const auto kits = createFactoryKits();
    const auto kit = std::find_if (kits.begin(), kits.end(), [&] (const Kit& k) { return k.name == kitName; });
    if (classifier == nullptr || ! groove || kit == kits.end())
        return {};

    auto engine = std::make_unique<Engine>();
    applyKit (*engine, *kit);
    std::vector<Hit> hits;
    for (const auto& g : groove->hits)
    {
        Hit h;
        h.id = (int) hits.size() + 1;
        h.time = g.time;
        h.velocity = g.velocity;
        h.inst = h.suggestion = g.inst;
        h.confidence = 1.0f;
        hits.push_back (h);
    }
    beatSec = 60.0 / groove->bpm;
    beats = (int) groove->loopBeats;
    AnalysisInput in;
    in.sampleRate = 44100.0;
    in.mix = renderResynthBounce (*engine, hits, groove->loopBeats * beatSec, in.sampleRate);
    return runAnalysisPipeline (in, AnalysisOptions {}, *classifier, {}, {}, 1);
}


// Whether the groove strikes, at `time`, an instrument that isInst accepts.
template <typename IsInst>
bool grooveStrikesAt (const Groove& groove, double time, IsInst isInst)
{
    return std::any_of (groove.hits.begin(), groove.hits.end(),
                        [&] (const auto& h) { return isInst (h.inst) && std::abs (h.time - time) < 1.0e-6; });
}

// Whether the analysis named `inst` within 30 ms of `time`.
inline bool namedNear (const AnalysisResult& r, int inst, double time)
{
    return std::any_of (r.hits.begin(), r.hits.end(),
                        [&] (const Hit& h) { return h.suggestion == inst && std::abs (h.time - time) < 0.03; });
}

// The analysis's hits named `inst`.
inline int countNamed (const AnalysisResult& r, int inst)
{
    return (int) std::count_if (r.hits.begin(), r.hits.end(), [inst] (const Hit& h) { return h.suggestion == inst; });
}

// The groove's strokes of `struck` that the analysis named `named` within 30 ms, of how many.
struct StrokesNamed
{
    int strokes = 0, named = 0;
};

inline StrokesNamed strokesNamedAs (const Groove& groove, const AnalysisResult& r, int struck, int named)
{
    StrokesNamed s;
    for (const auto& g : groove.hits)
        if (g.inst == struck)
        {
            ++s.strokes;
            s.named += namedNear (r, named, g.time) ? 1 : 0;
        }
    return s;
}

// A factory groove with its analysis through a factory kit; nullopt when either is missing.
struct GrooveAnalysed
{
    Groove groove;
    AnalysisResult result;
    double beatSec = 0.0;
    int beats = 0;
};

inline std::optional<GrooveAnalysed> analyseFactoryGroove (const char* grooveName, const char* kitName)
{
    auto groove = findFactoryGroove (grooveName);
    if (! groove)
        return std::nullopt;
    GrooveAnalysed a { std::move (*groove), {}, 0.0, 0 };
    a.result = analyseGrooveThroughKit (grooveName, kitName, a.beatSec, a.beats);
    return a;
}
