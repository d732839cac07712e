/*
 * Splits a block into runs by tracking the next wrap as a fractional sample offset from the block
 * start. The constructor finds the first wrap; a runFrom call that reaches it starts a new stretch
 * at the loop start and moves the wrap on by one loop length. Calls must therefore go forward
 * through the block. wrappedPosition applies the same loop rules to a single position, without
 * this state.
 */
#include "BlockTimeline.h"

#include <cmath>

BlockTimeline::BlockTimeline (double blockStartPpq, double quartersPerSampleIn, std::optional<LoopPoints> loop) noexcept
    : quartersPerSample (quartersPerSampleIn), stretchPpq (blockStartPpq)
{
    if (! loop.has_value() || ! loopWraps (blockStartPpq, *loop, quartersPerSample))
        return;

    loopStart = loop->ppqStart;
    loopSamples = (loop->ppqEnd - loop->ppqStart) / quartersPerSample;
    nextWrapExact = (loop->ppqEnd - blockStartPpq) / quartersPerSample;
    nextWrap = wrapSampleFor (nextWrapExact);
}

BlockTimeline::Run BlockTimeline::runFrom (int start, int maxLength) noexcept
{
    Run run;
    run.start = start;

    if (start >= nextWrap)
    {
        // The exact wrap lies at most the tolerance after this sample.
        stretchStart = start;
        // The part of a sample past the exact wrap carries over. With a loop from 0 to 4, 0.5
        // quarters per sample and a block start of 2.75, the exact wrap is 2.5, so sample 3 gets
        // 0.25.
        stretchPpq = loopStart + std::max (0.0, (double) start - nextWrapExact) * quartersPerSample;
        nextWrapExact += loopSamples;
        // Staying beyond start keeps the length below at one sample or more, so a caller stepping
        // by it always advances.
        nextWrap = std::max ((juce::int64) start + 1, wrapSampleFor (nextWrapExact));
        run.wrapped = true;
    }

    run.ppq = stretchPpq + (double) (start - stretchStart) * quartersPerSample;
    run.length = (int) std::min ((juce::int64) std::max (1, maxLength), nextWrap - start);
    return run;
}

double BlockTimeline::wrappedPosition (double startPpq, double ppq, const LoopPoints& loop, double quartersPerSample) noexcept
{
    if (! loopWraps (startPpq, loop, quartersPerSample) || ppq < loop.ppqEnd - wrapToleranceSamples * quartersPerSample)
        return ppq;

    return loop.ppqStart + std::fmod (std::max (0.0, ppq - loop.ppqEnd), loop.ppqEnd - loop.ppqStart);
}

bool BlockTimeline::loopWraps (double startPpq, const LoopPoints& loop, double quartersPerSample) noexcept
{
    return std::isfinite (loop.ppqStart) && std::isfinite (loop.ppqEnd) && std::isfinite (startPpq)
        && quartersPerSample > 0.0 && std::isfinite (quartersPerSample)
        && loop.ppqEnd - loop.ppqStart >= quartersPerSample
        && startPpq < loop.ppqEnd;
}

juce::int64 BlockTimeline::wrapSampleFor (double exactSample) noexcept
{
    // The first sample whose position reaches the loop end.
    const auto sample = std::ceil (exactSample - wrapToleranceSamples);
    // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
    return sample <= 0.0 ? 0 : sample >= 1.0e15 ? std::numeric_limits<juce::int64>::max() / 2 : (juce::int64) sample;
}
