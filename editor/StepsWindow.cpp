/*
 * Draws a row of numbered step buttons and lets the user set the sequence length by pressing or
 * dragging across them. The buttons ignore the mouse, so this component receives the events and
 * finds the button by position. A hit stores the count, relights the row and sends a change
 * message, whereas setStepCount called directly sends none.
 */
#include "StepsWindow.h"

#include "EditorLayout.h"
#include "EmbeddedImages.h"

StepsWindow::StepsWindow()
    : markerImage (loadEmbeddedImage ("qx41_play_marker_png"))
{
    for (int i = 0; i < numSteps; ++i)
    {
        litImages[(size_t) i] = loadEmbeddedImage ("qx41_number_lit_" + juce::String (i + 1) + "_png");
        darkImages[(size_t) i] = loadEmbeddedImage ("qx41_number_dark_" + juce::String (i + 1) + "_png");
    }

    for (int i = 0; i < numSteps; ++i)
    {
        // The name is the number: a press turns it into the sequence length.
        auto* button = numbers.add (new juce::ImageButton (juce::String (i + 1)));
        const auto bounds = layout::stripNumber (i);
        button->setBounds (bounds.x, bounds.y, bounds.w, bounds.h);
        button->setClickingTogglesState (true);
        button->addListener (this);
        // Without this the button would take the press itself and mouseDown here would not see it.
        button->setInterceptsMouseClicks (false, false);
        setOffOnImages (*button, darkImages[(size_t) i], litImages[(size_t) i]);
        addAndMakeVisible (button);
    }

    indicator.setName ("indicator");
    indicator.setBounds (3, 0, 21, 16);
    indicator.setClickingTogglesState (true);
    indicator.addListener (this);
    indicator.setInterceptsMouseClicks (false, false);
    setOffOnImages (indicator, markerImage, markerImage);
    addAndMakeVisible (indicator);
}

StepsWindow::~StepsWindow() = default;

void StepsWindow::setStepCount (int count)
{
    // Stored unclamped; zero or less darkens the whole row.
    stepCount = count;
    light (count);
}

void StepsWindow::light (int count)
{
    // A count of 5 lights indices 0 to 4, the buttons named 1 to 5. Suppressing notifications
    // keeps relighting from reaching buttonClicked.
    for (int i = 0; i < numbers.size(); ++i)
        numbers[i]->setToggleState (i < count, juce::dontSendNotification);
}

void StepsWindow::selectStepButton (juce::ImageButton& number)
{
    setStepCount (number.getName().getIntValue());
    sendChangeMessage();
}

juce::ImageButton* StepsWindow::findStepButton (juce::Point<int> position) const
{
    for (auto* number : numbers)
        if (number->getBounds().contains (position))
            return number;

    return nullptr;
}

void StepsWindow::buttonClicked (juce::Button*)
{
    sendChangeMessage();
}

void StepsWindow::mouseDown (const juce::MouseEvent& event)
{
    lastTouched = findStepButton (event.getPosition());

    if (lastTouched != nullptr)
        selectStepButton (*lastTouched);
}

void StepsWindow::mouseDrag (const juce::MouseEvent& event)
{
    auto* under = findStepButton (event.getPosition());

    // Moving within one button sends nothing more; crossing a gap clears lastTouched, so
    // re-entering the same button selects it again.
    if (under != nullptr && under != lastTouched)
        selectStepButton (*under);

    lastTouched = under;
}

void StepsWindow::mouseUp (const juce::MouseEvent&)
{
    lastTouched = nullptr;
}
