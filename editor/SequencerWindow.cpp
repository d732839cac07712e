#include "SequencerWindow.h"

#include "EditorLayout.h"

SequencerWindow::SequencerWindow()
{
    // Buttons are created top row first (Cymbal), as they stack on screen.
    for (int step = 0; step < numSteps; ++step)
    {
        for (int row = numRows - 1; row >= 0; --row)
        {
            auto* button = rows[(size_t) row].set (step, new juce::ImageButton());
            const auto bounds = layout::gridStep (row, step);
            button->setBounds (bounds.x, bounds.y, bounds.w, bounds.h);
            button->setClickingTogglesState (true);
            button->addListener (this);
            button->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (button);
        }
    }

    random.setSeedRandomly();
}

SequencerWindow::~SequencerWindow() = default;

void SequencerWindow::setStepCount (int count)
{
    stepCount = count;

    for (auto& row : rows)
        for (int step = 0; step < row.size(); ++step)
            row[step]->setVisible (step < count);
}

void SequencerWindow::setStep (int row, int step, bool on, juce::NotificationType notification)
{
    if (auto* button = getStepButton (row, step))
        button->setToggleState (on, notification);
}

void SequencerWindow::randomiseRow (int row)
{
    if (row < 0 || row >= numRows)
        return;

    for (auto* button : rows[(size_t) row])
        button->setToggleState (random.nextBool(), juce::dontSendNotification);

    sendChangeMessage();
}

juce::ImageButton* SequencerWindow::getStepButton (int row, int step) const
{
    if (row < 0 || row >= numRows)
        return nullptr;

    return rows[(size_t) row][step];
}

void SequencerWindow::buttonClicked (juce::Button*)
{
    sendChangeMessage();
}
