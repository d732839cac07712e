#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The strip of step numbers above the grid: numbers up to the sequence length are lit, a press
    or drag on a number sets the length, and the "indicator" marker shows the step the
    sequencer plays. */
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

    /** Takes the length from the number's name, lights the strip and sends the change message. */
    void selectStepButton (juce::ImageButton& number);

    /** The numbered button whose bounds hold the point (never the marker), or nullptr. */
    juce::ImageButton* findStepButton (juce::Point<int> position) const;

    juce::ImageButton* getNumberButton (int index) const   { return numbers[index]; }

    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::ImageButton indicator;
    int lastPlayPosition = -42;   // no step can be this, so the first poll places the marker

private:
    void light (int count);

    juce::OwnedArray<juce::ImageButton> numbers;
    std::array<juce::Image, numSteps> litImages, darkImages;
    juce::Image markerImage;
    juce::ImageButton* lastTouched = nullptr;
    int stepCount = numSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepsWindow)
};
