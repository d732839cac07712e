#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** The small red badge with the number of unseen notifications. It takes no mouse clicks, so
    they reach the button below it. */
class MarlithTopNotificationAmount : public juce::Component
{
public:
    MarlithTopNotificationAmount();

    /** Sizes the badge to 11 x 16 where it stands and shows n; 0 or less shows nothing. */
    void setAmount (int n);

    void paint (juce::Graphics&) override;

    int cornerSize = 1;
    int amount = 0;
    juce::Colour backgroundColour { 0xffe74f47 };
    juce::Colour textColour { 0xfff2f2f2 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithTopNotificationAmount)
};

} // namespace marlith
