/*
 * Factorises a non-negative F x T matrix V into W x H with multiplicative updates, and provides
 * the reconstruction, normalisation and mask helpers used around it. runNmf normalises the given
 * templates and seeds H by projecting V onto them. Each iteration then updates H from the ratio V
 * / (W x H). From basisUpdateStart on, it also updates W, renormalises, pulls every column but the
 * last back towards the starting templates, and renormalises again. The small kernels carry the
 * inner loops over one row of T values, and all matrices are row-major with W indexed f * K + k.
 */
#include "analysis/Nmf.h"

#include <algorithm>
#include <cmath>

namespace
{
// The element-wise kernels below work in fixed chunks of eight on non-aliasing pointers, a
// shape the compiler turns into SIMD code at the project's optimisation level. Each lane does
// the same single IEEE operations as the scalar form, so results do not depend on it.
constexpr int chunk = 8;

// dst[t] += w x src[t]
void addScaled (float* __restrict dst, const float* __restrict src, float w, int n) noexcept
{
    int t = 0;
    for (; t + chunk <= n; t += chunk)
        for (int l = 0; l < chunk; ++l)
            dst[t + l] += w * src[t + l];
    // The tail handles the n % 8 elements the chunks leave: for n = 19, sixteen go through the
    // chunked loop and three through this one.
    for (; t < n; ++t)
        dst[t] += w * src[t];
}

// q[t] = v[t] / q[t]
void divideInto (float* __restrict q, const float* __restrict v, int n) noexcept
{
    int t = 0;
    for (; t + chunk <= n; t += chunk)
        for (int l = 0; l < chunk; ++l)
            q[t + l] = v[t + l] / q[t + l];
    for (; t < n; ++t)
        q[t] = v[t] / q[t];
}

// h[t] = h[t] x num[t] / den
void multiplyRatio (float* __restrict h, const float* __restrict num, float den, int n) noexcept
{
    int t = 0;
    for (; t + chunk <= n; t += chunk)
        for (int l = 0; l < chunk; ++l)
            h[t + l] = h[t + l] * num[t + l] / den;
    for (; t < n; ++t)
        h[t] = h[t] * num[t] / den;
}

// dst[t] = w x a[t] / b[t]
void scaledQuotient (float* __restrict dst, float w, const float* __restrict a, const float* __restrict b, int n) noexcept
{
    int t = 0;
    for (; t + chunk <= n; t += chunk)
        for (int l = 0; l < chunk; ++l)
            dst[t + l] = w * a[t + l] / b[t + l];
    for (; t < n; ++t)
        dst[t] = w * a[t] / b[t];
}

void scale (float* __restrict x, float s, int n) noexcept
{
    int t = 0;
    for (; t + chunk <= n; t += chunk)
        for (int l = 0; l < chunk; ++l)
            x[t + l] *= s;
    for (; t < n; ++t)
        x[t] *= s;
}

// sum over t of a[t] x b[t] in double. Four interleaved partial sums (combined in a fixed
// order) break the serial add chain so the loop runs at throughput instead of latency; the
// result is the same on every run and platform.
double dotDouble (const float* a, const float* b, int n) noexcept
{
    double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
    int t = 0;
    for (; t + 4 <= n; t += 4)
        for (int lane = 0; lane < 4; ++lane)
            acc[lane] += (double) a[t + lane] * (double) b[t + lane];
    for (; t < n; ++t)
        acc[0] += (double) a[t] * (double) b[t];
    // The partial sums are always combined in this one order, so the rounding does not vary
    // between runs.
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

double sumDouble (const float* a, int n) noexcept
{
    double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
    int t = 0;
    for (; t + 4 <= n; t += 4)
        for (int lane = 0; lane < 4; ++lane)
            acc[lane] += (double) a[t + lane];
    for (; t < n; ++t)
        acc[0] += (double) a[t];
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// Q = V / (W x H + 1e-9), element by element.
void computeRatio (const float* V, const float* W, const float* H, int F, int K, int T, std::vector<float>& Q)
{
    // Q first receives W x H + 1e-9 and is then overwritten row by row with V over it; the floor
    // from nmfReconstruct keeps every divisor non-zero.
    nmfReconstruct (W, H, F, K, T, Q);
    for (int f = 0; f < F; ++f)
        divideInto (Q.data() + (size_t) f * (size_t) T, V + (size_t) f * (size_t) T, T);
}
} // namespace

NmfBandGrouping::NmfBandGrouping (int bins)
{
    numBins = std::max (0, bins);
    binToBand.assign ((size_t) numBins, 0);
    int i = 0;
    while (i < numBins)
    {
        // Bins under 40 get bands one bin wide; from bin 40 the width is round(0.09 i), so i = 40
        // gives 3.6 -> 4 (bins 40-43) and i = 44 gives 3.96 -> 4. Clipping at numBins - 1 may
        // leave the last band narrower, and zero bins give zero bands.
        const int width = i < 40 ? 1 : std::max (1, (int) std::lround (i * 0.09));
        const int last = std::min (i + width - 1, numBins - 1);
        for (int b = i; b <= last; ++b)
            binToBand[(size_t) b] = numBands;
        bandFirstBin.push_back (i);
        bandLastBin.push_back (last);
        ++numBands;
        i = last + 1;
    }
}

void nmfReconstruct (const float* W, const float* H, int F, int K, int T, std::vector<float>& R)
{
    // assign both resizes R and fills it with the 1e-9 floor that the products are added onto; a
    // negative F or T gives an empty R.
    R.assign ((size_t) std::max (0, F) * (size_t) std::max (0, T), 1.0e-9f);
    for (int f = 0; f < F; ++f)
    {
        float* row = R.data() + (size_t) f * (size_t) T;
        for (int k = 0; k < K; ++k)
            addScaled (row, H + (size_t) k * (size_t) T, W[(size_t) f * (size_t) K + (size_t) k], T);
    }
}

void nmfNormaliseColumns (float* W, int F, int K, float* H, int T)
{
    for (int k = 0; k < K; ++k)
    {
        double sum = 0.0;
        for (int f = 0; f < F; ++f)
        {
            const double w = W[(size_t) f * (size_t) K + (size_t) k];
            sum += w * w;
        }
        // The floor keeps an all-zero column at zero instead of dividing 0 by 0.
        const double norm = std::sqrt (std::max (1.0e-18, sum));
        for (int f = 0; f < F; ++f)
        {
            float& w = W[(size_t) f * (size_t) K + (size_t) k];
            w = (float) (w / norm);
        }
        if (H != nullptr)
            scale (H + (size_t) k * (size_t) T, (float) norm, T);
    }
}

void nmfSoftMask (const float* W, const float* H, int F, int T, int K, int k, std::vector<float>& mask)
{
    mask.assign ((size_t) std::max (0, F) * (size_t) std::max (0, T), 0.0f);
    // An out-of-range k leaves the mask all zero without reconstructing.
    if (k < 0 || k >= K)
        return;

    std::vector<float> total;
    nmfReconstruct (W, H, F, K, T, total);
    for (int f = 0; f < F; ++f)
    {
        // Each cell is W[f][k] H[k][t] over the floored total, so the masks of all K components
        // sum to just under 1.
        scaledQuotient (mask.data() + (size_t) f * (size_t) T, W[(size_t) f * (size_t) K + (size_t) k],
                        H + (size_t) k * (size_t) T, total.data() + (size_t) f * (size_t) T, T);
    }
}

void runNmf (const float* V, int F, int T, std::vector<float>& W, int K, std::vector<float>& H, const NmfParams& params)
{
    F = std::max (0, F);
    T = std::max (0, T);
    K = std::max (0, K);
    // H is rebuilt from zero on every call, while resize keeps the caller's template entries in W
    // and zero-fills any added ones.
    H.assign ((size_t) K * (size_t) T, 0.0f);
    W.resize ((size_t) F * (size_t) K, 0.0f);
    if (F == 0 || T == 0 || K == 0)
        return;

    nmfNormaliseColumns (W.data(), F, K, nullptr, T);
    // W0 holds the unit-length templates that every later basis update is blended back towards.
    const std::vector<float> W0 = W;

    for (int k = 0; k < K; ++k)
    {
        float* h = H.data() + (size_t) k * (size_t) T;
        for (int f = 0; f < F; ++f)
            addScaled (h, V + (size_t) f * (size_t) T, W[(size_t) f * (size_t) K + (size_t) k], T);
        const float damping = k == K - 1 ? 0.3f : 1.0f; // the free component starts quieter
        for (int t = 0; t < T; ++t)
            h[t] = std::max (1.0e-4f, h[t]) * damping;
    }

    std::vector<float> Q, numerator ((size_t) K * (size_t) T);
    std::vector<double> rowSum ((size_t) K);
    const float blend = params.templateBlend;

    for (int r = 0; r < params.iterations; ++r)
    {
        // The H update is H <- H x (W^T Q) / (column sum of W + penalty), with the numerator built
        // one row of Q at a time.
        computeRatio (V, W.data(), H.data(), F, K, T, Q);

        std::fill (numerator.begin(), numerator.end(), 0.0f);
        for (int k = 0; k < K; ++k)
        {
            float* num = numerator.data() + (size_t) k * (size_t) T;
            for (int f = 0; f < F; ++f)
                addScaled (num, Q.data() + (size_t) f * (size_t) T, W[(size_t) f * (size_t) K + (size_t) k], T);
        }
        for (int k = 0; k < K; ++k)
        {
            double columnSum = 0.0;
            for (int f = 0; f < F; ++f)
                columnSum += W[(size_t) f * (size_t) K + (size_t) k];
            // Columns have unit L2 length, so this L1 sum is usually above 1 rather than equal to
            // it.
            const float den = (float) (columnSum + params.activationPenalty);
            float* h = H.data() + (size_t) k * (size_t) T;
            const float* num = numerator.data() + (size_t) k * (size_t) T;
            if (den > 0.0f)
                multiplyRatio (h, num, den, T);
            else // an empty column with no penalty would give 0 / 0
                std::fill (h, h + T, 0.0f);
        }

        // With the default basisUpdateStart of 15, iterations 0 to 14 update H only.
        if (r < params.basisUpdateStart)
            continue;

        // Q is recomputed because H has just changed.
        computeRatio (V, W.data(), H.data(), F, K, T, Q);
        for (int k = 0; k < K; ++k)
            rowSum[(size_t) k] = sumDouble (H.data() + (size_t) k * (size_t) T, T);
        for (int f = 0; f < F; ++f)
        {
            const float* q = Q.data() + (size_t) f * (size_t) T;
            for (int k = 0; k < K; ++k)
            {
                float& w = W[(size_t) f * (size_t) K + (size_t) k];
                // The gain is sum over t of H[k][t] Q[f][t] divided by sum over t of H[k][t], with
                // that row sum floored at 1e-9. Q stays fixed during the loop, so updating W in
                // place does not affect the other gains.
                const double gain = dotDouble (H.data() + (size_t) k * (size_t) T, q, T) / std::max (1.0e-9, rowSum[(size_t) k]);
                w = (float) (w * gain);
            }
        }
        nmfNormaliseColumns (W.data(), F, K, H.data(), T);
        // Only columns 0 to K - 2 are blended, which leaves the last column free. With blend 0.7,
        // each entry becomes 0.7 of the template plus 0.3 of the update. The mix of two unit
        // vectors is generally shorter than 1, hence the second normalisation.
        for (int f = 0; f < F; ++f)
            for (int k = 0; k < K - 1; ++k)
            {
                const size_t i = (size_t) f * (size_t) K + (size_t) k;
                W[i] = blend * W0[i] + (1.0f - blend) * W[i];
            }
        nmfNormaliseColumns (W.data(), F, K, H.data(), T);
    }
}
