#include "SimpleComp.h"

namespace chunkware_simple
{

EnvelopeDetector::EnvelopeDetector (double ms, double sampleRate)
    : rate (sampleRate), timeMs (ms)
{
    updateCoefficient();
}

void EnvelopeDetector::setTimeMs (double ms)
{
    timeMs = ms;
    updateCoefficient();
}

void EnvelopeDetector::setRate (double sampleRate)
{
    rate = sampleRate;
    updateCoefficient();
}

void EnvelopeDetector::updateCoefficient()
{
    // Per-sample decay towards the target that covers 1 - 1/e of the way in timeMs.
    coefficient = std::exp (-1000.0 / (timeMs * rate));
}

AttRelEnvelope::AttRelEnvelope (double attackMs, double releaseMs)
    : attack (attackMs), release (releaseMs)
{
}

void AttRelEnvelope::setRate (double sampleRate)
{
    attack.setRate (sampleRate);
    release.setRate (sampleRate);
}

SimpleComp::SimpleComp()
    : AttRelEnvelope (0.05, 500.0)
{
}

double SimpleComp::quietPeakFor (double threshold) noexcept
{
    // process() works out level = round (round (k * log (round (1e-25 + p))) - T) with
    // k = 20 / ln 10. Take a peak p below P = e^(T / k) (1 - 2^-20) and |T| <= 200 dB: then
    // 1e-25 is under 1e-15 of P, so the true k ln (1e-25 + p) lies at least k 2^-20 (8.3e-6 dB)
    // below T, and with |ln (1e-25 + p)| under 60 the roundings and a logarithm within 2 ulp
    // move it by less than 1e-12 dB. The level is never above 0, its max with 0 is 0 (or -0),
    // and the over-threshold value comes out as exactly the offset, which is what the shortcut
    // uses; the envelope and gain that follow cannot tell the difference. The same margins
    // cover the rounding of P itself.
    constexpr double dbPerNeper = 8.685889638065037;
    constexpr double margin = 1.0 - 0x1p-20;

    if (! (std::abs (threshold) <= 200.0))
        return 0.0;

    return std::exp (threshold / dbPerNeper) * margin;
}

void SimpleComp::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    constexpr double dbPerNeper = 8.685889638065037;
    constexpr double nepersPerDb = 0.11512925464970228;
    constexpr auto relaxed = std::memory_order_relaxed;

    const auto threshold = thresholdDb.load (relaxed);
    const auto slope = ratioFactor.load (relaxed) - 1.0;
    const auto makeUp = (double) makeUpGain.load (relaxed);
    const auto attackCoefficient = attack.getCoefficient();
    const auto releaseCoefficient = release.getCoefficient();
    const auto quietPeak = quietPeakFor (threshold);

    // With the envelope exactly at its floor the exponent is (+-)0 times a finite slope, and
    // exp (+-0) is exactly 1.
    const auto restsAtUnity = std::isfinite (slope);

    auto envelope = envelopeDb;
    auto reduction = 1.0;
    auto gain = 1.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto peak = (double) std::max (std::abs (left[i]), std::abs (right[i]));
        auto overDb = dcOffset;

        if (! (peak < quietPeak))
        {
            const auto levelDb = dbPerNeper * std::log (dcOffset + peak) - threshold;
            overDb = dcOffset + std::max (levelDb, 0.0);
        }

        const auto coefficient = overDb > envelope ? attackCoefficient : releaseCoefficient;
        envelope = overDb + coefficient * (envelope - overDb);

        reduction = envelope == dcOffset && restsAtUnity ? 1.0 : std::exp ((envelope - dcOffset) * slope * nepersPerDb);
        gain = reduction * makeUp;

        left[i] = (float) ((double) left[i] * gain);
        right[i] = (float) ((double) right[i] * gain);
    }

    envelopeDb = envelope;
    lastGainReduction.store ((float) reduction, relaxed);
    lastGain.store ((float) gain, relaxed);
}

} // namespace chunkware_simple
