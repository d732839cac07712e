#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** A translucent full-window cover with a caption and animated dots. The owner starts the timer
    when it shows the overlay and stops it when it hides it. */
class LoadingOverlay : public juce::Component,
                       public juce::Timer
{
public:
    LoadingOverlay();

    void paint (juce::Graphics&) override;
    /** One step of the dots: "", ".", "..", "...", then "" again. */
    void timerCallback() override;

    juce::String dots;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
};

} // namespace marlith
