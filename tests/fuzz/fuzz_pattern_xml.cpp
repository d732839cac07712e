// Pattern files: the step grid, the step count, the rate and the triplet flag.
#include "FuzzSupport.h"

// Every input goes to the same scratch file and is loaded into the one processor of the process,
// which is then range-checked and rendered for a few blocks.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qx41fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto path = qx41fuzz::scratchFile ("fuzz-input-pattern.xml");

    if (! qx41fuzz::writeFile (path, data, size))
        return 0;

    auto& p = qx41fuzz::processor();
    p.readPatternFile (path);
    qx41fuzz::deliverChangeMessages (p);

    const auto steps = p.stepCount.load();
    const auto rate = p.rateIndex.load();

    if (steps < 1 || steps > 32)
    {
        // The value is printed before the abort, because the fixed text of require() could not
        // show which number came out.
        std::fprintf (stderr, "stepCount = %d\n", steps);
        std::abort();
    }

    if (rate < 0 || rate > 5)
    {
        std::fprintf (stderr, "rateIndex = %d\n", rate);
        std::abort();
    }

    qx41fuzz::renderAFewBlocks (p);
    return 0;
}
