#include "StepsWindow.h"

#include "EditorLayout.h"

StepsWindow::StepsWindow()
{
    for (int i = 0; i < numSteps; ++i)
    {
        auto* button = numbers.add (new juce::ImageButton (juce::String (i + 1)));
        const auto bounds = layout::stripNumber (i);
        button->setBounds (bounds.x, bounds.y, bounds.w, bounds.h);
        button->setClickingTogglesState (true);
        button->addListener (this);
        button->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (button);
    }

    indicator.setName ("indicator");
    indicator.setBounds (3, 0, 21, 16);
    indicator.setClickingTogglesState (true);
    indicator.addListener (this);
    indicator.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (indicator);
}

StepsWindow::~StepsWindow() = default;

void StepsWindow::setStepCount (int count)
{
    stepCount = count;
    light (count);
}

void StepsWindow::light (int count)
{
    for (int i = 0; i < numbers.size(); ++i)
        numbers[i]->setToggleState (i < count, juce::dontSendNotification);
}

void StepsWindow::buttonClicked (juce::Button*)
{
    sendChangeMessage();
}
