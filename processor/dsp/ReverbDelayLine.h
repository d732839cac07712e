#pragma once

#include <array>
#include <cstddef>

/** Fixed-capacity circular delay for the plate reverb, usable as a plain delay or an allpass,
    with read taps that travel with the write position.

    Positions wrap once they reach the length, so shortening the line at any time, or a length
    of 0, never reads or writes outside the buffer. Lengths 0 and 1 both delay by one sample.
*/
class ReverbDelayLine
{
public:
    static constexpr int capacity = 96000;
    static constexpr int maxTaps = 6;

    /** Zeroes the whole buffer (a later, longer length must not replay old audio) and rewinds. */
    void clear() noexcept;

    /** Length in samples, clamped to 0..capacity; positions beyond it wrap on their next step. */
    void setLength (int samples) noexcept
    {
        length = samples < 0 ? 0 : (samples > capacity ? capacity : samples);
    }
    int getLength() const noexcept             { return length; }

    void setGain (float newGain) noexcept      { gain = newGain; }
    float getGain() const noexcept             { return gain; }

    /** Places tap i the given number of samples ahead of the write position. */
    void setTap (int index, int offsetSamples) noexcept;
    void setNumTaps (int count) noexcept;
    int getNumTaps() const noexcept            { return numTaps; }

    float readTap (int index) const noexcept   { return buffer[(std::size_t) tapPositions[(std::size_t) index]]; }
    float readCurrent() const noexcept         { return buffer[(std::size_t) writePosition]; }
    void writeCurrent (float x) noexcept       { buffer[(std::size_t) writePosition] = x; }

    /** Direct access for block processing, which reads and writes the buffer at positions it
        tracks itself and then catches the line up with advanceBy(). */
    float* data() noexcept                      { return buffer.data(); }
    const float* data() const noexcept          { return buffer.data(); }
    int getWritePosition() const noexcept       { return writePosition; }
    int getTapPosition (int index) const noexcept { return tapPositions[(std::size_t) index]; }

    /** Where a position lands after the given number of advance() steps on a line of the given
        length: a position at or past the end wraps to 0 on its first step. */
    static int positionAfter (int position, int steps, int lineLength) noexcept
    {
        if (steps <= 0)
            return position;

        if (position >= lineLength)
        {
            position = 0;
            --steps;
        }

        if (lineLength <= 0)
            return 0;

        // Usually fewer steps than the length: a subtraction instead of a division.
        position += steps;

        if (position >= lineLength)
            position -= lineLength;

        return position < lineLength ? position : position % lineLength;
    }

    /** Same as calling advance() the given number of times. */
    void advanceBy (int samples) noexcept
    {
        writePosition = positionAfter (writePosition, samples, length);

        for (int i = 0; i < numTaps; ++i)
            tapPositions[(std::size_t) i] = positionAfter (tapPositions[(std::size_t) i], samples, length);
    }

    /** Moves the write position and every tap on by one sample. */
    void advance() noexcept
    {
        writePosition = wrap (writePosition + 1);

        for (int i = 0; i < numTaps; ++i)
            tapPositions[(std::size_t) i] = wrap (tapPositions[(std::size_t) i] + 1);
    }

    /** Returns the oldest sample and stores x in its place. */
    float delay (float x) noexcept
    {
        const auto out = readCurrent();
        writeCurrent (x);
        advance();
        return out;
    }

    /** Schroeder allpass with the line's gain. */
    float allpass (float x) noexcept
    {
        const auto stored = readCurrent();
        const auto y = stored - gain * x;
        writeCurrent (x + gain * y);
        advance();
        return y;
    }

private:
    int wrap (int position) const noexcept     { return position >= length ? 0 : position; }

    std::array<float, capacity> buffer {};
    int writePosition = 0;
    int length = 0;
    float gain = 0.0f;
    std::array<int, maxTaps> tapPositions {};
    int numTaps = 0;
};
