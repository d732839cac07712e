#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** The rounded dark panel behind the top bar's controls; clicks pass through it. */
class MarlithTopBox : public juce::Component
{
public:
    MarlithTopBox();

    void paint (juce::Graphics&) override;

    int cornerSize = 3;
    juce::Colour fillColour { 0xff1f2020 };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour edgeColour { 0xff1f2122 };     // a one-pixel line under the bottom edge

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithTopBox)
};

} // namespace marlith
