// Preset files (.vkp): the signature check on the first bytes, then the XML settings element.
#include "FuzzSupport.h"

// Each input is first parsed in memory by both parsers, then written to a scratch file and loaded
// into the one processor that serves every input. The current preset, the ranges and the parameter
// values are checked afterwards.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qx41fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qx41fuzz::requireSameParseAsJuce (data, size);

    static const auto path = qx41fuzz::scratchFile ("fuzz-input.vkp");

    if (! qx41fuzz::writeFile (path, data, size))
        return 0;

    auto& p = qx41fuzz::processor();
    p.readPresetFile (path);
    qx41fuzz::deliverChangeMessages (p);

    // Required for every input that could be written, even when its bytes are not a usable preset.
    qx41fuzz::require (p.getCurrentPreset() == path, "the read path becomes the current preset");
    qx41fuzz::require (p.stepCount >= 1 && p.stepCount <= 32, "stepCount in 1..32");
    qx41fuzz::require (p.rateIndex >= 0 && p.rateIndex <= 5, "rateIndex in 0..5");

    for (auto* parameter : p.getParameters())
        qx41fuzz::require (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f, "parameter values in 0..1");

    return 0;
}
