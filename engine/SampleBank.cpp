/*
 * Holds a list of velocity layers, fixed at construction, and picks a layer by velocity and a
 * sample within it for each hit. The constructor drops empty layers and orders the rest by lower
 * bound, which findLayer's first-match scan relies on. pickSample takes a layer index and a
 * per-layer counter array from the caller.
 */
#include "engine/SampleBank.h"

#include <algorithm>
#include <cmath>

namespace
{
std::vector<VelocityLayer> withoutEmptyLayersSorted (std::vector<VelocityLayer> layers)
{
    layers.erase (std::remove_if (layers.begin(), layers.end(),
                                  [] (const VelocityLayer& l) { return l.samples.empty(); }),
                  layers.end());
    // stable_sort keeps layers with equal lower bounds in input order.
    std::stable_sort (layers.begin(), layers.end(),
                      [] (const VelocityLayer& a, const VelocityLayer& b) { return a.lo < b.lo; });
    return layers;
}
} // namespace

SampleBank::SampleBank (std::vector<VelocityLayer> layersIn)
    : layers (withoutEmptyLayersSorted (std::move (layersIn)))
{
}

int SampleBank::findLayer (float velocity) const noexcept
{
    if (layers.empty())
        return -1;

    // NaN is taken as velocity 0.
    const float v = std::isnan (velocity) ? 0.0f : velocity;

    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].lo <= v && v <= layers[i].hi)
            return (int) i;

    // Outside every layer the nearest edge wins; e.g. velocity 0.9 with layers 0..0.3 and 0.5..0.8
    // gives distances 0.6 and 0.1, so the second.
    float bestDistance = 1.0e9f;
    int best = 0;
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const float distance = v < layers[i].lo ? layers[i].lo - v : v - layers[i].hi;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = (int) i;
        }
    }
    return best;
}

const SampleData* SampleBank::pickSample (int layer, RoundRobinCounters& counters) const noexcept
{
    if (layer < 0 || layer >= (int) layers.size() || layers[(size_t) layer].samples.empty())
        return nullptr;

    const auto& samples = layers[(size_t) layer].samples;
    if (samples.size() == 1 || layer >= (int) counters.size())
        return samples.front().get();

    // Relaxed order suffices, since the count orders no other memory.
    const std::uint32_t n = counters[(size_t) layer].fetch_add (1, std::memory_order_relaxed);
    return samples[n % samples.size()].get();
}
