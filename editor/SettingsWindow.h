#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings dialog (note map, sequencer keys, velocity); sends "SettingsUpdated" on Save. */
class SettingsWindow : public juce::Component,
                       public juce::ActionBroadcaster
{
public:
    SettingsWindow() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
