#pragma once

#include "WidgetMouse.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** The framework's image button: one image while off, another while on; optionally bound to a
    host parameter as an on/off switch or a momentary push button, with the parameter-lock menu.
    Lock choices go to the owner as action messages, clicks through the button listeners. */
class MarlithButton : public juce::ImageButton,
                      public juce::ActionBroadcaster,
                      public juce::Timer
{
public:
    MarlithButton();
    ~MarlithButton() override;

    /** Normal and down images, both drawn at the opacity; the button takes the normal
        image's size (an empty image leaves the size alone). */
    void setButtonImages (const juce::Image& normal, const juce::Image& down, float opacity);
    /** An on/off switch bound to the parameter (may be null), clicked on mouse down. */
    void setupWithParameter (juce::AudioProcessorParameter* newParameter,
                             const juce::Image& normal, const juce::Image& down);
    /** A push button at (x, y) that reports its clicks to the listener; not toggling. */
    void setupImages (const juce::Image& normal, const juce::Image& down, int x, int y,
                      juce::Button::Listener* listener);
    /** 1, 2 or 3 image pixels per component pixel (anything else counts as 1); resizes. */
    void setImageScale (int scale);
    /** Off: the button counts as locked at all times and shows no lock icon. */
    void setLockEnabled (bool shouldBeEnabled);
    /** Takes the parameter's on/off state without notifying. */
    void updateFromParameter();

    /** The image shown: the down image while on, the normal image otherwise. */
    juce::Image getCurrentImage() const;

    void buildLockMenu();
    void handleLockMenuResult (int itemId);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    void timerCallback() override;

    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    bool momentary = false;             // pressed drives the parameter to 1, released to 0
    juce::ImageComponent lockIcon;
    juce::PopupMenu lockMenu;
    bool lockEnabled = false;
    bool locked = false;                // always true while lockEnabled is off
    int menuOnGrandparent = 0;          // non-zero: the menu's target is the parent's parent
    bool swapMouseButtons = false;
    juce::AudioProcessorParameter* parameter = nullptr;

    /** Source of the modifier keys at a press; the real-time state unless a test replaces it. */
    ModifierKeysSource readModifiers = &juce::ModifierKeys::getCurrentModifiersRealtime;

private:
    void setParameterInGesture (float value);
    void showLockMenu();

    float imageOpacity = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithButton)
};

} // namespace marlith
