#pragma once

#include "ClapEnvelope.h"
#include "LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace VeldrimarkMarlith
{

/** Sine approximation used for the pan gains (cheaper than the library sine). */
float fastSin (float x) noexcept;
float fastCos (float x) noexcept;

/** Plays one hit of a drum sample: linear interpolation at a pitch-dependent rate, an
    exponential envelope, velocity level, smoothed volume and equal-power pan. */
class ClapVoice : public juce::SynthesiserVoice
{
public:
    ClapVoice();

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double newRate) override;

    /** Picks a new random detune and derives the read increment from the pitch. */
    void computePlaybackRate();

    /** Attack from a time control: the voice works out attack lengths at 44100 Hz. */
    void setAttackTime (float x);

    /** Decay length in output samples, from the Decay parameter. */
    void setDecayLength (float samples)            { envelope.setDecayLength (samples); }

    /** Asks for the playback rate to be recomputed after the current block (pitch changes). */
    void requestRateUpdate() noexcept              { pendingRateUpdate.store (1, std::memory_order_relaxed); }

    juce::Random random;
    ClapEnvelope envelope;
    double outputRate = 44100.0;
    LinearRamp volume;
    float humanise = 0.1f;

    // Audio thread: the note being played.
    int note = 0;
    float velocity = 0.0f;
    float pitch = 0.0f;
    float level = 0.0f;

    // Play modes, written by the processor's setters on the message thread.
    std::atomic<bool> velocityEnabled { false };
    std::atomic<int> dynamicMode { 0 };
    std::atomic<bool> oneShot { false };

    double noteOffPending = 0.0;
    float envelopeValue = 0.0f;
    LinearRamp pan;
    std::atomic<float> pitchOffset { 0.0f };     // semitones, -12..12
    std::atomic<int> pendingRateUpdate { -1 };
    double increment = 1.0;
    double position = 0.0;
    int rootNote = 60;
    double sourceRate = 44100.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapVoice)
};

} // namespace VeldrimarkMarlith
