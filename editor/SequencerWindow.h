#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The 5 x 32 step grid: one row of toggle buttons per drum, Kick the bottom row. It holds no
    step data of its own: every change sends its change message, and the main window copies
    the buttons into the sequencer engine. Steps are painted by clicking or dragging across
    them; the grid also knows nine built-in rhythms. */
class SequencerWindow : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster
{
public:
    static constexpr int numRows = 5;
    static constexpr int numSteps = 32;
    static constexpr int numRhythms = 9;
    static constexpr int rhythmSteps = 16;

    SequencerWindow();
    ~SequencerWindow() override;

    /** Shows the first count steps of every row; hidden steps keep their state. */
    void setStepCount (int count);
    int getStepCount() const noexcept   { return stepCount; }

    /** Sets one step, notifying the grid's listeners as asked; indices outside the grid do nothing. */
    void setStep (int row, int step, bool on, juce::NotificationType notification);

    /** Re-rolls every step of the row, hidden ones too, then sends one change message. */
    void randomiseRow (int row);

    /** Puts built-in rhythm n (0-8) into both halves of the grid, shows all 32 steps and sends
        the change message; other numbers change nothing. */
    void loadPatternIntoGrid (int rhythm);

    /** The step button whose bounds hold the point (hidden steps too), or nullptr. */
    juce::ImageButton* findStepButton (juce::Point<int> position) const;

    juce::ImageButton* getStepButton (int row, int step) const;

    /** Whether step i (0-15) of a row of a built-in rhythm is on. */
    static bool rhythmStep (int rhythm, int row, int step);

    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::array<juce::OwnedArray<juce::ImageButton>, numRows> rows;
    juce::Image offA, onA, offB, onB;
    juce::ImageButton* lastTouched = nullptr;
    int stepCount = numSteps;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerWindow)
};
