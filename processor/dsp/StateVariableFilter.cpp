#include "StateVariableFilter.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
#endif

namespace
{
constexpr float maxCutoffHz = 22000.0f;
constexpr float pi = 3.14159265358979f;

// Q from a resonance in 0..1: 0 gives Q 0.5 (no peak), values towards 1 sharpen the peak.
float qFromResonance (float resonance) noexcept
{
    return (float) (1.0 / ((1.0 - (double) resonance) * 2.0));
}
} // namespace

void StateVariableFilter::prepare (double newSampleRate) noexcept
{
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;

    // Two hertz below Nyquist keeps the tangent in the coefficients finite, but so close to
    // Nyquist the single-precision filter slowly blows up (at 22.05 or 32 kHz). 0.46 of the rate
    // keeps the coefficient where the filter is known to be well behaved, and never bites at
    // 44.1 kHz and above, where the highest cutoff the product asks for is 20 kHz.
    const auto limit = std::min ({ maxCutoffHz, (float) ((newSampleRate - 2.0) * 0.5), (float) (newSampleRate * 0.46) });
    cutoffLimit.store (limit, std::memory_order_relaxed);

    cutoffRamp.reset (newSampleRate, rampSeconds);
    resonanceRamp.reset (newSampleRate, rampSeconds);
    peakGainRamp.reset (newSampleRate, rampSeconds);

    // A target set for a higher rate is pulled under the new limit, without a ramp.
    const auto target = cutoffRamp.getTarget();
    cutoff = std::max (0.0f, std::min (target, limit));
    cutoffRamp.jumpTo (cutoff);

    peakGain = peakGainRamp.getTarget();
    q = qFromResonance (resonanceRamp.getTarget());
    updateCoefficients();
}

void StateVariableFilter::setCutoff (float hz) noexcept
{
    cutoffRamp.setTarget (hz < 1.0f ? 1.0f : std::min (hz, getCutoffLimit()));
}

void StateVariableFilter::setResonance (float amount) noexcept
{
    resonanceRamp.setTarget (std::clamp (amount, 0.0f, 1.0f));
}

void StateVariableFilter::updateCoefficients() noexcept
{
    // Pre-warped bilinear integrator gain: this reduces to tan (pi * cutoff / fs).
    const auto t = 1.0f / (float) sampleRate;
    g = std::tan (2.0f * pi * cutoff * t * 0.5f) * (2.0f / t) * t * 0.5f;
    r = 1.0f / (2.0f * q);
    peakGainCoefficient = peakGain;
}

float StateVariableFilter::process (float x, int channel) noexcept
{
    // Only channel 0 moves the ramps, so both channels of a frame share one set of coefficients.
    if (channel == 0
        && (cutoffRamp.isRamping() || resonanceRamp.isRamping() || peakGainRamp.isRamping()))
    {
        cutoff = cutoffRamp.getNextValue();
        q = qFromResonance (resonanceRamp.getNextValue());
        peakGain = peakGainRamp.getNextValue();
        updateCoefficients();
    }

    const auto c = channel == 0 ? 0 : 1;
    const auto twoR = 2.0f * r;

    const auto hp = (x - (twoR + g) * s1[c] - s2[c]) / (1.0f + twoR * g + g * g);
    const auto bp = g * hp + s1[c];
    s1[c] = g * hp + bp;
    const auto lp = g * bp + s2[c];
    s2[c] = g * bp + lp;

    switch (mode.load (std::memory_order_relaxed))
    {
        case lowPass:          return lp;
        case bandPass:         return bp;
        case highPass:         return hp;
        case unitGainBandPass: return twoR * bp;
        case bandShelf:        return x + twoR * bp * peakGainCoefficient;
        case notch:            return x - twoR * bp;
        case allPass:          return x - 2.0f * twoR * bp;
        case lowMinusHigh:     return lp - hp;
        default:               return 0.0f;
    }
}

void StateVariableFilter::process (float* left, float* right, int numSamples) noexcept
{
    int i = 0;

    // While a ramp moves the coefficients change every frame.
    for (; i < numSamples && (cutoffRamp.isRamping() || resonanceRamp.isRamping() || peakGainRamp.isRamping()); ++i)
    {
        left[i] = process (left[i], 0);
        right[i] = process (right[i], 1);
    }

    if (i >= numSamples)
        return;

    if (mode.load (std::memory_order_relaxed) != lowPass)
    {
        for (; i < numSamples; ++i)
        {
            left[i] = process (left[i], 0);
            right[i] = process (right[i], 1);
        }

        return;
    }

    // The low-pass with settled coefficients: process()'s arithmetic with the per-frame
    // constants worked out once (the same single operations, so the same values), the two
    // channels side by side in vector lanes 0 and 1.
    const auto twoR = 2.0f * r;
    const auto feedback = twoR + g;
    const auto denominator = 1.0f + twoR * g + g * g;

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
    const auto gv = _mm_set1_ps (g);
    const auto fv = _mm_set1_ps (feedback);
    const auto dv = _mm_set1_ps (denominator);
    auto s1v = _mm_setr_ps (s1[0], s1[1], 0.0f, 0.0f);
    auto s2v = _mm_setr_ps (s2[0], s2[1], 0.0f, 0.0f);

    for (; i < numSamples; ++i)
    {
        const auto x = _mm_unpacklo_ps (_mm_set_ss (left[i]), _mm_set_ss (right[i]));
        const auto hp = _mm_div_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (fv, s1v)), s2v), dv);
        const auto ghp = _mm_mul_ps (gv, hp);
        const auto bp = _mm_add_ps (ghp, s1v);
        s1v = _mm_add_ps (ghp, bp);
        const auto gbp = _mm_mul_ps (gv, bp);
        const auto lp = _mm_add_ps (gbp, s2v);
        s2v = _mm_add_ps (gbp, lp);
        _mm_store_ss (left + i, lp);
        _mm_store_ss (right + i, _mm_shuffle_ps (lp, lp, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    s1[0] = _mm_cvtss_f32 (s1v);
    s1[1] = _mm_cvtss_f32 (_mm_shuffle_ps (s1v, s1v, _MM_SHUFFLE (1, 1, 1, 1)));
    s2[0] = _mm_cvtss_f32 (s2v);
    s2[1] = _mm_cvtss_f32 (_mm_shuffle_ps (s2v, s2v, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    auto s1L = s1[0], s2L = s2[0], s1R = s1[1], s2R = s2[1];

    for (; i < numSamples; ++i)
    {
        const auto hpL = (left[i] - feedback * s1L - s2L) / denominator;
        const auto bpL = g * hpL + s1L;
        s1L = g * hpL + bpL;
        const auto lpL = g * bpL + s2L;
        s2L = g * bpL + lpL;
        left[i] = lpL;

        const auto hpR = (right[i] - feedback * s1R - s2R) / denominator;
        const auto bpR = g * hpR + s1R;
        s1R = g * hpR + bpR;
        const auto lpR = g * bpR + s2R;
        s2R = g * bpR + lpR;
        right[i] = lpR;
    }

    s1[0] = s1L;
    s2[0] = s2L;
    s1[1] = s1R;
    s2[1] = s2R;
#endif
}
