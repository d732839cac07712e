#include "Drive.h"

#include <algorithm>
#include <cmath>

Drive::Drive() noexcept
{
    // Until the amount is first set, the drive works at amount 1.
    amount.setTarget (1.0f);
}

void Drive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    amount.reset (newSampleRate, rampSeconds);
    positiveGain = preparedPositiveGain;
}

void Drive::setAmount (float normalised) noexcept
{
    amount.setTarget (scale * normalised * normalised);
}

void Drive::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto n = std::min (numSamples, buffer.getNumSamples());
    const auto channels = std::min (buffer.getNumChannels(), 2);

    if (n <= 0 || channels <= 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    const auto shape = [this] (float x, float c) noexcept
    {
        return x > 0.0f ? std::tanh (x * c) * positiveGain : x;
    };

    int i = 0;

    for (; i < n && amount.isRamping(); ++i)
    {
        const auto c = amount.getNextValue();

        if (c <= 0.0f)
            continue;

        left[i] = shape (left[i], c);

        if (right != nullptr)
            right[i] = shape (right[i], c);
    }

    // A settled ramp gives its target every frame without changing, so the rest of the
    // block works with that one amount.
    const auto c = amount.getTarget();

    if (i >= n || c <= 0.0f)
        return;

    shapeSettled (left + i, n - i, c);

    if (right != nullptr)
        shapeSettled (right + i, n - i, c);
}

void Drive::shapeSettled (float* samples, int numSamples, float c) const noexcept
{
    // Whether a sample is positive is as good as random, so a branch on it would be
    // mispredicted half the time. The positive samples' arguments and places are gathered
    // without branches, then go through tanh in one run: the same value for every sample.
    constexpr int chunk = 128;
    float arguments[chunk];
    int places[chunk];
    const auto gain = positiveGain;

    for (int start = 0; start < numSamples; start += chunk)
    {
        auto* block = samples + start;
        const auto m = std::min (chunk, numSamples - start);
        int positives = 0;

        for (int k = 0; k < m; ++k)
        {
            const auto x = block[k];
            arguments[positives] = x * c;
            places[positives] = k;
            positives += x > 0.0f ? 1 : 0;
        }

        for (int k = 0; k < positives; ++k)
            block[places[k]] = std::tanh (arguments[k]) * gain;
    }
}
