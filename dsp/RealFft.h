#pragma once

// Real-input FFT of one power-of-two size with a self-calibrated inverse: inverse (forward (x))
// gives x back whatever normalisation the transform applies. Backed by FFTW (single
// precision) with deterministic ESTIMATE plans that are built once per size and shared by
// every instance; an instance owns its work buffers, so one instance must not be used by two
// threads at once, while any number of instances may run concurrently.

struct RealFftPlans;

class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    // frame: size samples; re, im: bins 0 .. size / 2.
    void forward (const float* frame, float* re, float* im) noexcept;
    // re, im: bins 0 .. size / 2 (the imaginary parts of DC and Nyquist are ignored);
    // out: size samples, scaled so that it inverts forward.
    void inverse (const float* re, const float* im, float* out) noexcept;

    float getScale() const noexcept { return scale; }

    const int size;

private:
    const RealFftPlans* plans;
    float* timeBuffer = nullptr; // size floats, SIMD-aligned
    float* freqBuffer = nullptr; // size / 2 + 1 interleaved (re, im) pairs, SIMD-aligned
    float scale = 1.0f;
};
