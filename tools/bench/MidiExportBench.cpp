// MIDI export of a full pattern (5 x 32 steps, every step set): the work of one press on the
// drag area, file written and put in place.
#include "QX41AudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

void printMidiExportFigures()
{
    using Clock = std::chrono::steady_clock;

    auto processor = std::make_unique<QX41AudioProcessor>();

    for (int row = 0; row < Arpeggiator::numRows; ++row)
        for (int step = 0; step < Arpeggiator::maxSteps; ++step)
            processor->arpeggiator.setStep (row, step, true);

    processor->arpeggiator.stepCount = Arpeggiator::maxSteps;
    processor->rateIndex = 4;

    if (! processor->exportMidiFile())
    {
        std::printf ("MIDI export of a full 5 x 32 pattern: failed\n");
        return;
    }

    constexpr int runs = 200;
    double totalMs = 0.0, worstMs = 0.0;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        processor->exportMidiFile();
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        totalMs += ms;
        worstMs = std::max (worstMs, ms);
    }

    std::printf ("MIDI export of a full 5 x 32 pattern: %.3f ms mean, %.3f ms worst of %d\n", totalMs / runs, worstMs, runs);
}
