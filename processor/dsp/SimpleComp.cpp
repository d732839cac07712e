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

} // namespace chunkware_simple
