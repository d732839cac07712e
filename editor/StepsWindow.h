#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The strip of step numbers above the grid: numbers up to the sequence length are lit, and
    the "indicator" marker shows the step the sequencer plays. */
class StepsWindow : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ChangeBroadcaster
{
public:
    static constexpr int numSteps = 32;

    StepsWindow();
    ~StepsWindow() override;

    /** Lights the numbers 1 to count; sends no message. */
    void setStepCount (int count);
    int getStepCount() const noexcept   { return stepCount; }

    void buttonClicked (juce::Button*) override;

    juce::ImageButton indicator;
    int lastPlayPosition = -42;   // anything no step can be, so the first poll places the marker

private:
    void light (int count);

    juce::OwnedArray<juce::ImageButton> numbers;
    int stepCount = numSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepsWindow)
};
