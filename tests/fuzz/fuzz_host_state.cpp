// The host chunk: whatever a project hands to setStateInformation (JUCE's binary XML wrapper
// around our settings element, or anything else a damaged project holds).
#include "FuzzSupport.h"

#include <climits>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qx41fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) INT_MAX)
        return 0;

    // The chunk's text follows its magic number and length.
    if (size > 8)
        qx41fuzz::requireSameParseAsJuce (data + 8, size - 8);

    auto& p = qx41fuzz::processor();
    p.setStateInformation (data, (int) size);
    qx41fuzz::deliverChangeMessages (p);

    qx41fuzz::require (p.stepCount >= 1 && p.stepCount <= 32, "stepCount in 1..32");
    qx41fuzz::require (p.rateIndex >= 0 && p.rateIndex <= 5, "rateIndex in 0..5");

    for (auto* parameter : p.getParameters())
        qx41fuzz::require (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f, "parameter values in 0..1");

    // What we write must read back as ours, and writing it again must give the same bytes.
    // An input that left the state as it was needs no second look.
    static juce::MemoryBlock previous;
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    if (saved == previous)
        return 0;

    qx41fuzz::require (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr,
                       "the saved chunk parses");

    p.setStateInformation (saved.getData(), (int) saved.getSize());
    qx41fuzz::deliverChangeMessages (p);

    juce::MemoryBlock savedAgain;
    p.getStateInformation (savedAgain);
    qx41fuzz::require (saved == savedAgain, "a saved chunk loads back to the same state");
    previous = std::move (saved);

    qx41fuzz::renderAFewBlocks (p);
    return 0;
}
