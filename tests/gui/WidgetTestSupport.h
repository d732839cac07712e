#pragma once

#include "GuiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace qx41test
{
    /** A mouse event on a component, as the desktop's main mouse source would deliver it. */
    inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position,
                                          juce::ModifierKeys mods = {}, int clicks = 1,
                                          juce::Point<float> downPosition = {})
    {
        static juce::int64 clock = juce::Time::currentTimeMillis();
        const juce::Time now (++clock);   // the slider ignores a second wheel event of the same time

        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &component, &component, now, downPosition, now, clicks, false);
    }

    inline juce::MouseWheelDetails wheel (float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        return details;
    }

    /** Modifier sources for the widgets' press seam: what the user holds at the press. */
    inline juce::ModifierKeys noModifiers()    { return {}; }
    inline juce::ModifierKeys leftButton()     { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    inline juce::ModifierKeys rightButton()    { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    inline juce::ModifierKeys altLeftButton()  { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier); }

    /** A window on the desktop, so that its children are showing (buttons only press then).
        It records the wheel events that its children pass on. */
    struct ShownParent : juce::Component
    {
        ShownParent()
        {
            setBounds (20, 20, 400, 300);
            addToDesktop (0);
            setVisible (true);
        }

        ~ShownParent() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (20);
            removeFromDesktop();
        }

        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override
        {
            ++wheelEventsReceived;
        }

        int wheelEventsReceived = 0;
    };

    /** Collects action messages; they arrive asynchronously. */
    struct ActionRecorder : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override  { messages.add (message); }

        /** Waits for the expected number of messages, then briefly for any beyond it, and
            returns them joined with "|". */
        juce::String receive (int expected)
        {
            pumpUntil ([this, expected] { return messages.size() >= expected; });
            pumpMessages (40);
            return messages.joinIntoString ("|");
        }

        juce::StringArray messages;
    };

    /** A host parameter with a plain number text, for widgets that only need the interface. */
    struct TestParameter : juce::AudioProcessorParameter
    {
        explicit TestParameter (float initialValue, float defaultValueToUse = 0.0f)
            : value (initialValue), defaultValue (defaultValueToUse) {}

        float getValue() const override                  { return value; }
        void setValue (float newValue) override          { value = newValue; }
        float getDefaultValue() const override           { return defaultValue; }
        juce::String getName (int maximumLength) const override   { return juce::String ("Kick Volume").substring (0, maximumLength); }
        juce::String getLabel() const override           { return {}; }
        float getValueForText (const juce::String& text) const override   { return text.getFloatValue(); }
        juce::String getText (float v, int maximumLength) const override  { return juce::String (v, 3).substring (0, maximumLength); }

        float value, defaultValue;
    };

    /** Paints a component into an image of its own size. */
    inline juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds());
    }

    /** True when not one pixel of the image is drawn. */
    inline bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    /** True when the image holds a drawing: shapes or text, whose anti-aliased edges give it
        many colours. Nothing drawn, one flat fill of the whole image or a plain rectangle on a
        clear ground (one or two colours) is no drawing. */
    inline bool hasVisiblePixels (const juce::Image& image)
    {
        std::set<juce::uint32> colours;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return ! isBlank (image) && colours.size() > 2;
    }
}
