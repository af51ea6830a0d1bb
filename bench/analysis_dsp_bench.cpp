// Analysis foundations: FFT backend against JUCE's fallback FFT, STFT, onsets, tempo and NMF
// on 8 s and 30 s drum loops at 44.1 kHz. Run: build/bench/analysis_dsp_bench

#include "analysis/Nmf.h"
#include "analysis/OnsetDetection.h"
#include "dsp/RealFft.h"
#include "analysis/Spectrogram.h"
#include "analysis/TempoEstimation.h"
#include "dsp/XorshiftRng.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
// Builds two synthetic 120 BPM drum loops and times the analysis stages on them. makeLoop writes a
// faint noise floor, then adds a kick, hat, snare or hat on each eighth note. loop() keeps both
// loops in function-local statics, so they are built on the first call and reused afterwards. The
// FFT benchmarks pair RealFft with juce::dsp::FFT on the same 2048-sample window. The STFT, onset,
// tempo and NMF benchmarks take the loop length in seconds as their first argument.
constexpr double rate = 44100.0;

// A 120 BPM kick, snare and hat loop with a little noise floor.
std::vector<float> makeLoop (double seconds)
{
    // 8 s at 44.1 kHz gives 352800 samples.
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    XorshiftRng rng { 0x5eed };
    for (auto& v : x)
        v = 0.001f * (2.0f * rng.nextFloat() - 1.0f);
    // At 120 BPM an eighth note lasts 0.25 s, so the 8 s loop holds 32 hits (e = 0 to 31).
    const double eighth = 0.25;
    for (int e = 0; e * eighth < seconds; ++e)
    {
        const int start = (int) (e * eighth * rate);
        const int kind = e % 4; // kick, hat, snare, hat
        double phase = 0.0;
        // Each hit lasts 0.2 s (8820 samples), shorter than the 0.25 s spacing, so hits never
        // overlap. The last ones are cut at the buffer's end.
        for (int i = 0; i < (int) (0.2 * rate) && start + i < (int) x.size(); ++i)
        {
            const double t = i / rate;
            float v;
            if (kind == 0)
            {
                // The kick's frequency starts at 150 Hz and falls toward 50 Hz with a 30 ms time
                // constant. Accumulating the phase, rather than computing it from t, keeps the
                // sweep continuous.
                phase += 2.0 * M_PI * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
                v = (float) (std::sin (phase) * std::exp (-t / 0.12));
            }
            else if (kind == 2)
                v = (float) (0.6 * (2.0 * rng.nextFloat() - 1.0) * std::exp (-t / 0.07));
            else
                v = (float) (0.3 * (2.0 * rng.nextFloat() - 1.0) * std::exp (-t / 0.02));
            // Hits are added on top of the noise floor, not written over it.
            x[(size_t) (start + i)] += 0.8f * v;
        }
    }
    return x;
}

const std::vector<float>& loop (int seconds)
{
    static const std::vector<float> eight = makeLoop (8.0), thirty = makeLoop (30.0);
    // Any argument other than 8 returns the 30 s loop.
    return seconds == 8 ? eight : thirty;
}

void BM_RealFft2048_Fftw (benchmark::State& state)
{
    // Order 11 is a 2048-point transform. re and im hold the 1025 bins from DC to Nyquist.
    RealFft fft (11);
    std::vector<float> x (loop (8).begin() + 10000, loop (8).begin() + 10000 + 2048), re (1025), im (1025);
    for (auto _ : state)
    {
        fft.forward (x.data(), re.data(), im.data());
        benchmark::DoNotOptimize (re.data());
    }
}
BENCHMARK (BM_RealFft2048_Fftw);

void BM_RealFft2048_JuceFallback (benchmark::State& state)
{
    juce::dsp::FFT fft (11);
    // JUCE's real-only transform works in place in a 2N-float buffer. The input is copied and
    // padded inside the timed loop, so that cost is measured too.
    std::vector<float> buffer (4096);
    for (auto _ : state)
    {
        std::copy (loop (8).begin() + 10000, loop (8).begin() + 10000 + 2048, buffer.begin());
        std::fill (buffer.begin() + 2048, buffer.end(), 0.0f);
        // true asks JUCE to compute only the non-negative frequencies.
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        benchmark::DoNotOptimize (buffer.data());
    }
}
BENCHMARK (BM_RealFft2048_JuceFallback);

void BM_RealFft2048_RoundTrip_Fftw (benchmark::State& state)
{
    RealFft fft (11);
    std::vector<float> x (loop (8).begin(), loop (8).begin() + 2048), re (1025), im (1025), y (2048);
    for (auto _ : state)
    {
        fft.forward (x.data(), re.data(), im.data());
        fft.inverse (re.data(), im.data(), y.data());
        benchmark::DoNotOptimize (y.data());
    }
}
BENCHMARK (BM_RealFft2048_RoundTrip_Fftw);

void BM_RealFft2048_RoundTrip_JuceFallback (benchmark::State& state)
{
    juce::dsp::FFT fft (11);
    std::vector<float> buffer (4096);
    for (auto _ : state)
    {
        std::copy (loop (8).begin(), loop (8).begin() + 2048, buffer.begin());
        std::fill (buffer.begin() + 2048, buffer.end(), 0.0f);
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        // Fills the upper bins with conjugates of the lower ones. For example, bin 1025 takes bin
        // 1023 with its imaginary part negated.
        for (int k = 1025; k < 2048; ++k) // mirror the half spectrum, as the inverse needs it
        {
            buffer[(size_t) (2 * k)] = buffer[(size_t) (2 * (2048 - k))];
            buffer[(size_t) (2 * k + 1)] = -buffer[(size_t) (2 * (2048 - k) + 1)];
        }
        fft.performRealOnlyInverseTransform (buffer.data());
        benchmark::DoNotOptimize (buffer.data());
    }
}
BENCHMARK (BM_RealFft2048_RoundTrip_JuceFallback);

void BM_RealFftConstruct2048 (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Times construction alone, with a new transform on each iteration.
        RealFft fft (11);
        benchmark::DoNotOptimize (&fft);
    }
}
BENCHMARK (BM_RealFftConstruct2048);

void BM_Stft1024 (benchmark::State& state)
{
    const auto& x = loop ((int) state.range (0));
    Spectrogram s;
    for (auto _ : state)
    {
        // Window 1024, hop 256. The Spectrogram is reused across iterations.
        computeStft (x.data(), (int) x.size(), 1024, 256, s);
        benchmark::DoNotOptimize (s.magnitude.data());
    }
}
BENCHMARK (BM_Stft1024)->Arg (8)->Arg (30)->Unit (benchmark::kMillisecond);

void BM_Stft2048 (benchmark::State& state)
{
    const auto& x = loop ((int) state.range (0));
    Spectrogram s;
    for (auto _ : state)
    {
        computeStft (x.data(), (int) x.size(), 2048, 512, s);
        benchmark::DoNotOptimize (s.magnitude.data());
    }
}
BENCHMARK (BM_Stft2048)->Arg (8)->Arg (30)->Unit (benchmark::kMillisecond);

void BM_Onsets (benchmark::State& state)
{
    const auto& x = loop ((int) state.range (0));
    for (auto _ : state)
    {
        auto a = detectOnsets (x.data(), (int) x.size(), {});
        benchmark::DoNotOptimize (a.onsets.data());
    }
}
BENCHMARK (BM_Onsets)->Arg (8)->Arg (30)->Unit (benchmark::kMillisecond);

void BM_Tempo (benchmark::State& state)
{
    const auto& x = loop ((int) state.range (0));
    // Onsets are detected once, outside the timed loop, so only estimateTempo is measured. Its
    // second argument is the loop's duration in seconds.
    const auto a = detectOnsets (x.data(), (int) x.size(), {});
    for (auto _ : state)
        benchmark::DoNotOptimize (estimateTempo (a, (double) x.size() / rate, 0.0, 0.0));
}
BENCHMARK (BM_Tempo)->Arg (8)->Arg (30)->Unit (benchmark::kMillisecond);

void BM_OnsetsPlusTempo (benchmark::State& state)
{
    const auto& x = loop ((int) state.range (0));
    for (auto _ : state)
    {
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        benchmark::DoNotOptimize (estimateTempo (a, (double) x.size() / rate, 0.0, 0.0));
    }
}
BENCHMARK (BM_OnsetsPlusTempo)->Arg (8)->Arg (30)->Unit (benchmark::kMillisecond);

// The separation stage's factorisation: 78 grouped bands of the 2048/512 STFT, K - 1
// templates and the free column, the pipeline's parameters. Arguments: seconds, K (9 is a
// typical kit, 20 every instrument with a template).
void BM_Nmf (benchmark::State& state)
{
    const auto& x = loop ((int) state.range (0));
    Spectrogram s;
    computeStft (x.data(), (int) x.size(), 2048, 512, s);
    const NmfBandGrouping g (s.numBins);
    // F bands by T frames, with K columns of W.
    const int F = g.numBands, T = s.numFrames, K = (int) state.range (1);
    std::vector<float> V ((size_t) F * T, 0.0f);
    for (int t = 0; t < T; ++t)
        for (int b = 0; b < s.numBins; ++b)
        {
            const int band = g.binToBand[(size_t) b];
            // V is band-major (row = band, column = frame). Each entry is the mean magnitude of
            // the bins in that band, because the sum is divided by the band's bin count.
            V[(size_t) (band * T + t)] += s.magnitudeRow (t)[b]
                                          / (float) (g.bandLastBin[(size_t) band] - g.bandFirstBin[(size_t) band] + 1);
        }
    std::vector<float> templates ((size_t) F * K);
    XorshiftRng rng { 42 };
    // Fixed seed 42, so every run starts from the same templates.
    for (auto& w : templates)
        w = rng.nextFloat();

    std::vector<float> W, H;
    for (auto _ : state)
    {
        // W is reset from the same random templates on every iteration, so each timed run begins
        // from the same starting point.
        W = templates;
        runNmf (V.data(), F, T, W, K, H, NmfParams { 70, 0.7f, 15, 0.02f });
        benchmark::DoNotOptimize (H.data());
    }
    // Reports the frame count T next to the timing.
    state.counters["frames"] = T;
}
// Arguments are seconds and K.
BENCHMARK (BM_Nmf)->Args ({ 8, 9 })->Args ({ 30, 9 })->Args ({ 30, 20 })->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
