/*
 * Fills a menu with lock commands, shows it at the mouse and prepares the small padlock that marks
 * a locked control. A caller passes its menu through addItems and then showAtMouse, and receives
 * the chosen ItemId in a callback. No lock state is kept here: the caller supplies the locked flag
 * and acts on the result.
 */
#include "ParameterLockMenu.h"

#include "BinaryData.h"

namespace marlith::ParameterLockMenu
{

namespace
{
    std::unique_ptr<juce::Drawable> padlockIcon (bool closed, juce::Colour colour)
    {
        auto icon = closed ? juce::Drawable::createFromImageData (BinaryData::padlock_closed_svg,
                                                                  (size_t) BinaryData::padlock_closed_svgSize)
                           : juce::Drawable::createFromImageData (BinaryData::padlock_open_svg,
                                                                  (size_t) BinaryData::padlock_open_svgSize);
        // Recolouring swaps just the black parts of the artwork; an SVG that cannot be read gives
        // null, which is returned as it is.
        if (icon != nullptr)
            icon->replaceColour (juce::Colours::black, colour);

        return icon;
    }
}

void addItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour)
{
    if (locked)
        menu.addItem (unlockItem, "Unlock", true, false, padlockIcon (true, iconColour));
    else
        menu.addItem (lockItem, "Lock", true, false, padlockIcon (false, iconColour));

    menu.addSeparator();
    menu.addItem (lockAllItem, "Lock All");
    menu.addItem (unlockAllItem, "Unlock All");
}

juce::Image closedPadlockImage()
{
    // ImageCache shares the decoded image between callers, so controls need not each decode the
    // PNG.
    return juce::ImageCache::getFromMemory (BinaryData::qx41_padlock_closed_png,
                                            BinaryData::qx41_padlock_closed_pngSize);
}

void showAtMouse (juce::PopupMenu& menu, juce::Component& widget, bool onGrandparent,
                  std::function<void (int)> onResult)
{
    auto* target = &widget;

    // Without a parent or a grandparent the widget itself stays the target.
    if (onGrandparent && widget.getParentComponent() != nullptr)
        if (auto* grandparent = widget.getParentComponent()->getParentComponent())
            target = grandparent;

    // The call returns before anything is chosen, so the callback holds a SafePointer, which turns
    // null when the widget is deleted; 0 means that the menu was dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target)
                                                  .withMousePosition()
                                                  .withStandardItemHeight (24),
                        [safeWidget = juce::Component::SafePointer<juce::Component> (&widget),
                         onResult = std::move (onResult)] (int result)
                        {
                            if (result != 0 && safeWidget != nullptr)
                                onResult (result);
                        });
}

void setUpLockIcon (juce::Component& owner, juce::ImageComponent& icon)
{
    icon.setImage (closedPadlockImage(), juce::RectanglePlacement::centred);
    icon.setInterceptsMouseClicks (false, false);
    icon.setBounds (2, 2, 13, 13);
    // addChildComponent does not make the icon visible, and ownership stays with the caller.
    owner.addChildComponent (icon);
}

} // namespace marlith::ParameterLockMenu
