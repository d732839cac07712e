// The window's knobs under the pointer: a Shift-drag on a drum knob moves the same knob of all
// five drums, a Shift press keeps the edit bubble where one can be shown; and the lock icons
// and lock list after a host state load.
#include "MarlithKnob.h"
#include "ParameterLockMenu.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace qx41test;

namespace
{
    // The keyboard as the widgets read it at a press and in the window's knob callbacks.
    juce::ModifierKeys keysHeld;
    juce::ModifierKeys readKeysHeld()   { return keysHeld; }

    /** Holds Shift (or not) for the widgets that read it through their seam. */
    struct Keyboard
    {
        Keyboard()    { keysHeld = {}; }
        ~Keyboard()   { keysHeld = {}; }

        void shift (bool held)
        {
            keysHeld = held ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        }
    };

    /** Every change gesture in the order the parameters report it: index, and begin or end. */
    struct GestureLog : juce::AudioProcessorParameter::Listener
    {
        explicit GestureLog (const juce::Array<juce::AudioProcessorParameter*>& watched) : parameters (watched)
        {
            for (auto* parameter : parameters)
                parameter->addListener (this);
        }

        ~GestureLog() override
        {
            for (auto* parameter : parameters)
                parameter->removeListener (this);
        }

        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int index, bool starting) override   { entries.push_back ({ index, starting }); }

        /** The indices that saw exactly one begin followed by one end, and nothing else. */
        std::vector<int> oneGestureEach() const
        {
            std::vector<int> indices;

            for (size_t i = 0; i < entries.size(); ++i)
            {
                if (! entries[i].second)
                    continue;

                const auto index = entries[i].first;
                int begins = 0, ends = 0;
                bool endAfterBegin = false;

                for (size_t j = 0; j < entries.size(); ++j)
                {
                    if (entries[j].first != index)
                        continue;

                    (entries[j].second ? begins : ends)++;
                    endAfterBegin = endAfterBegin || (j > i && ! entries[j].second);
                }

                if (begins == 1 && ends == 1 && endAfterBegin)
                    indices.push_back (index);
            }

            std::sort (indices.begin(), indices.end());
            return indices;
        }

        juce::Array<juce::AudioProcessorParameter*> parameters;
        std::vector<std::pair<int, bool>> entries;
    };

    juce::Array<juce::AudioProcessorParameter*> allParameters (QX41AudioProcessor& processor)
    {
        juce::Array<juce::AudioProcessorParameter*> parameters;

        for (auto* parameter : processor.params)
            parameters.add (parameter);

        return parameters;
    }

    juce::Point<int> centreOf (const juce::Component& component)
    {
        return component.getBounds().getCentre();
    }
}

//==============================================================================
TEST (WindowKnobLink, AShiftDragOnADrumKnobMovesThatKnobOfAllFiveDrums)
{
    // The knob's place in the window's list, its group's first parameter (Kick's) and the drag.
    struct Case { const char* name; int knob; int kickParameter; juce::Point<int> move; int direction; };

    const Case cases[] {
        { "Kick Pan up", 0, 1, { 0, -40 }, 1 },
        { "Kick Pan left", 0, 1, { -40, 0 }, -1 },
        { "Kick Volume down", 3, 0, { 0, 50 }, -1 },
        { "Hi Hat 1 Decay down", 9, 3, { 0, 30 }, -1 },
        { "Cymbal Pitch right", 18, 2, { 35, 0 }, 1 },
    };

    for (const auto& c : cases)
    {
        OpenWindow open;
        Keyboard keyboard;
        auto& window = open.window();
        auto* knob = window.knobList[c.knob];
        knob->readModifiers = readKeysHeld;
        window.readModifiers = readKeysHeld;

        // The window gives its knobs nowhere to show an edit bubble.
        ASSERT_EQ (knob->bubbleParent, nullptr) << c.name;

        std::vector<float> before;

        for (auto* parameter : open.processor.params)
            before.push_back (parameter->getValue());

        const auto startValue = knob->getValue();
        GestureLog gestures (allParameters (open.processor));

        keyboard.shift (true);
        const auto press = centreOf (*knob);
        open.drag ({ press, press + c.move / 2, press + c.move });
        keyboard.shift (false);

        const auto moved = knob->getValue() - startValue;
        EXPECT_GT (moved * c.direction, 0.05) << c.name;

        std::vector<int> group;

        for (int drum = 0; drum < 5; ++drum)
            group.push_back (c.kickParameter + 5 * drum);

        EXPECT_EQ (gestures.oneGestureEach(), group) << c.name;
        EXPECT_EQ (gestures.entries.size(), 2 * group.size()) << c.name;

        for (size_t index = 0; index < before.size(); ++index)
        {
            const auto inGroup = std::find (group.begin(), group.end(), (int) index) != group.end();
            const auto expected = inGroup ? (float) knob->getValue() : before[index];
            EXPECT_FLOAT_EQ (open.processor.params[index]->getValue(), expected) << c.name << ", parameter " << index;
        }
    }
}

TEST (WindowKnobLink, GivenABubbleParentAShiftPressShowsTheEditBubbleAndMovesNothing)
{
    OpenWindow open;
    Keyboard keyboard;
    auto& window = open.window();
    auto* kickPan = window.knobList[0];
    kickPan->readModifiers = readKeysHeld;
    window.readModifiers = readKeysHeld;
    kickPan->bubbleParent = &window;

    const auto startValue = kickPan->getValue();
    GestureLog gestures (allParameters (open.processor));

    keyboard.shift (true);
    const auto press = centreOf (*kickPan);
    open.drag ({ press, press.translated (0, -20), press.translated (0, -40) });

    ASSERT_NE (kickPan->editBubble, nullptr);
    EXPECT_TRUE (kickPan->editBubble->isShowing());
    EXPECT_EQ (kickPan->getValue(), startValue);
    EXPECT_TRUE (gestures.entries.empty());
}

//==============================================================================
TEST (WindowLocks, AHostStateLoadedIntoAnOpenWindowIsTheListTheNextLockBuildsOn)
{
    namespace ParameterLockMenu = marlith::ParameterLockMenu;

    // The loaded list as the window itself writes it: knobs in list order, then the Bypass switch.
    const juce::StringArray loaded { "Snare Pan", "Drive", "Bypass" };

    struct Case { const char* name; int knob; int menuItem; juce::StringArray expected; };

    const Case cases[] {
        { "lock Kick Volume", 3, ParameterLockMenu::lockItem, { "Snare Pan", "Drive", "Bypass", "Kick Volume" } },
        { "unlock Drive", 23, ParameterLockMenu::unlockItem, { "Snare Pan", "Bypass" } },
    };

    for (const auto& c : cases)
    {
        OpenWindow open;
        auto& window = open.window();
        auto& processor = open.processor;
        auto* kickPan = window.knobList[0];
        auto* snarePan = window.knobList[4];
        auto* drive = window.knobList[23];

        // The window has long been open: its one restore of the locks at opening is over.
        ASSERT_TRUE (pumpUntil ([&] { return ! window.isTimerRunning (QX41PluginWindow::lockDisplayTimer); })) << c.name;

        // Kick Pan locked in this session, before the host brings in another project's state.
        kickPan->handleMenuResult (ParameterLockMenu::lockItem);
        ASSERT_TRUE (pumpUntil ([&] { return processor.lockedParameters.contains ("Kick Pan"); })) << c.name;

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto element = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (element, nullptr) << c.name;
        element->setAttribute ("ParameterLock", loaded.joinIntoString ("|"));
        juce::MemoryBlock other;
        juce::AudioProcessor::copyXmlToBinary (*element, other);
        processor.setStateInformation (other.getData(), (int) other.getSize());

        const auto iconsFollow = [&]
        {
            return snarePan->locked && snarePan->lockIcon.isVisible() && drive->locked && drive->lockIcon.isVisible()
                   && ! kickPan->locked && ! kickPan->lockIcon.isVisible();
        };

        EXPECT_TRUE (pumpUntil (iconsFollow)) << c.name;
        EXPECT_EQ (processor.parameterLockText, loaded.joinIntoString ("|")) << c.name << ": the load itself changed the list";

        window.knobList[c.knob]->handleMenuResult (c.menuItem);
        const auto updated = [&] { return processor.lockedParameters != loaded; };
        ASSERT_TRUE (pumpUntil (updated)) << c.name;

        auto list = processor.lockedParameters;
        auto expected = c.expected;
        list.sort (false);
        expected.sort (false);
        EXPECT_EQ (list.joinIntoString ("|"), expected.joinIntoString ("|")) << c.name;
        EXPECT_EQ (processor.parameterLockText, processor.lockedParameters.joinIntoString ("|")) << c.name;
    }
}
