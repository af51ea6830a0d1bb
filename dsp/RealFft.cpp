#include "dsp/RealFft.h"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

struct RealFftPlans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    float scale = 1.0f;
};

namespace
{
constexpr int maxOrder = 30;

// FFTW's planner is not thread-safe, so plans are made under one lock and then kept for the
// life of the process; executing a plan on new arrays is thread-safe. ESTIMATE plans choose
// the same algorithm on every run, which keeps every result reproducible.
std::mutex& plannerLock()
{
    // The FFTW library may be shared with other plug-ins in the host, whose planning our lock
    // cannot order: FFTW's own planner lock covers them too.
    static const bool plannerMadeThreadSafe = [] {
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) plannerMadeThreadSafe;
    static std::mutex m;
    return m;
}

std::array<std::atomic<const RealFftPlans*>, maxOrder + 1>& planTable()
{
    static std::array<std::atomic<const RealFftPlans*>, maxOrder + 1> table {};
    return table;
}

float* allocateFloats (int n)
{
    auto* p = static_cast<float*> (fftwf_malloc (sizeof (float) * (size_t) n));
    std::memset (p, 0, sizeof (float) * (size_t) n);
    return p;
}

// Runs a unit impulse forward and back; the first output tells how the pair scales.
float calibrate (const RealFftPlans& plans, int size)
{
    float* time = allocateFloats (size);
    float* freq = allocateFloats (2 * (size / 2 + 1));
    time[0] = 1.0f;
    fftwf_execute_dft_r2c (plans.forward, time, reinterpret_cast<fftwf_complex*> (freq));
    fftwf_execute_dft_c2r (plans.inverse, reinterpret_cast<fftwf_complex*> (freq), time);
    const float first = time[0];
    fftwf_free (time);
    fftwf_free (freq);
    return std::abs (first) > 1.0e-9f ? 1.0f / first : 1.0f;
}

const RealFftPlans* getPlans (int order)
{
    auto& slot = planTable()[(size_t) order];
    if (const auto* existing = slot.load (std::memory_order_acquire))
        return existing;

    const std::lock_guard<std::mutex> lock (plannerLock());
    if (const auto* existing = slot.load (std::memory_order_acquire))
        return existing;

    const int size = 1 << order;
    float* time = allocateFloats (size);
    float* freq = allocateFloats (2 * (size / 2 + 1));
    auto* plans = new RealFftPlans();
    plans->forward = fftwf_plan_dft_r2c_1d (size, time, reinterpret_cast<fftwf_complex*> (freq), FFTW_ESTIMATE);
    plans->inverse = fftwf_plan_dft_c2r_1d (size, reinterpret_cast<fftwf_complex*> (freq), time, FFTW_ESTIMATE);
    fftwf_free (time);
    fftwf_free (freq);
    plans->scale = calibrate (*plans, size);

    // Kept until the process ends: instances on other threads may hold them at any time.
    slot.store (plans, std::memory_order_release);
    return plans;
}

int clampOrder (int order) noexcept
{
    return order < 0 ? 0 : (order > maxOrder ? maxOrder : order);
}
} // namespace

RealFft::RealFft (int order)
    : size (1 << clampOrder (order)),
      plans (getPlans (clampOrder (order)))
{
    timeBuffer = allocateFloats (size);
    freqBuffer = allocateFloats (2 * (size / 2 + 1));
    scale = plans->scale;
}

RealFft::~RealFft()
{
    fftwf_free (timeBuffer);
    fftwf_free (freqBuffer);
}

void RealFft::forward (const float* frame, float* re, float* im) noexcept
{
    std::memcpy (timeBuffer, frame, sizeof (float) * (size_t) size);
    fftwf_execute_dft_r2c (plans->forward, timeBuffer, reinterpret_cast<fftwf_complex*> (freqBuffer));
    const int numBins = size / 2 + 1;
    for (int k = 0; k < numBins; ++k)
    {
        re[k] = freqBuffer[2 * k];
        im[k] = freqBuffer[2 * k + 1];
    }
}

void RealFft::inverse (const float* re, const float* im, float* out) noexcept
{
    const int numBins = size / 2 + 1;
    for (int k = 0; k < numBins; ++k)
    {
        freqBuffer[2 * k] = re[k];
        freqBuffer[2 * k + 1] = im[k];
    }
    // The real-output transform reads only the non-negative half: the other half of a real
    // signal's spectrum is its mirror image, conjugated.
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (freqBuffer), timeBuffer);
    for (int j = 0; j < size; ++j)
        out[j] = timeBuffer[j] * scale;
}
