#include "analysis/ShakesBetweenOnsets.h"

#include "GrooveThroughKit.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The rise at a frame reads as at an onset: the largest of the frame before to two after, less
// 0.8 of the one three before; nothing at the edges, and never a value that is not a number.
TEST (ShakesBetweenOnsets, ActivationRisesReadAsAtAnOnset)
{
    TemplateSeparation s;
    s.templateClasses = { Inst::Shaker };
    s.numFrames = 10;
    // template 0, then the residual row
    s.activations = { 0, 0, 0, 0, 5, 10, 8, 6, 4, 0, //
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const auto r = activationRises (s, 0);
    ASSERT_EQ (r.size(), 10u);
    const float expected[] = { 0, 0, 0, 10, 10, 10, 10, 8 - 0.8f * 5, 0, 0 };
    for (size_t f = 0; f < 10; ++f)
        EXPECT_FLOAT_EQ (r[f], expected[f]) << "frame " << f;

    s.activations[3] = std::numeric_limits<float>::quiet_NaN();
    for (float rise : activationRises (s, 0))
        EXPECT_TRUE (rise >= 0.0f);
    EXPECT_EQ (activationRises (s, 1), std::vector<float> (10, 0.0f)); // no such template
}

// The House groove through the Deep House kit: a soft shaker on every other sixteenth, half of them
// a sixteenth after the kick and clap, the others under the open hat's wash. Of its 32 shakes the
// mix has an onset at 10, and 2 were named a shaker; the shaker's template holds those after the
// kick and clap too.
TEST (ShakesBetweenOnsets, AShakeAfterAKickAndClapIsFound)
{
    const auto a = analyseFactoryGroove ("House Basic", "Deep House Snap");
    ASSERT_TRUE (a.has_value());
    const auto shakes = strokesNamedAs (a->groove, a->result, Inst::Shaker, Inst::Shaker);
    EXPECT_EQ (shakes.strokes, 32);
    EXPECT_GE (shakes.named, 10);
    // every shaker named is one of the groove's
    EXPECT_EQ (countNamed (a->result, Inst::Shaker), shakes.named);
}
