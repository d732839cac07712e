#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** The panel of news and update entries that drops down below the top bar's bell. */
class NotificationWindow : public juce::Component
{
public:
    NotificationWindow()   { setAlwaysOnTop (true); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};

} // namespace marlith
