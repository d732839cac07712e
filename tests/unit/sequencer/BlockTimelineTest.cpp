// The host's position across a block: runs that end where a looping transport wraps, and the
// wrapped position a format adapter reports between its sub-blocks.
#include "BlockTimeline.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double quartersPerSample = 120.0 / (60.0 * 48000.0);   // 120 BPM at 48 kHz
    const BlockTimeline::LoopPoints firstBar { 0.0, 4.0 };
}

TEST (BlockTimeline, ABlockIsSplitWhereTheLoopWrapsAndNowhereElse)
{
    struct Case { const char* what; double ppq; std::optional<BlockTimeline::LoopPoints> loop; std::vector<int> runs; std::vector<bool> wrapped; };

    const Case cases[] {
        { "wraps at sample 256", 3.98933333333333, firstBar, { 256, 256 }, { false, true } },
        { "a hair before the end: wraps at once", 4.0 - 1.0e-12, firstBar, { 512 }, { true } },
        { "no loop", 3.98933333333333, std::nullopt, { 512 }, { false } },
        { "starts past the loop end", 4.5, firstBar, { 512 }, { false } },
        { "loop of one sample is too short to count", 0.0, BlockTimeline::LoopPoints { 0.0, quartersPerSample * 0.5 }, { 512 }, { false } },
        { "100-sample loop", 0.0, BlockTimeline::LoopPoints { 0.0, 100.0 * quartersPerSample }, { 100, 100, 100, 100, 100, 12 }, { false, true, true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        BlockTimeline timeline (c.ppq, quartersPerSample, c.loop);
        std::vector<int> runs;
        std::vector<bool> wrapped;

        for (int start = 0; start < 512;)
        {
            const auto run = timeline.runFrom (start, 512 - start);
            ASSERT_EQ (run.start, start) << c.what;

            if (run.wrapped)
            {
                EXPECT_NEAR (run.ppq, c.loop->ppqStart, quartersPerSample) << c.what;
            }
            else if (start == 0)
            {
                EXPECT_EQ (run.ppq, c.ppq) << c.what;
            }

            runs.push_back (run.length);
            wrapped.push_back (run.wrapped);
            start += run.length;
        }

        EXPECT_EQ (runs, c.runs) << c.what;
        EXPECT_EQ (wrapped, c.wrapped) << c.what;
    }

    // Without a wrap, a run is as long as allowed and starts where the last one ended.
    BlockTimeline unlooped (2.0, quartersPerSample, std::nullopt);
    EXPECT_EQ (unlooped.runFrom (0, 300).length, 300);
    EXPECT_DOUBLE_EQ (unlooped.runFrom (300, 212).ppq, 2.0 + 300.0 * quartersPerSample);
}

TEST (BlockTimeline, WrappedPositionsAreWhereALoopingHostIs)
{
    struct Case { double from, ppq, expected; };

    const Case cases[] {
        { 3.9, 3.95, 3.95 },                        // before the end
        { 3.9, 4.1, 0.1 },                          // past it
        { 3.9, 12.5, 0.5 },                         // past it by two loops
        { 3.9, 4.0 - 1.0e-9, 0.0 },                 // a hair below it counts as the end
        { 4.5, 4.6, 4.6 },                          // started past the end: the host does not wrap
        { 1.0, 2.0, 2.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (BlockTimeline::wrappedPosition (c.from, c.ppq, firstBar, quartersPerSample), c.expected, 1.0e-9)
            << "from " << c.from << " to " << c.ppq;

    EXPECT_EQ (BlockTimeline::wrappedPosition (3.9, 4.1, { 0.0, 0.0 }, quartersPerSample), 4.1) << "an empty loop";
    EXPECT_EQ (BlockTimeline::wrappedPosition (3.9, 4.1, firstBar, 0.0), 4.1) << "a transport standing still";
}
