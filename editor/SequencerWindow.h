#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The 5 x 32 step grid: one row of toggle buttons per drum, Kick the bottom row. It holds no
    step data of its own: every change sends its change message, and the main window copies
    the buttons into the sequencer engine. */
class SequencerWindow : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster
{
public:
    static constexpr int numRows = 5;
    static constexpr int numSteps = 32;

    SequencerWindow();
    ~SequencerWindow() override;

    /** Shows the first count steps of every row; hidden steps keep their state. */
    void setStepCount (int count);
    int getStepCount() const noexcept   { return stepCount; }

    /** Sets one step, notifying the grid's listeners as asked; indices outside the grid do nothing. */
    void setStep (int row, int step, bool on, juce::NotificationType notification);

    /** Re-rolls every step of the row, hidden ones too, then sends one change message. */
    void randomiseRow (int row);

    juce::ImageButton* getStepButton (int row, int step) const;

    void buttonClicked (juce::Button*) override;

private:
    std::array<juce::OwnedArray<juce::ImageButton>, numRows> rows;
    int stepCount = numSteps;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerWindow)
};
