/*
 * Answers the host's questions about name, program and channel layout, and stores the bypass
 * switch that the audio thread reads.
 */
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

const juce::String MarlithProcessor::getProgramName (int index)
{
    // Hosts list the one program by its name; a blank entry reads as a fault.
    return index == 0 ? ProductTexts::initialPresetText.restore() : juce::String();
}

// Accepts mono to mono, mono to stereo and stereo to stereo. A layout without input counts as 0
// channels and is refused.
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
