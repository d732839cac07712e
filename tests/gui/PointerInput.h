#pragma once

// Mouse input sent through a desktop window's peer, as the system would send it: presses
// reach whichever component JUCE finds under the pointer. Keys go to a chosen component.
#include "GuiTestSupport.h"

namespace qx41test
{
    /** A window of the editor's size on the desktop, holding the component under test. */
    struct DesktopWindow : juce::Component
    {
        explicit DesktopWindow (juce::Component& content, int width = 912, int height = 672)
        {
            setSize (width, height);
            addAndMakeVisible (content);
            addToDesktop (0);
            setVisible (true);
            pumpMessages (50);
        }

        ~DesktopWindow() override
        {
            removeFromDesktop();
        }

        juce::ComponentPeer& peer() const   { return *getPeer(); }

        void pointer (juce::Point<int> position, bool buttonDown)
        {
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                     buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
        }

        /** Press and release at one point. */
        void click (juce::Point<int> position)
        {
            pointer (position, true);
            pointer (position, false);
            pumpMessages (5);
        }

    };

    /** Keys go straight to the component: under ctest every GUI test process shares one X
        server, and another process's window may hold the system's keyboard focus. */
    inline void pressKey (juce::Component& target, int keyCode)
    {
        target.keyPressed (juce::KeyPress (keyCode));
    }

    inline void typeText (juce::Component& target, const juce::String& text)
    {
        for (auto c : text)
            target.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }
}
