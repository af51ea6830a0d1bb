#include "training/SharedClassifier.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "engine/DrumSynthVoice.h"
#include "engine/Kit.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int hitStart = 4096;
constexpr int length = 44100;

// The kit's patch struck once, alone, as the engine plays it.
int nameOfKitPatch (const KnnClassifier& classifier, const SynthPatch& patch, float velocity, std::uint32_t voiceSeed)
{
    std::vector<float> x ((size_t) length, 0.0f);
    const auto hit = renderPatch (patch, 44100.0, length - hitStart, velocity, 0.0f, 1.0f, voiceSeed);
    for (size_t i = 0; i < hit.size() && hitStart + i < x.size(); ++i)
        x[hitStart + i] = hit[i];
    return classifier.classify (computeHitFeatures (x.data(), length, hitStart - 88, 11025)).best;
}
} // namespace

// The factory kits shape their patches far from the factory ones (a sub kick of half a second
// and more, a doum tuned down, a hat with a ride's decay); the classifier knew only the factory
// patches and named a quarter of the kits' own kicks a tom or a doum. The patches a kit sets,
// struck alone at a soft and a hard velocity, are named after their slot: every kick, and all
// but a few strikes of the rest (a tuned-down doum sits close to a low tom, a soft high tom
// close to the middle one). Without the kits' patches in the training, 8 of the 88 strikes
// were named wrong, a kick among them.
TEST (FactoryKitClassification, KitsOwnPatchesAreNamedAfterTheirSlot)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    int strikes = 0, right = 0;
    auto wrong = ::testing::Message() << "named wrong:";
    for (const auto& kit : createFactoryKits())
        for (int inst = 0; inst < Inst::Other; ++inst)
        {
            if (! kit.hasPatch[(size_t) inst])
                continue;
            for (const float velocity : { 0.45f, 1.0f })
            {
                const int named = nameOfKitPatch (*classifier, kit.patch[(size_t) inst], velocity, 77u + (std::uint32_t) inst);
                ++strikes;
                right += named == inst;
                if (named != inst)
                    wrong << " " << kit.name << " " << getInstInfo (inst).key << " (velocity " << velocity << ") as "
                          << getInstInfo (named).key << ";";
                if (inst == Inst::Kick)
                {
                    EXPECT_EQ (named, inst) << kit.name << " kick at velocity " << velocity << " named "
                                            << getInstInfo (named).key;
                }
            }
        }
    ASSERT_GT (strikes, 80);
    EXPECT_LE (strikes - right, 5) << wrong;
}
