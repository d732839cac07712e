#include "PlateReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float cutoffRangeHz = 18400.0f;
constexpr float minCutoffHz = 100.0f;
constexpr float decayRange = 0.7995f;   // keeps the tank's loop gain below 1
constexpr float minDecay = 0.005f;
constexpr float maxPredelayMs = 200.0f;

constexpr float diffuserSeconds[] = { 0.0048f, 0.0036f, 0.0127f, 0.0093f };
constexpr float diffuserGains[] = { 0.75f, 0.75f, 0.625f, 0.625f };

constexpr float leftReflectionSeconds = 0.089f;
constexpr float rightReflectionSeconds = 0.069f;
constexpr float leftReflectionTapSeconds[] = { 0.0219f, 0.0354f, 0.0389f, 0.0414f, 0.0692f, 0.0f };
constexpr float rightReflectionTapSeconds[] = { 0.011f, 0.0182f, 0.0189f, 0.0213f, 0.0431f, 0.0f };
constexpr double reflectionTapGains[] = { 0.6, 0.4, 0.3, 0.3, 0.1, 0.1 };

constexpr double wetScale = 0.6;

template <std::size_t N>
constexpr int count (const float (&)[N]) noexcept { return (int) N; }

// Truncated to whole samples and clamped to the line capacity; anything not above 0 (NaN too) gives 0.
int clampedSamples (float samples) noexcept
{
    if (! (samples > 0.0f))
        return 0;

    if (samples >= (float) ReverbDelayLine::capacity)
        return ReverbDelayLine::capacity;

    return (int) samples;
}

// The value at the write position (the oldest sample) plus the weighted taps.
double reflectionSum (const ReverbDelayLine& line) noexcept
{
    auto sum = 1.0 * (double) line.readCurrent();

    for (int i = 0; i < line.getNumTaps(); ++i)
        sum += reflectionTapGains[i] * (double) line.readTap (i);

    return sum;
}
} // namespace

PlateReverb::PlateReverb() noexcept
{
    prepare();
}

void PlateReverb::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    samplesPerMs = (int) (sampleRate / 1000.0f);
}

int PlateReverb::toSamples (float seconds) const noexcept
{
    return clampedSamples (seconds * sampleRate);
}

int PlateReverb::toTankSamples (float seconds) const noexcept
{
    return clampedSamples (seconds * sizeStored.load (std::memory_order_relaxed) * sampleRate);
}

void PlateReverb::prepare() noexcept
{
    filterUpdateCounter = 0;

    for (auto* filter : { &inputLeftFilter, &inputRightFilter, &tankLeftFilter, &tankRightFilter })
    {
        filter->setSampleRate (sampleRate);
        filter->reset();
    }

    predelayLine.clear();
    predelayLine.setLength (clampedSamples (predelayStored.load (std::memory_order_relaxed)));

    setInputLengths();

    tankRebuildPending.store (false, std::memory_order_relaxed);
    setTankLengths();

    setReflectionLengths();
}

void PlateReverb::setInputLengths() noexcept
{
    ReverbDelayLine* diffusers[] = { &diffuser1, &diffuser2, &diffuser3, &diffuser4 };

    for (int i = 0; i < 4; ++i)
    {
        diffusers[i]->clear();
        diffusers[i]->setLength (toSamples (diffuserSeconds[i]));
        diffusers[i]->setGain (diffuserGains[i]);
    }
}

void PlateReverb::setTankLengths() noexcept
{
    struct TankLine
    {
        ReverbDelayLine& line;
        float seconds;
        int numTaps;
        float tapSeconds[3];
    };

    // Lengths and tap offsets at size 1; the wet outputs read the taps in this order.
    const TankLine lines[] = {
        { leftAllpass1, 0.02f, 0, {} },
        { leftDelay1, 0.15f, 3, { 0.067f, 0.011f, 0.121f } },
        { leftAllpass2, 0.06f, 2, { 0.006f, 0.041f } },
        { leftDelay2, 0.12f, 2, { 0.036f, 0.089f } },
        { rightAllpass1, 0.03f, 0, {} },
        { rightDelay1, 0.14f, 3, { 0.0089f, 0.099f, 0.0f } },
        { rightAllpass2, 0.089f, 2, { 0.031f, 0.011f } },
        { rightDelay2, 0.11f, 2, { 0.067f, 0.0041f } },
    };

    for (const auto& l : lines)
    {
        l.line.clear();
        l.line.setLength (toTankSamples (l.seconds));
        l.line.setNumTaps (l.numTaps);

        for (int tap = 0; tap < l.numTaps; ++tap)
            l.line.setTap (tap, toTankSamples (l.tapSeconds[tap]));
    }

    const auto diffusion = tankDiffusionStored.load (std::memory_order_relaxed);
    leftAllpass1.setGain (diffusion);
    rightAllpass1.setGain (diffusion);
}

void PlateReverb::setReflectionLengths() noexcept
{
    const auto setUp = [this] (ReverbDelayLine& line, float seconds, const float (&tapSeconds)[6])
    {
        line.clear();
        line.setLength (toSamples (seconds));
        line.setNumTaps (count (tapSeconds));

        for (int i = 0; i < count (tapSeconds); ++i)
            line.setTap (i, toSamples (tapSeconds[i]));
    };

    setUp (leftReflections, leftReflectionSeconds, leftReflectionTapSeconds);
    setUp (rightReflections, rightReflectionSeconds, rightReflectionTapSeconds);
}

void PlateReverb::setParameter (int index, float value) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    switch (index)
    {
        case damping:       dampingStored.store (1.0f - value, relaxed); break;
        case tankDiffusion: tankDiffusionStored.store (value, relaxed); break;
        case bandwidth:     bandwidthStored.store (value, relaxed); break;
        case decay:         decayStored.store (value, relaxed); break;
        case predelay:      predelayStored.store (value, relaxed); break;
        case size:
            sizeStored.store (0.95f * value + 0.05f, relaxed);
            tankRebuildPending.store (true, std::memory_order_release);
            break;
        case outputGain:    outputGainStored.store (value, relaxed); break;
        case mix:           mixStored.store (value, relaxed); break;
        case balance:       balanceStored.store (value, relaxed); break;
        default:            break;
    }
}

void PlateReverb::process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const auto n = std::min ({ numSamples, in.getNumSamples(), out.getNumSamples() });

    // An empty block changes nothing, not even the smoothing steps.
    if (n <= 0 || in.getNumChannels() < 2 || out.getNumChannels() < 2)
        return;

    if (tankRebuildPending.exchange (false, std::memory_order_acquire))
        setTankLengths();

    constexpr auto relaxed = std::memory_order_relaxed;
    const auto diffusion = tankDiffusionStored.load (relaxed);
    const auto gain = outputGainStored.load (relaxed);
    const auto tankShare = balanceStored.load (relaxed);

    mixSmoothed.startBlock (mixStored.load (relaxed), n);
    bandwidthCutoff.startBlock (bandwidthStored.load (relaxed) * cutoffRangeHz + minCutoffHz, n);
    dampingCutoff.startBlock (dampingStored.load (relaxed) * cutoffRangeHz + minCutoffHz, n);
    predelaySamples.startBlock (predelayStored.load (relaxed) * maxPredelayMs * sampleRate / 1000.0f, n);
    decaySmoothed.startBlock (decayStored.load (relaxed) * decayRange + minDecay, n);

    const auto* inL = in.getReadPointer (0);
    const auto* inR = in.getReadPointer (1);
    auto* outL = out.getWritePointer (0);
    auto* outR = out.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto xL = inL[i];
        const auto xR = inR[i];

        const auto wetMix = mixSmoothed.next();
        const auto bandwidthHz = bandwidthCutoff.next();
        const auto dampingHz = dampingCutoff.next();
        const auto predelayLength = predelaySamples.next();
        const auto decayGain = decaySmoothed.next();

        // Sines are costly per sample; once a millisecond is fine for cutoff changes.
        if (filterUpdateCounter >= samplesPerMs)
        {
            filterUpdateCounter = 0;
            inputLeftFilter.setCutoff (bandwidthHz);
            inputRightFilter.setCutoff (bandwidthHz);
            tankLeftFilter.setCutoff (dampingHz);
            tankRightFilter.setCutoff (dampingHz);
        }

        ++filterUpdateCounter;

        predelayLine.setLength (clampedSamples (predelayLength));

        const auto decayDiffusion = std::clamp (decayGain + 0.15f, 0.25f, 0.5f);
        leftAllpass1.setGain (diffusion);
        rightAllpass1.setGain (diffusion);
        leftAllpass2.setGain (decayDiffusion);
        rightAllpass2.setGain (decayDiffusion);

        const auto l = inputLeftFilter.process (xL);
        const auto r = inputRightFilter.process (xR);
        const auto dl = (double) l;
        const auto dr = (double) r;

        const auto earlyL = (float) (reflectionSum (leftReflections) + 0.5 * (0.4 * dl + 0.2 * dr));
        leftReflections.writeCurrent ((float) (0.5 * dl + 0.3 * dr));
        leftReflections.advance();

        const auto earlyR = (float) (reflectionSum (rightReflections) + 0.5 * (0.2 * dl + 0.4 * dr));
        rightReflections.writeCurrent ((float) (0.3 * dl + 0.5 * dr));
        rightReflections.advance();

        const auto p = predelayLine.delay (0.5f * (l + r));
        const auto d = diffuser4.allpass (diffuser3.allpass (diffuser2.allpass (diffuser1.allpass (p))));

        const auto endL = leftDelay2.delay (leftAllpass2.allpass (tankLeftFilter.process (leftDelay1.delay (leftAllpass1.allpass (d + rightToLeft)))));
        const auto endR = rightDelay2.delay (rightAllpass2.allpass (tankRightFilter.process (rightDelay1.delay (rightAllpass1.allpass (d + leftToRight)))));

        const auto wetL = (float) (wetScale * ((double) rightDelay1.readTap (0) + (double) rightDelay1.readTap (1)
                                               - (double) rightAllpass2.readTap (0) + (double) rightDelay2.readTap (0)
                                               - (double) leftDelay1.readTap (0) - (double) leftAllpass2.readTap (0)
                                               - (double) leftDelay2.readTap (0)));
        const auto wetR = (float) (wetScale * ((double) leftDelay1.readTap (1) + (double) leftDelay1.readTap (2)
                                               - (double) leftAllpass2.readTap (1) + (double) leftDelay2.readTap (1)
                                               - (double) rightDelay1.readTap (2) - (double) rightAllpass2.readTap (1)
                                               - (double) rightDelay2.readTap (1)));

        rightToLeft = endR * decayGain;
        leftToRight = endL * decayGain;

        outL[i] = ((tankShare * wetL + (1.0f - tankShare) * earlyL - xL) * wetMix + xL) * gain;
        outR[i] = ((tankShare * wetR + (1.0f - tankShare) * earlyR - xR) * wetMix + xR) * gain;
    }
}
