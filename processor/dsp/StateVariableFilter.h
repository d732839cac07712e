#pragma once

#include "LinearRamp.h"

#include <atomic>

/** Two-channel topology-preserving state-variable filter with smoothed cutoff, resonance
    and peak gain. The master chain runs it as a low-pass (mode 0).

    The cutoff and resonance targets may be written from any thread while the audio thread
    calls process(); prepare() must not run concurrently with process().
*/
class StateVariableFilter
{
public:
    enum Mode
    {
        lowPass = 0,
        bandPass,
        highPass,
        unitGainBandPass,
        bandShelf,
        notch,
        allPass,
        lowMinusHigh
    };

    StateVariableFilter() = default;

    /** Re-derives the ramps and the cutoff limit; does nothing when the rate is unchanged. */
    void prepare (double newSampleRate) noexcept;

    /** Cutoff target in Hz, kept between 1 Hz and the cutoff limit. */
    void setCutoff (float hz) noexcept;

    /** Resonance target, 0..1; 1 would make the damping zero. */
    void setResonance (float amount) noexcept;

    /** Peak gain target for the band-shelf mode. */
    void setPeakGain (float gain) noexcept     { peakGainRamp.setTarget (gain); }

    void setMode (int newMode) noexcept        { mode.store (newMode, std::memory_order_relaxed); }

    /** Filters one sample. Channel 0 advances the ramps, so call it before channel 1. */
    float process (float x, int channel) noexcept;

    /** Filters two channels in place, with the same results to the bit as calling
        process (left[i], 0) and then process (right[i], 1) for every frame. Once the ramps
        have settled the coefficients and the mode are taken once for the rest of the block. */
    void process (float* left, float* right, int numSamples) noexcept;

    float getCutoffLimit() const noexcept      { return cutoffLimit.load (std::memory_order_relaxed); }
    float getCutoffTarget() const noexcept     { return cutoffRamp.getTarget(); }
    float getResonanceTarget() const noexcept  { return resonanceRamp.getTarget(); }
    float getCutoff() const noexcept           { return cutoff; }
    float getQ() const noexcept                { return q; }
    double getSampleRate() const noexcept      { return sampleRate; }
    int getMode() const noexcept               { return mode.load (std::memory_order_relaxed); }

private:
    void updateCoefficients() noexcept;

    std::atomic<int> mode { lowPass };
    float cutoff = 1000.0f;
    float q = 1.0f;
    float peakGain = 1.0f;
    double sampleRate = 44100.0;

    float g = 1.0f;
    float r = 1.0f;
    float peakGainCoefficient = 1.0f;

    float s1[2] {};
    float s2[2] {};

    LinearRamp cutoffRamp;
    LinearRamp resonanceRamp;
    LinearRamp peakGainRamp;

    // Read by setCutoff() on the parameter thread; 22 kHz until the first prepare.
    std::atomic<float> cutoffLimit { 22000.0f };
    float rampSeconds = 0.01f;
};
