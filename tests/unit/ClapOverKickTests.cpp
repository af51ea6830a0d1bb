#include "analysis/ClapOverKick.h"

#include "analysis/AnalysisPipeline.h"
#include "core/AudioExport.h"
#include "core/FactoryGrooves.h"
#include "engine/Engine.h"
#include "engine/Kit.h"
#include "model/InstrumentTable.h"
#include "training/SharedClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The factory House groove through a factory kit, as an exported loop: a kick on every beat, the
// clap on two and four, open hats and shakers between. The clap never sounds alone, so no
// template holds it, and before the clap was heard over the kick each of those beats read as a
// kick alone (none of the eight claps was found). The kicks on one and three gain no clap.
TEST (ClapOverKick, TheClapsOnTheKicksOfAFourOnTheFloorAreFound)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    const auto grooves = createFactoryGrooves();
    const auto kits = createFactoryKits();
    const auto groove = std::find_if (grooves.begin(), grooves.end(), [] (const Groove& g) { return g.name == "House Basic"; });
    const auto kit = std::find_if (kits.begin(), kits.end(), [] (const Kit& k) { return k.name == "Boom Bap Dusty"; });
    ASSERT_NE (groove, grooves.end());
    ASSERT_NE (kit, kits.end());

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
    const double beatSec = 60.0 / groove->bpm;
    AnalysisInput in;
    in.sampleRate = 44100.0;
    in.mix = renderResynthBounce (*engine, hits, groove->loopBeats * beatSec, in.sampleRate);
    const auto r = runAnalysisPipeline (in, AnalysisOptions {}, *classifier, {}, {}, 1);

    int clapsFound = 0, clapsOnKicksAlone = 0;
    for (int b = 0; b < (int) groove->loopBeats; ++b)
    {
        const bool clapped = std::any_of (r.hits.begin(), r.hits.end(), [&] (const Hit& h) {
            return h.suggestion == Inst::Clap && std::abs (h.time - b * beatSec) < 0.03;
        });
        (b % 2 == 1 ? clapsFound : clapsOnKicksAlone) += clapped ? 1 : 0;
    }
    EXPECT_GE (clapsFound, 6);
    EXPECT_EQ (clapsOnKicksAlone, 0);
}
