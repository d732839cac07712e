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

    auto envelope = envelopeDb;
    auto reduction = 1.0;
    auto gain = 1.0;

    // In chunks: first the envelope, frame by frame, then the gains' exponentials in one run
    // of calls (nothing else has to be kept across them), then the gains.
    constexpr int chunk = 64;
    double exponents[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        auto* l = left + start;
        auto* r = right + start;
        const auto m = std::min (chunk, numSamples - start);

        for (int i = 0; i < m; ++i)
        {
            const auto peak = (double) std::max (std::abs (l[i]), std::abs (r[i]));
            auto overDb = dcOffset;

            if (! (peak < quietPeak))
            {
                const auto levelDb = dbPerNeper * std::log (dcOffset + peak) - threshold;
                overDb = dcOffset + std::max (levelDb, 0.0);
            }

            const auto coefficient = overDb > envelope ? attackCoefficient : releaseCoefficient;
            envelope = overDb + coefficient * (envelope - overDb);
            exponents[i] = (envelope - dcOffset) * slope * nepersPerDb;
        }

        // exp (+-0) is exactly 1 (the envelope at its floor, or a ratio of 1), so no call for it.
        for (int i = 0; i < m; ++i)
            exponents[i] = exponents[i] == 0.0 ? 1.0 : std::exp (exponents[i]);

        for (int i = 0; i < m; ++i)
        {
            const auto frameGain = exponents[i] * makeUp;
            l[i] = (float) ((double) l[i] * frameGain);
            r[i] = (float) ((double) r[i] * frameGain);
        }

        reduction = exponents[m - 1];
        gain = reduction * makeUp;
    }

    envelopeDb = envelope;
    lastGainReduction.store ((float) reduction, relaxed);
    lastGain.store ((float) gain, relaxed);
}

} // namespace chunkware_simple
