#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** The framework's look-and-feel, created by the processor and handed to its editor. */
class MarlithLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MarlithLookAndFeel();

    const float highlightDarkening = 0.06f;
    const float menuOpacity = 1.0f;
    const float tickOffsetY = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithLookAndFeel)
};

} // namespace marlith
