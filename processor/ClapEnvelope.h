/*
 * Computes an envelope sample by sample with the recurrence output = offset + output x
 * coefficient. The setters store a length, ratio or level and recompute the coefficient and offset
 * of the stages that depend on it, so the logarithms and exponentials stay out of process(). A
 * renderer can take getShape() once and pass it to process() for each sample. trigger() starts the
 * run and process() moves it on as far as sustain; the release stage begins when state is set to
 * release from outside.
 */
#pragma once

#include <atomic>
#include <cmath>

namespace VeldrimarkMarlith
{

/** Exponential delay-attack-decay-sustain-release generator: each stage approaches a target
    that lies beyond the stage's end by a ratio, so the curve reaches the end in the stage's
    length. The shape is set from the message thread while the audio thread steps it, so
    the shape fields are relaxed atomics; the running state belongs to the audio thread. */
struct ClapEnvelope
{
    enum State { idle = 0, delay = 1, attack = 2, decay = 3, sustain = 4, release = 5 };

    // The fields hold their defaults by now. With the initial zero coefficients and offsets left
    // in place, the attack would stay at 0 and never end.
    ClapEnvelope() { recalculateAll(); }

    // The distance to the target must shrink from 1 + ratio to ratio in the given number of steps,
    // so the coefficient to that power equals ratio / (1 + ratio). A ratio of 0.01 over 100
    // samples gives exp (-ln (101) / 100), about 0.9549. The ratio must be positive.
    static float coefficientFor (float lengthSamples, float ratio)
    {
        // A coefficient of 0 puts the output on the target in one step, where process() clamps it
        // to the stage's end.
        if (lengthSamples <= 0.0f)
            return 0.0f;

        return std::exp (-std::log ((1.0f + ratio) / ratio) / lengthSamples);
    }

    void setAttackLength (float samples)
    {
        attackLength.store (samples, std::memory_order_relaxed);
        recalculateAttack();
    }

    void setDecayLength (float samples)
    {
        decayLength.store (samples, std::memory_order_relaxed);
        recalculateDecay();
    }

    void setReleaseLength (float samples)
    {
        releaseLength.store (samples, std::memory_order_relaxed);
        recalculateRelease();
    }

    void setAttackTargetRatio (float ratio)
    {
        attackRatio.store (ratio, std::memory_order_relaxed);
        recalculateAttack();
    }

    /** Sets the shared target ratio of the decay and release stages. */
    void setDecayReleaseTargetRatio (float ratio)
    {
        decayReleaseRatio.store (ratio, std::memory_order_relaxed);
        recalculateDecay();
        recalculateRelease();
    }

    // Only the decay offset depends on the level. An envelope already in sustain keeps its output,
    // since process() does not move it there.
    void setSustainLevel (float level)
    {
        sustainLevel.store (level, std::memory_order_relaxed);
        recalculateDecay();
    }

    void recalculateAll()
    {
        recalculateAttack();
        recalculateDecay();
        recalculateRelease();
    }

    void recalculateAttack()
    {
        const auto ratio = attackRatio.load (std::memory_order_relaxed);
        const auto coefficient = coefficientFor (attackLength.load (std::memory_order_relaxed), ratio);
        attackCoefficient.store (coefficient, std::memory_order_relaxed);
        // Repeated steps settle at offset / (1 - coefficient), here 1 + ratio. With a ratio of
        // 0.01 over 100 samples the offset is about 0.0456, which is also the first output after
        // 0.
        attackOffset.store ((1.0f + ratio) * (1.0f - coefficient), std::memory_order_relaxed);
    }

    // The target is the sustain level minus the ratio. The length is that of a full fall from 1 to
    // 0, so a higher level is reached sooner: at level 0.5 and ratio 0.0001 after about 92% of it.
    void recalculateDecay()
    {
        const auto ratio = decayReleaseRatio.load (std::memory_order_relaxed);
        const auto coefficient = coefficientFor (decayLength.load (std::memory_order_relaxed), ratio);
        decayCoefficient.store (coefficient, std::memory_order_relaxed);
        decayOffset.store ((sustainLevel.load (std::memory_order_relaxed) - ratio) * (1.0f - coefficient), std::memory_order_relaxed);
    }

    // The target is -ratio, and the fall starts from the current output, so a release from below 1
    // ends before the full length.
    void recalculateRelease()
    {
        const auto ratio = decayReleaseRatio.load (std::memory_order_relaxed);
        const auto coefficient = coefficientFor (releaseLength.load (std::memory_order_relaxed), ratio);
        releaseCoefficient.store (coefficient, std::memory_order_relaxed);
        releaseOffset.store (-ratio * (1.0f - coefficient), std::memory_order_relaxed);
    }

    /** Restarts the envelope from 0, through the delay stage when it has one. */
    void trigger()
    {
        output = 0.0f;
        const auto delaySamples = delayLength.load (std::memory_order_relaxed);

        if (delaySamples > 0.0f)
        {
            // Copied, so a change of delayLength does not affect a delay already running.
            delayCounter = delaySamples;
            state = delay;
        }
        else
        {
            state = attack;
        }
    }

    /** The stage coefficients as one block of rendering sees them. */
    struct Shape
    {
        float attackCoefficient, attackOffset;
        float decayCoefficient, decayOffset, sustainLevel;
        float releaseCoefficient, releaseOffset;
    };

    // Taken once per block, it spares seven atomic loads per sample and keeps the curve's values
    // the same until the next one is taken.
    Shape getShape() const noexcept
    {
        return { attackCoefficient.load (std::memory_order_relaxed), attackOffset.load (std::memory_order_relaxed),
                 decayCoefficient.load (std::memory_order_relaxed), decayOffset.load (std::memory_order_relaxed),
                 sustainLevel.load (std::memory_order_relaxed),
                 releaseCoefficient.load (std::memory_order_relaxed), releaseOffset.load (std::memory_order_relaxed) };
    }

    float process() noexcept   { return process (getShape()); }

    float process (const Shape& shape) noexcept
    {
        switch (state)
        {
            case delay:
                // A delay of 2.5 samples counts 1.5, 0.5, -0.5: three calls return 0 and the
                // fourth makes the first attack step.
                delayCounter -= 1.0f;
                if (delayCounter <= 0.0f)
                    state = attack;
                break;

            case attack:
                output = shape.attackOffset + output * shape.attackCoefficient;
                // The target lies above 1, so the curve crosses 1 after finitely many steps; the
                // overshoot is cut off and decay starts from exactly 1.
                if (output >= 1.0f)
                {
                    output = 1.0f;
                    state = decay;
                }
                break;

            case decay:
                output = shape.decayOffset + output * shape.decayCoefficient;
                if (output <= shape.sustainLevel)
                {
                    output = shape.sustainLevel;
                    state = sustain;
                }
                break;

            case release:
                output = shape.releaseOffset + output * shape.releaseCoefficient;
                // Aiming at 0 itself, the curve would only creep towards it; the target below 0
                // makes this test succeed and the envelope go idle.
                if (output <= 0.0f)
                {
                    output = 0.0f;
                    state = idle;
                }
                break;

            case sustain:
            case idle:
            default:
                break;
        }

        return output;
    }

    /** True when stepping would leave the output where it is. */
    bool isResting() const noexcept   { return state == sustain || state == idle; }

    // Audio thread only.
    int state = idle;
    float output = 0.0f;
    float delayCounter = 0.0f;

    // trigger() reads it directly and no coefficient depends on it, so a plain store is enough.
    std::atomic<float> delayLength { 0.0f };
    // The lengths are in samples. A direct store to these, the ratios or the sustain level leaves
    // the coefficients and offsets as they were until the matching recalculate call, which the
    // setters make.
    std::atomic<float> attackLength { 1.0f };
    std::atomic<float> decayLength { 1.0f };
    std::atomic<float> releaseLength { 1.0f };
    std::atomic<float> attackCoefficient { 0.0f };
    std::atomic<float> decayCoefficient { 0.0f };
    std::atomic<float> releaseCoefficient { 0.0f };
    std::atomic<float> sustainLevel { 1.0f };
    // The larger a ratio, the closer its stage comes to a straight line; a small one bends it
    // strongly.
    std::atomic<float> attackRatio { 0.01f };
    std::atomic<float> decayReleaseRatio { 0.0001f };
    std::atomic<float> attackOffset { 0.0f };
    std::atomic<float> decayOffset { 0.0f };
    std::atomic<float> releaseOffset { 0.0f };
};

} // namespace VeldrimarkMarlith
