#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <optional>

/** The host's musical position across one audio block, in runs of samples.

    A looping host transport jumps back to the loop start at the first sample whose position
    reaches the loop end; hosts need not split their blocks there. A run never crosses such a
    wrap, so that within each run the position moves on evenly from its first sample, and
    the run that begins at a wrap says so. Without a loop the block is one stretch. */
class BlockTimeline
{
public:
    using LoopPoints = juce::AudioPlayHead::LoopPoints;

    // A position a hair below the loop end, as a host computes it from sample counts, is
    // taken as the end itself.
    static constexpr double wrapToleranceSamples = 1.0e-3;

    struct Run
    {
        int start = 0;
        int length = 0;
        double ppq = 0.0;       // the position at the run's first sample
        bool wrapped = false;   // the transport jumped back to the loop start at that sample
    };

    /** The position at the block's first sample, the quarter notes per sample (0 while the
        transport stands still) and the host's loop while it loops. A loop counts when it is
        at least one sample long and the block starts before its end. */
    BlockTimeline (double blockStartPpq, double quartersPerSample, std::optional<LoopPoints> loop) noexcept;

    /** The run from `start`, the end of the previous run (0 for the first), at most
        maxLength samples long and ending before the next wrap. */
    Run runFrom (int start, int maxLength) noexcept;

    /** Where a looping host puts a position reached by moving on from startPpq: once past the
        loop end, back from the loop start. For positions computed other than by runs (a
        format adapter's play head between its sub-blocks). */
    static double wrappedPosition (double startPpq, double ppq, const LoopPoints& loop, double quartersPerSample) noexcept;

private:
    static bool loopWraps (double startPpq, const LoopPoints& loop, double quartersPerSample) noexcept;
    static juce::int64 wrapSampleFor (double exactSample) noexcept;

    const double quartersPerSample;
    double loopStart = 0.0, loopSamples = 0.0;

    // The stretch since the last wrap, and the next wrap (exact and as the sample it falls on).
    int stretchStart = 0;
    double stretchPpq = 0.0;
    double nextWrapExact = 0.0;
    juce::int64 nextWrap = std::numeric_limits<juce::int64>::max();
};
