#include "ReverbDelayLine.h"

#include <algorithm>

void ReverbDelayLine::clear() noexcept
{
    buffer.fill (0.0f);
    writePosition = 0;
    tapPositions.fill (0);
}

void ReverbDelayLine::setNumTaps (int count) noexcept
{
    numTaps = std::clamp (count, 0, maxTaps);
}

void ReverbDelayLine::setTap (int index, int offsetSamples) noexcept
{
    if (index < 0 || index >= maxTaps)
        return;

    // A tap at or past the end of the line has already reached the length, so it wraps.
    const auto position = writePosition + std::max (offsetSamples, 0);
    tapPositions[(std::size_t) index] = position < std::min (length, capacity) ? position : 0;
}

