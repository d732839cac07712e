#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about overlay; hidden until the options menu opens it. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow() = default;

    void showWindow()   { setVisible (true); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
