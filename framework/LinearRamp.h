#pragma once

#include <atomic>
#include <cmath>

/** A value that moves in equal steps to a new target over a fixed number of samples.

    The target is written from whichever thread sets a parameter while the audio thread
    reads the ramp, so the fields that cross threads are relaxed atomics; the arithmetic is
    the plain single-precision stepping that the smoothing has always used.
*/
struct LinearRamp
{
    LinearRamp() = default;

    LinearRamp (const LinearRamp& other) noexcept { *this = other; }

    LinearRamp& operator= (const LinearRamp& other) noexcept
    {
        sampleRate = other.sampleRate;
        current.store (other.current.load (std::memory_order_relaxed), std::memory_order_relaxed);
        target.store (other.target.load (std::memory_order_relaxed), std::memory_order_relaxed);
        step.store (other.step.load (std::memory_order_relaxed), std::memory_order_relaxed);
        countdown.store (other.countdown.load (std::memory_order_relaxed), std::memory_order_relaxed);
        length.store (other.length.load (std::memory_order_relaxed), std::memory_order_relaxed);
        flag = other.flag;
        return *this;
    }

    /** Starts a ramp of the full length from the value reached so far. */
    void setTarget (float value) noexcept
    {
        if (value == target.load (std::memory_order_relaxed))
            return;

        const auto steps = length.load (std::memory_order_relaxed);
        target.store (value, std::memory_order_relaxed);

        if (steps <= 0)
        {
            current.store (value, std::memory_order_relaxed);
            countdown.store (steps, std::memory_order_relaxed);
            return;
        }

        step.store ((value - current.load (std::memory_order_relaxed)) / (float) steps, std::memory_order_relaxed);
        countdown.store (steps, std::memory_order_relaxed);
    }

    /** Re-derives the length from a rate and jumps to the target. */
    void reset (double newSampleRate, double seconds) noexcept
    {
        sampleRate = newSampleRate;
        length.store ((int) std::floor (seconds * newSampleRate), std::memory_order_relaxed);
        countdown.store (-1, std::memory_order_relaxed);
        current.store (target.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    float getNextValue() noexcept
    {
        auto remaining = countdown.load (std::memory_order_relaxed);

        if (remaining <= 0)
            return target.load (std::memory_order_relaxed);

        countdown.store (--remaining, std::memory_order_relaxed);

        auto value = remaining > 0 ? current.load (std::memory_order_relaxed) + step.load (std::memory_order_relaxed)
                                   : target.load (std::memory_order_relaxed);
        current.store (value, std::memory_order_relaxed);
        return value;
    }

    bool isRamping() const noexcept            { return countdown.load (std::memory_order_relaxed) > 0; }
    float getTarget() const noexcept           { return target.load (std::memory_order_relaxed); }
    float getCurrentValue() const noexcept     { return current.load (std::memory_order_relaxed); }
    int getLength() const noexcept             { return length.load (std::memory_order_relaxed); }

    /** Sets the value at once, with no ramp. */
    void jumpTo (float value) noexcept
    {
        target.store (value, std::memory_order_relaxed);
        current.store (value, std::memory_order_relaxed);
        countdown.store (-1, std::memory_order_relaxed);
    }

    double sampleRate = 44100.0;
    std::atomic<float> current { 0.01f };
    std::atomic<float> target { 0.01f };
    std::atomic<float> step { 0.0f };
    std::atomic<int> countdown { -1 };
    std::atomic<int> length { 441 };   // floor (0.01 s * 44100)
    bool flag = false;
};
