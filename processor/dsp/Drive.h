#pragma once

#include "LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Asymmetric soft clipper: positive samples go through a scaled tanh, negative samples
    pass untouched. The amount is smoothed; its target may be written from any thread.
*/
class Drive
{
public:
    /** The parameter's normalised value a maps to an amount of amountScale * a * a. */
    static constexpr float amountScale = 24.0f;

    Drive() noexcept;

    /** Re-derives the amount ramp for the rate and sets the prepared positive-half gain. */
    void prepare (double newSampleRate) noexcept;

    /** Amount target from a normalised 0..1 value. */
    void setAmount (float normalised) noexcept;

    /** Drives the first one or two channels in place; the amount advances once per frame. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    float getAmountTarget() const noexcept     { return amount.getTarget(); }
    float getPositiveGain() const noexcept     { return positiveGain; }
    double getSampleRate() const noexcept      { return sampleRate; }

private:
    /** The positive-half shaping of process() at a settled amount c > 0. */
    void shapeSettled (float* samples, int numSamples, float c) const noexcept;

    double sampleRate = 44100.0;
    LinearRamp amount;
    float scale = amountScale;

    // Until prepared the positive half is quieter; prepared instances use preparedPositiveGain.
    float positiveGain = 0.2f;
    static constexpr float preparedPositiveGain = 0.6f;
    static constexpr double rampSeconds = 0.01;
};
