#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace marlith
{

/** The parameter-lock items shared by the knob and the image button, and their padlock art. */
namespace ParameterLockMenu
{
    enum ItemId
    {
        lockItem = 1,
        unlockItem = 2,
        lockAllItem = 3,
        unlockAllItem = 4
    };

    /** Appends "Unlock" (closed padlock) or "Lock" (open padlock), a separator, "Lock All" and
        "Unlock All"; the icons' black becomes iconColour. */
    void addItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour);

    /** The 64 x 64 closed padlock shown on a locked control. */
    juce::Image closedPadlockImage();

    /** Shows a widget's menu asynchronously at the mouse, aimed at the widget or, with
        onGrandparent, at its parent's parent; a result other than 0 reaches onResult only
        while the widget still exists. */
    void showAtMouse (juce::PopupMenu& menu, juce::Component& widget, bool onGrandparent,
                      std::function<void (int)> onResult);

    /** Puts the closed padlock into a control's corner icon: (2, 2, 13, 13), hidden, and
        transparent to the mouse so clicks reach the control. */
    void setUpLockIcon (juce::Component& owner, juce::ImageComponent& icon);
}

} // namespace marlith
