#include "analysis/Nmf.h"

#include <algorithm>
#include <cmath>

namespace
{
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
    nmfReconstruct (W, H, F, K, T, Q);
    const size_t total = (size_t) F * (size_t) T;
    for (size_t i = 0; i < total; ++i)
        Q[i] = V[i] / Q[i];
}
} // namespace

NmfBandGrouping::NmfBandGrouping (int bins)
{
    numBins = std::max (0, bins);
    binToBand.assign ((size_t) numBins, 0);
    int i = 0;
    while (i < numBins)
    {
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
    R.assign ((size_t) std::max (0, F) * (size_t) std::max (0, T), 1.0e-9f);
    for (int f = 0; f < F; ++f)
    {
        float* row = R.data() + (size_t) f * (size_t) T;
        for (int k = 0; k < K; ++k)
        {
            const float w = W[(size_t) f * (size_t) K + (size_t) k];
            const float* h = H + (size_t) k * (size_t) T;
            for (int t = 0; t < T; ++t)
                row[t] += w * h[t];
        }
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
        {
            float* h = H + (size_t) k * (size_t) T;
            const float scale = (float) norm;
            for (int t = 0; t < T; ++t)
                h[t] *= scale;
        }
    }
}

void nmfSoftMask (const float* W, const float* H, int F, int T, int K, int k, std::vector<float>& mask)
{
    mask.assign ((size_t) std::max (0, F) * (size_t) std::max (0, T), 0.0f);
    if (k < 0 || k >= K)
        return;

    std::vector<float> total;
    nmfReconstruct (W, H, F, K, T, total);
    for (int f = 0; f < F; ++f)
    {
        const float w = W[(size_t) f * (size_t) K + (size_t) k];
        const float* h = H + (size_t) k * (size_t) T;
        const float* r = total.data() + (size_t) f * (size_t) T;
        float* m = mask.data() + (size_t) f * (size_t) T;
        for (int t = 0; t < T; ++t)
            m[t] = w * h[t] / r[t];
    }
}

void runNmf (const float* V, int F, int T, std::vector<float>& W, int K, std::vector<float>& H, const NmfParams& params)
{
    F = std::max (0, F);
    T = std::max (0, T);
    K = std::max (0, K);
    H.assign ((size_t) K * (size_t) T, 0.0f);
    W.resize ((size_t) F * (size_t) K, 0.0f);
    if (F == 0 || T == 0 || K == 0)
        return;

    nmfNormaliseColumns (W.data(), F, K, nullptr, T);
    const std::vector<float> W0 = W;

    for (int k = 0; k < K; ++k)
    {
        float* h = H.data() + (size_t) k * (size_t) T;
        for (int f = 0; f < F; ++f)
        {
            const float w = W[(size_t) f * (size_t) K + (size_t) k];
            const float* v = V + (size_t) f * (size_t) T;
            for (int t = 0; t < T; ++t)
                h[t] += w * v[t];
        }
        const float damping = k == K - 1 ? 0.3f : 1.0f; // the free component starts quieter
        for (int t = 0; t < T; ++t)
            h[t] = std::max (1.0e-4f, h[t]) * damping;
    }

    std::vector<float> Q, numerator ((size_t) K * (size_t) T);
    std::vector<double> rowSum ((size_t) K);
    const float blend = params.templateBlend;

    for (int r = 0; r < params.iterations; ++r)
    {
        computeRatio (V, W.data(), H.data(), F, K, T, Q);

        std::fill (numerator.begin(), numerator.end(), 0.0f);
        for (int k = 0; k < K; ++k)
        {
            float* num = numerator.data() + (size_t) k * (size_t) T;
            for (int f = 0; f < F; ++f)
            {
                const float w = W[(size_t) f * (size_t) K + (size_t) k];
                const float* q = Q.data() + (size_t) f * (size_t) T;
                for (int t = 0; t < T; ++t)
                    num[t] += w * q[t];
            }
        }
        for (int k = 0; k < K; ++k)
        {
            double columnSum = 0.0;
            for (int f = 0; f < F; ++f)
                columnSum += W[(size_t) f * (size_t) K + (size_t) k];
            const float den = (float) (columnSum + params.activationPenalty);
            float* h = H.data() + (size_t) k * (size_t) T;
            const float* num = numerator.data() + (size_t) k * (size_t) T;
            if (den > 0.0f)
                for (int t = 0; t < T; ++t)
                    h[t] = h[t] * num[t] / den;
            else // an empty column with no penalty would give 0 / 0
                std::fill (h, h + T, 0.0f);
        }

        if (r < params.basisUpdateStart)
            continue;

        computeRatio (V, W.data(), H.data(), F, K, T, Q);
        for (int k = 0; k < K; ++k)
            rowSum[(size_t) k] = sumDouble (H.data() + (size_t) k * (size_t) T, T);
        for (int f = 0; f < F; ++f)
        {
            const float* q = Q.data() + (size_t) f * (size_t) T;
            for (int k = 0; k < K; ++k)
            {
                float& w = W[(size_t) f * (size_t) K + (size_t) k];
                const double gain = dotDouble (H.data() + (size_t) k * (size_t) T, q, T) / std::max (1.0e-9, rowSum[(size_t) k]);
                w = (float) (w * gain);
            }
        }
        nmfNormaliseColumns (W.data(), F, K, H.data(), T);
        for (int f = 0; f < F; ++f)
            for (int k = 0; k < K - 1; ++k)
            {
                const size_t i = (size_t) f * (size_t) K + (size_t) k;
                W[i] = blend * W0[i] + (1.0f - blend) * W[i];
            }
        nmfNormaliseColumns (W.data(), F, K, H.data(), T);
    }
}
