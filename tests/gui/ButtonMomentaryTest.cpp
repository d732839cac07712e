// The image button as a momentary push button: its parameter goes to 1 on the press and back to
// 0 shortly after the release, each change a gesture of its own.
#include "MarlithButton.h"
#include "ParameterLog.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using marlith::MarlithButton;
using namespace qx41test;

namespace
{
    juce::Image plain (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics (image).fillAll (colour);
        return image;
    }
}

TEST (ButtonMomentary, PressDrivesTheParameterToOneAndTheReleaseBackToZeroShortlyAfter)
{
    struct Case { const char* name; bool bound; };

    for (const auto c : { Case { "switch bound to the parameter", true }, Case { "push button given the parameter", false } })
    {
        SCOPED_TRACE (c.name);
        ShownParent parent;
        TestParameter parameter (0.0f);
        ParameterLog host (parameter);

        MarlithButton button;
        parent.addAndMakeVisible (button);
        button.readModifiers = leftButton;

        if (c.bound)
        {
            button.setupWithParameter (&parameter, plain (juce::Colours::red), plain (juce::Colours::blue));
            button.setTopLeftPosition (10, 10);
        }
        else
        {
            button.setupImages (plain (juce::Colours::red), plain (juce::Colours::blue), 10, 10, nullptr);
            button.parameter = &parameter;
        }

        button.momentary = true;

        button.mouseDown (mouseEventOn (button, { 5.0f, 5.0f }, leftButton()));
        EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
        EXPECT_EQ (host.text(), juce::String ("begin|value 1.0|end"));

        // The release is delayed: nothing has run on the message loop yet, so it is still 1.
        button.mouseUp (mouseEventOn (button, { 5.0f, 5.0f }));
        EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
        EXPECT_EQ (host.events.size(), 3);

        EXPECT_TRUE (pumpUntil ([&] { return parameter.getValue() == 0.0f; }, 3000));
        EXPECT_EQ (host.text(), juce::String ("begin|value 1.0|end|begin|value 0.0|end"));
        EXPECT_FALSE (button.getToggleState());
    }
}
