#include "MarlithProcessor.h"

#include "ProductTexts.h"

MarlithProcessor::MarlithProcessor() = default;
MarlithProcessor::~MarlithProcessor() = default;

void MarlithProcessor::setBypass (bool shouldBypass)
{
    bypass.store (shouldBypass, std::memory_order_relaxed);
}

const juce::String MarlithProcessor::getName() const
{
    return ProductTexts::productDisplayName;
}

bool MarlithProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? 0 : layouts.getMainInputChannels();
    const auto out = layouts.outputBuses.isEmpty() ? 0 : layouts.getMainOutputChannels();

    if (in == 1)
        return out == 1 || out == 2;

    if (in == 2)
        return out == 2;

    return false;
}
