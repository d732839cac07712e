#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** The preset box: the current preset's name, and a menu of the preset folder on a click. */
class ComboboxSubmenu : public juce::Component,
                        public juce::ChangeBroadcaster
{
public:
    ComboboxSubmenu() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};

} // namespace marlith
