/*
 * Makes test signals and measures them for the dsp tests. The generators return whole vectors; the
 * level measurements take such a vector with a start and a length in samples, which must lie
 * inside it, while the checks for bad values scan all of it. Nothing here keeps state between
 * calls.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace dsp_test
{

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 2.0 * pi;

inline std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f)
{
    std::vector<float> out ((size_t) numSamples);

    // The phase is worked out afresh from i in double precision, so no error builds up over long
    // signals.
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (twoPi * frequency * i / sampleRate);

    return out;
}

/** Uniform white noise in -amplitude..amplitude, reproducible from the seed. */
inline std::vector<float> whiteNoise (int numSamples, float amplitude, std::uint32_t seed)
{
    // The engine's numbers are fixed by the C++ standard but the distribution's are not, so
    // another standard library may give other samples for the same seed.
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);

    for (auto& x : out)
        x = dist (engine);

    return out;
}

/** Amplitude of the component at one frequency, by a least-squares fit of a sine and a
    cosine over [start, start + length), so that incomplete cycles do not bias it. */
inline double fittedAmplitude (const std::vector<float>& signal, int start, int length, double frequency, double sampleRate)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;

    for (int i = start; i < start + length; ++i)
    {
        const auto s = std::sin (twoPi * frequency * i / sampleRate);
        const auto c = std::cos (twoPi * frequency * i / sampleRate);
        const auto y = (double) signal[(size_t) i];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }

    // Solves the two normal equations of the fit. This is 0 at frequency 0, where every sine is 0,
    // and close to it for a range much shorter than a cycle, so neither gives a usable amplitude.
    const auto det = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / det;
    const auto b = (yc * ss - ys * sc) / det;
    return std::sqrt (a * a + b * b);
}

// The length must be above 0: an empty range divides 0 by 0 and gives NaN.
inline double rms (const std::vector<float>& signal, int start, int length)
{
    double sum = 0;

    for (int i = start; i < start + length; ++i)
        sum += (double) signal[(size_t) i] * (double) signal[(size_t) i];

    return std::sqrt (sum / length);
}

// For amplitudes, not powers: 10 gives 20 dB. A gain of 0 gives minus infinity.
inline double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

// True for an empty signal.
inline bool allFinite (const std::vector<float>& signal)
{
    for (auto x : signal)
        if (! std::isfinite (x))
            return false;

    return true;
}

inline int countSubnormals (const std::vector<float>& signal)
{
    int count = 0;

    for (auto x : signal)
        if (std::fpclassify (x) == FP_SUBNORMAL)
            ++count;

    return count;
}

} // namespace dsp_test
