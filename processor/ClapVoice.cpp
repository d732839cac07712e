/*
 * Plays one hit and adds it to the output. Starting a note fixes its level, rewinds the read
 * position and derives the read increment; rendering then scales interpolated source samples by
 * envelope, level, volume and pan. Stopping does not free the voice: it sets a pending mark, and
 * the end of a render clears the note once the envelope has fallen below 0.000001. Settings that
 * arrive from other threads are atomics, read when a note starts or a block ends.
 */
#include "ClapVoice.h"

#include "ClapSound.h"

#include <cmath>

namespace VeldrimarkMarlith
{

// Folds the angle into 0 to pi, approximates it with a cubic and restores the sign. The peak is
// slightly low: at pi / 2 the result is about 0.9966, from both branches, so they meet without a
// step.
float fastSin (float x) noexcept
{
    constexpr float twoPi = 6.283185f;
    constexpr float pi = 3.1415927f;

    if (std::abs (x) > twoPi)
        x = std::fmod (x, twoPi);

    if (x < 0.0f)
        x += twoPi;

    const auto a = x > pi ? twoPi - x : x;
    float y;

    if (a <= 1.5707964f)
    {
        y = a - a * a * a * 0.14814815f;
    }
    else
    {
        const auto b = a - pi;
        y = b * b * b * 0.14814815f - b;
    }

    return x > pi ? -y : y;
}

float fastCos (float x) noexcept
{
    return fastSin (x + 1.5707964f);
}

ClapVoice::ClapVoice()
{
    envelope.setAttackTargetRatio (220.5f);
    envelope.setAttackLength (0.0f);
    envelope.setSustainLevel (0.0f);
    envelope.setDecayReleaseTargetRatio (0.0001f);
    envelope.setDecayLength (100.0f);
    envelope.setReleaseLength (0.0f);

    volume.jumpTo (1.0f);
    // A pan of 1 is the centre; 0 is full left and 2 full right.
    pan.jumpTo (1.0f);
}

bool ClapVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<ClapSound*> (sound) != nullptr;
}

void ClapVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound* s, int)
{
    auto* sound = dynamic_cast<ClapSound*> (s);

    if (sound == nullptr)
        return;

    // The note, its root and the source rate must be stored before computePlaybackRate() runs
    // below, since it reads all three.
    rootNote = sound->note.load (std::memory_order_relaxed);
    sourceRate = sound->sourceSampleRate;
    velocity = newVelocity;
    note = midiNoteNumber;

    if (velocityEnabled.load (std::memory_order_relaxed))
    {
        float shaped;

        // A velocity of 0.5 becomes 0.125 in mode 1, about 0.707 in mode 2 and stays 0.5
        // otherwise, before the 0.8 scaling.
        switch (dynamicMode.load (std::memory_order_relaxed))
        {
            case 1:  shaped = newVelocity * newVelocity * newVelocity; break;
            case 2:  shaped = std::sqrt (newVelocity); break;
            default: shaped = newVelocity; break;
        }

        level = shaped * 0.8f;
    }
    else
    {
        level = 0.8f;
    }

    const auto r = juce::jmin (random.nextFloat(), 0.9999999f);
    // Humanising only ever adds level: at 0.1 it is less than 0.019 on top.
    level += r * humanise * 0.19f;

    // Idle voices do not advance their ramps, so a hit starts at the current volume and pan
    // instead of gliding from values set while the voice was silent.
    volume.jumpTo (volume.getTarget());
    pan.jumpTo (pan.getTarget());

    envelope.trigger();
    position = 0.0;
    computePlaybackRate();
}

void ClapVoice::computePlaybackRate()
{
    // The detune stays within 0.02 semitones either way and is drawn again on every call, so a
    // pitch change during a note also changes it.
    const auto r = juce::jmin (random.nextFloat(), 0.9999999f);
    auto p = (float) note + pitchOffset.load (std::memory_order_relaxed) + (2.0f * r - 1.0f) * 0.02f;

    if (p <= 0.0f)
        p = 1.0f;
    else if (p >= 127.0f)
        p = 127.0f;

    pitch = p;
    // Source samples to advance per output sample. An octave above the root gives 2 at equal
    // rates, or 1 if the source rate is half the output rate.
    increment = std::pow (2.0, (double) (p - (float) rootNote) / 12.0) * sourceRate / outputRate;
}

// The two slopes meet at 0.3 seconds for x = 0.5, and x = 1 gives 5 seconds, or 220500 samples.
void ClapVoice::setAttackTime (float x)
{
    const auto seconds = x < 0.5f ? x * 0.6f : (x - 0.5f) * 9.4f + 0.3f;
    envelope.setAttackLength (seconds * 44100.0f);
}

void ClapVoice::stopNote (float, bool)
{
    // In one-shot mode the envelope is left to run its course, so a note-off does not shorten the
    // hit.
    if (! oneShot.load (std::memory_order_relaxed) && envelope.state != ClapEnvelope::idle)
        envelope.state = ClapEnvelope::release;

    noteOffPending = 1.0;
}

void ClapVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // Holding a reference keeps the sample data alive for the whole render, even if the
    // synthesiser drops the sound.
    juce::SynthesiserSound::Ptr held (getCurrentlyPlayingSound());

    if (auto* sound = dynamic_cast<ClapSound*> (held.get()))
    {
        auto* left = outputBuffer.getWritePointer (0, startSample);
        auto* right = outputBuffer.getNumChannels() == 2 ? outputBuffer.getWritePointer (1, startSample) : nullptr;
        const auto* source = sound->data.getReadPointer (0);
        const auto soundLength = sound->length;
        const auto shape = envelope.getShape();
        const auto steady = ! volume.isRamping() && ! pan.isRamping();

        // A voice resting at silence with steady controls would add nothing for the whole block.
        if (steady && envelope.isResting() && envelope.output <= 0.000001f)
        {
            envelopeValue = envelope.output;
            numSamples = 0;
        }

        const auto panGains = [] (float pp, float& leftGain, float& rightGain)
        {
            // Maps 0..2 to a quarter turn, so the squared gains add up to about 1 across the
            // range.
            const auto theta = pp * juce::MathConstants<float>::pi * 0.25f;
            leftGain = fastSin (theta + juce::MathConstants<float>::halfPi);
            rightGain = fastSin (theta);
        };

        auto g = volume.getTarget();
        float leftGain = 0.0f, rightGain = 0.0f;
        panGains (pan.getTarget(), leftGain, rightGain);

        for (int n = 0; n < numSamples; ++n)
        {
            if (! steady)
            {
                g = volume.getNextValue();
                panGains (pan.getNextValue(), leftGain, rightGain);
            }

            const auto env = envelope.process (shape);
            envelopeValue = env;

            // Silent samples do not move the read position, so the start of the recording is not
            // skipped while the envelope is still at zero.
            if (env <= 0.000001f)
                continue;

            const auto i = (int) position;
            const auto f = (float) (position - (double) i);

            // Interpolation needs the sample after i, so playback ends one short of the length.
            if (i + 1 >= soundLength)
            {
                stopNote (0.0f, false);
                return;
            }

            const auto a = env * level * g;
            const auto s = source[i] * (1.0f - f) + source[i + 1] * f;

            left[n] += leftGain * a * s;

            if (right != nullptr)
                right[n] += rightGain * a * s;

            position += increment;

            if (position >= (double) soundLength)
            {
                stopNote (0.0f, false);
                return;
            }
        }
    }

    // The exchange takes the request and resets it in one step, so several pitch changes within a
    // block cost one recomputation.
    if (pendingRateUpdate.exchange (-1, std::memory_order_relaxed) != -1)
        computePlaybackRate();

    if (noteOffPending == 1.0 && envelopeValue < 0.000001f)
    {
        clearCurrentNote();
        noteOffPending = 0.0;
    }
}

void ClapVoice::setCurrentPlaybackSampleRate (double newRate)
{
    // The increment divides by this rate, so it must stay above zero.
    outputRate = newRate <= 0.0 ? 44100.0 : newRate;
    volume.reset (outputRate, 0.01);
    pan.reset (outputRate, 0.01);
}

} // namespace VeldrimarkMarlith
