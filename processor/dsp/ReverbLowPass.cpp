#include "ReverbLowPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The coefficient keeps the filter's historical single-precision pi.
constexpr float coefficientPi = 3.141592654f;
constexpr double pi = 3.14159265358979323846;

// Per step the state matrix [[1, F], [-F, 1 - F^2 - 2F]] has a pole at -1 when
// F^2 + 4F - 4 = 0, so F must stay below 2 (sqrt 2 - 1); a percent of headroom keeps that pole
// clearly inside the unit circle.
constexpr double stabilityHeadroom = 0.99;
} // namespace

float ReverbLowPass::stableCutoffLimit (float hostRate) noexcept
{
    const auto filterRate = (double) hostRate * oversampling;
    const auto maxStableHz = filterRate / pi * std::asin (std::sqrt (2.0) - 1.0);
    return (float) (maxStableHz * stabilityHeadroom);
}

void ReverbLowPass::setSampleRate (float hostRate) noexcept
{
    rate = hostRate * (float) oversampling;
    cutoffLimit = stableCutoffLimit (hostRate);
    updateCoefficient();
}

void ReverbLowPass::setCutoff (float hz) noexcept
{
    // The coefficient follows from the cutoff alone at a given rate, and the reverb's smoothed
    // cutoffs settle, so the same value (compared bit for bit) needs no new sine.
    if (coefficientDerived && std::memcmp (&hz, &cutoff, sizeof (hz)) == 0)
        return;

    cutoff = hz;
    updateCoefficient();
}

void ReverbLowPass::reset() noexcept
{
    low = 0.0f;
    band = 0.0f;
}

void ReverbLowPass::updateCoefficient() noexcept
{
    f = 2.0f * std::sin (coefficientPi * std::min (cutoff, cutoffLimit) / rate);
    coefficientDerived = true;
}
