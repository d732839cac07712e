#include "StepsWindow.h"

#include "BinaryData.h"
#include "EditorLayout.h"

namespace
{
    juce::Image embeddedImage (const juce::String& name)
    {
        int size = 0;

        if (const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size))
            return juce::ImageFileFormat::loadFrom (data, (size_t) size);

        return {};
    }

    void setImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down)
    {
        button.setImages (true, true, true,
                          normal, 1.0f, juce::Colours::transparentBlack,
                          normal, 1.0f, juce::Colours::transparentBlack,
                          down, 1.0f, juce::Colours::transparentBlack, 0.0f);
    }
}

StepsWindow::StepsWindow()
    : markerImage (embeddedImage ("qx41_play_marker_png"))
{
    for (int i = 0; i < numSteps; ++i)
    {
        litImages[(size_t) i] = embeddedImage ("qx41_number_lit_" + juce::String (i + 1) + "_png");
        darkImages[(size_t) i] = embeddedImage ("qx41_number_dark_" + juce::String (i + 1) + "_png");
    }

    for (int i = 0; i < numSteps; ++i)
    {
        // The name is the number: a press turns it into the sequence length.
        auto* button = numbers.add (new juce::ImageButton (juce::String (i + 1)));
        const auto bounds = layout::stripNumber (i);
        button->setBounds (bounds.x, bounds.y, bounds.w, bounds.h);
        button->setClickingTogglesState (true);
        button->addListener (this);
        button->setInterceptsMouseClicks (false, false);
        setImages (*button, darkImages[(size_t) i], litImages[(size_t) i]);
        addAndMakeVisible (button);
    }

    indicator.setName ("indicator");
    indicator.setBounds (3, 0, 21, 16);
    indicator.setClickingTogglesState (true);
    indicator.addListener (this);
    indicator.setInterceptsMouseClicks (false, false);
    indicator.setImages (true, true, true,
                         markerImage, 1.0f, juce::Colours::transparentBlack,
                         markerImage, 1.0f, juce::Colours::transparentBlack,
                         markerImage, 1.0f, juce::Colours::transparentBlack, 0.0f);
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

    if (under != nullptr && under != lastTouched)
        selectStepButton (*under);

    lastTouched = under;
}

void StepsWindow::mouseUp (const juce::MouseEvent&)
{
    lastTouched = nullptr;
}
