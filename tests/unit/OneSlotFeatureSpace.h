#pragma once

// Hand-made classifier examples that vary only the first feature slot (the centroid, weight 1.3)
// and keep the others at 0: positions on one line stand for sounds, so a test can say how far
// apart two sounds are.

#include "analysis/KnnClassifier.h"

namespace one_slot
{
inline FeatureVector at (float centroid)
{
    FeatureVector f;
    f[0] = centroid;
    return f;
}

// Kicks around 0, snares around 10, closed hats around 20, eight of each 0.25 apart.
inline KnnClassifier kickSnareHat()
{
    KnnClassifier c;
    for (int i = 0; i < 8; ++i)
    {
        c.addPendingExample (at (0.0f + 0.25f * (float) i), Inst::Kick, 1.0f);
        c.addPendingExample (at (10.0f + 0.25f * (float) i), Inst::Snare, 1.0f);
        c.addPendingExample (at (20.0f + 0.25f * (float) i), Inst::HatC, 1.0f);
    }
    c.finalise();
    return c;
}
} // namespace one_slot
