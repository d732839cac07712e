#pragma once

#include "ReverbDelayLine.h"
#include "ReverbLowPass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Stereo plate reverberator: band-limited input, early reflections, a predelay, four input
    diffusers and a figure-eight tank with damping filters.

    Every buffer is a fixed-capacity member (the object is several megabytes, so keep it on the
    heap) and nothing is allocated after construction. setSampleRate() and prepare() must not
    run while process() does; setParameter() may be called from any thread.
*/
class PlateReverb
{
public:
    enum Parameter
    {
        damping = 0,
        tankDiffusion,
        bandwidth,
        decay,
        predelay,
        size,
        outputGain,
        mix,
        balance,
        numParameters
    };

    PlateReverb() noexcept;

    /** Stores the rate; call prepare() afterwards. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Clears every line and re-derives lengths, taps and filter coefficients for the rate. */
    void prepare() noexcept;

    /** Sets parameter 0..8 from a 0..1 value; other indices are ignored. A size change clears
        the tank before the next block is processed. */
    void setParameter (int index, float value) noexcept;

    /** Processes two channels; in and out may be the same buffer. */
    void process (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int numSamples) noexcept;

    float getSampleRate() const noexcept       { return sampleRate; }
    int getSamplesPerMillisecond() const noexcept { return samplesPerMs; }

    /** Highest cutoff the input and tank filters take at the current rate. */
    float getFilterCutoffLimit() const noexcept { return ReverbLowPass::stableCutoffLimit (sampleRate); }

private:
    struct Smoothed
    {
        float current = 0.0f;
        float step = 0.0f;

        void startBlock (float target, int numSamples) noexcept   { step = (target - current) / (float) numSamples; }
        float next() noexcept                                     { return current += step; }
    };

    // Samples processed stage by stage at most; below minChunk, sample by sample.
    static constexpr int maxChunk = 128;
    static constexpr int minChunk = 8;

    // How many samples ahead of the rest of the chunk the filters run.
    static constexpr int filterLead = 4;
    static constexpr int numWetTaps = 14;
    static constexpr int numReflectionReads = 7;

    struct ChunkSettings
    {
        float diffusion, gain, tankShare;
    };

    int chunkLimit() const noexcept;
    void processChunk (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                       const ChunkSettings& settings) noexcept;
    void processSampleBySample (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                                const ChunkSettings& settings) noexcept;

    void setTankLengths() noexcept;
    void setInputLengths() noexcept;
    void setReflectionLengths() noexcept;
    int toSamples (float seconds) const noexcept;
    int toTankSamples (float seconds) const noexcept;

    // Parameter values as stored; written by any thread, read once per block.
    std::atomic<float> dampingStored { 0.9f };
    std::atomic<float> tankDiffusionStored { 0.4f };
    std::atomic<float> bandwidthStored { 0.8f };
    std::atomic<float> decayStored { 0.4f };
    std::atomic<float> predelayStored { 0.0f };
    std::atomic<float> sizeStored { 0.525f };
    std::atomic<float> outputGainStored { 1.0f };
    std::atomic<float> mixStored { 0.35f };
    std::atomic<float> balanceStored { 0.75f };

    // Set by a size change, taken by the audio thread so the tank is never cleared under it.
    std::atomic<bool> tankRebuildPending { false };

    float sampleRate = 44100.0f;
    int samplesPerMs = 44;
    int filterUpdateCounter = 0;
    int chunkLength = 0;

    Smoothed mixSmoothed, bandwidthCutoff, dampingCutoff, predelaySamples, decaySmoothed;
    float rightToLeft = 0.0f;
    float leftToRight = 0.0f;

    ReverbLowPass inputLeftFilter, inputRightFilter, tankLeftFilter, tankRightFilter;

    ReverbDelayLine diffuser1, diffuser2, diffuser3, diffuser4;
    ReverbDelayLine predelayLine;
    ReverbDelayLine leftAllpass1, leftDelay1, leftAllpass2, leftDelay2;
    ReverbDelayLine rightAllpass1, rightDelay1, rightAllpass2, rightDelay2;
    ReverbDelayLine leftReflections, rightReflections;

    // Per-chunk working arrays, kept here rather than on the audio thread's stack.
    struct Scratch
    {
        float mix[maxChunk], decay[maxChunk], decayDiffusion[maxChunk];
        int predelayLength[maxChunk];
        float filtered[4 * maxChunk];
        float left[maxChunk], right[maxChunk], dampedLeft[maxChunk], dampedRight[maxChunk];
        float diffused[maxChunk];
        float tankLeft[maxChunk], tankRight[maxChunk], endLeft[maxChunk], endRight[maxChunk];
        float wetTaps[numWetTaps][maxChunk];
        float reflections[2][numReflectionReads][maxChunk];
        float reflectionInputs[2][maxChunk];
    };

    Scratch scratch;
};
