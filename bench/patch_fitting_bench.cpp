// Cost of fitting a patch to a hit (a user's click on the message thread): a whole
// fitPatchMacros on a 0.8 s window, and its measuring step alone, for a few factory sounds.

#include "model/InstrumentTable.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"
#include "engine/PatchFitting.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int window = 35280;

std::vector<float> referenceOf (int inst)
{
    return renderPatch (getFactoryPatch (inst), 44100.0, window, 0.9f, 3.0f, 1.2f, 99u);
}

void fitHit (benchmark::State& state)
{
    const int inst = (int) state.range (0);
    const auto ref = referenceOf (inst);
    for (auto _ : state)
        benchmark::DoNotOptimize (fitPatchMacros (getFactoryPatch (inst), ref.data(), window, 44100.0));
    state.SetLabel (getInstInfo (inst).key);
}

void measureHit (benchmark::State& state)
{
    const int inst = (int) state.range (0);
    const auto ref = referenceOf (inst);
    for (auto _ : state)
        benchmark::DoNotOptimize (measureSound (ref.data(), window));
    state.SetLabel (getInstInfo (inst).key);
}

void fitHitAt48k (benchmark::State& state)
{
    const auto ref = renderPatch (getFactoryPatch (Inst::Snare), 48000.0, 38400, 0.9f, 0.0f, 1.0f, 99u);
    for (auto _ : state)
        benchmark::DoNotOptimize (fitPatchMacros (getFactoryPatch (Inst::Snare), ref.data(), 38400, 48000.0));
}
} // namespace

BENCHMARK (fitHit)->Arg (Inst::Kick)->Arg (Inst::Snare)->Arg (Inst::HatO)->Arg (Inst::Conga)->Unit (benchmark::kMillisecond);
BENCHMARK (measureHit)->Arg (Inst::Kick)->Arg (Inst::Snare)->Arg (Inst::HatO)->Arg (Inst::Conga)->Unit (benchmark::kMillisecond);
BENCHMARK (fitHitAt48k)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
