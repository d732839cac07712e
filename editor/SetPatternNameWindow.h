#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialog that asks for a pattern's name; sends "SavePatternButtonClicked" with a name. */
class SetPatternNameWindow : public juce::Component,
                             public juce::ActionBroadcaster
{
public:
    SetPatternNameWindow() = default;

    juce::String getPatternName() const   { return patternName; }

private:
    juce::String patternName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetPatternNameWindow)
};
