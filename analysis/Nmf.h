#pragma once

// Informed non-negative matrix factorisation V ~ W x H under the generalised Kullback-Leibler
// divergence: W holds one spectral template per instrument plus a free last column, held
// fixed at first and later only loosened towards what the mix suggests; H holds the
// activations, with an L1 penalty. All matrices are row-major std::vector<float>:
// V is F x T, W is F x K, H is K x T.

#include <vector>

struct NmfParams
{
    int iterations = 70;
    float templateBlend = 0.7f;    // share of the starting template restored after every basis update
    int basisUpdateStart = 15;     // first iteration (from 0) that updates W; earlier ones update H only
    float activationPenalty = 0.02f; // added to every column sum in the activation update
};

// Groups FFT bins into bands: bins 0 to 39 alone, then bands about 9 % of their first bin wide.
struct NmfBandGrouping
{
    explicit NmfBandGrouping (int numBins);

    int numBands = 0;
    int numBins = 0;
    std::vector<int> bandFirstBin, bandLastBin; // inclusive
    std::vector<int> binToBand;                 // numBins entries
};

// W (F x K) in: the templates, column K - 1 free; out: the final basis with unit-length
// columns. H is assigned K x T activations.
void runNmf (const float* V, int F, int T, std::vector<float>& W, int K, std::vector<float>& H, const NmfParams& params);

// Share of component k in every cell: W[f][k] H[k][t] / (1e-9 + (W x H)[f][t]); F x T values.
void nmfSoftMask (const float* W, const float* H, int F, int T, int K, int k, std::vector<float>& mask);

// R = W x H + 1e-9 (F x T).
void nmfReconstruct (const float* W, const float* H, int F, int K, int T, std::vector<float>& R);

// Scales every column of W to unit length; when H is given, scales H's matching row the other
// way so that W x H is unchanged.
void nmfNormaliseColumns (float* W, int F, int K, float* H, int T);
