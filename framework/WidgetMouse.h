#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** Where a widget reads the modifier keys at a mouse press. The widgets read the real-time
    state rather than the event's; tests put their own function in. */
using ModifierKeysSource = juce::ModifierKeys (*)();

/** The left-handed swap: a press with the right button counts as a left press, any other
    press as a right press. */
inline juce::ModifierKeys swappedMouseButtons (juce::ModifierKeys mods)
{
    if (mods.isRightButtonDown())
        return mods.withoutFlags (juce::ModifierKeys::rightButtonModifier)
                   .withFlags (juce::ModifierKeys::leftButtonModifier);

    return mods.withoutFlags (juce::ModifierKeys::leftButtonModifier)
               .withFlags (juce::ModifierKeys::rightButtonModifier);
}

} // namespace marlith
