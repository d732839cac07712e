// The knob as the main window uses it: mouse gestures on a 0..1 slider, the lock menu, the
// frame chosen from the film strip, and the left-handed button swap.
#include "MarlithKnob.h"
#include "MarlithLookAndFeel.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using marlith::MarlithKnob;
using namespace qx41test;

namespace
{
    /** A knob set up as the main window sets up its knobs, inside a shown window. */
    struct KnobFixture : ::testing::Test
    {
        KnobFixture()
        {
            parent.setLookAndFeel (&lookAndFeel);
            parent.addAndMakeVisible (knob);
            // The size is set before the text box is turned off, an order that the last test in
            // this file depends on.
            knob.setBounds (10, 10, 100, 80);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setKnobRange (0.0, 1.0, 0.001);
            knob.setParameter (&parameter);
            knob.setKnobValue (parameter.getValue(), juce::dontSendNotification);
            // Both a double click and a single Alt-click return to this value. The default of 0.25
            // differs from the starting 0.3, so a return can be seen.
            knob.setDoubleClickReturnValue (true, parameter.getDefaultValue(), juce::ModifierKeys::altModifier);
            // Tracking and enabling are separate switches: with tracking alone, a lock request is
            // remembered in lockState but does not lock the knob.
            knob.setLockTracking (true);
            knob.setLockEnabled (true);
            knob.readModifiers = leftButton;
            knob.addActionListener (&recorder);
        }

        ~KnobFixture() override
        {
            parent.setLookAndFeel (nullptr);
        }

        juce::MouseEvent at (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // The press origin stays at the knob's centre (50, 40) whatever the current point, so
            // at (50, 15) describes a drag of 25 pixels upwards.
            return mouseEventOn (knob, { x, y }, mods, 1, { 50.0f, 40.0f });
        }

        marlith::MarlithLookAndFeel lookAndFeel;
        TestParameter parameter { 0.3f, 0.25f };
        ShownParent parent;
        MarlithKnob knob { {} };
        ActionRecorder recorder;
    };

    /** A 4 x 130 strip whose frame k is filled with red 3k, so a pixel names its frame. */
    juce::Image numberedStrip()
    {
        juce::Image strip (juce::Image::ARGB, 4, 65 * 2, true);
        juce::Graphics g (strip);

        for (int frame = 0; frame < 65; ++frame)
        {
            // The highest red is 3 * 64 = 192, which still fits in eight bits. The steps of 3 keep
            // neighbouring frames apart even if a channel comes out slightly high.
            g.setColour (juce::Colour ((juce::uint8) (3 * frame), 40, 200));
            g.fillRect (0, frame * 2, 4, 2);
        }

        return strip;
    }

    int paintedFrame (MarlithKnob& knob)
    {
        const auto pixel = snapshot (knob).getPixelAt (1, 1);
        // Frame 0 has red 0, just as an empty pixel does, so alpha decides whether anything was
        // painted; -1 stands for nothing.
        return pixel.getAlpha() == 0 ? -1 : pixel.getRed() / 3;
    }
}

TEST_F (KnobFixture, DragUpRaisesTheValueAndMarksThePress)
{
    knob.mouseDown (at (50, 40));
    EXPECT_TRUE (knob.mouseIsDown);

    knob.mouseDrag (at (50, 15));   // 25 pixels up: a tenth of the 250-pixel full drag
    EXPECT_TRUE (knob.mouseIsDown);
    // From 0.3, 25 of 250 pixels add 0.1. The tolerance allows for one step of 0.001 and a little
    // rounding.
    EXPECT_NEAR (knob.getValue(), 0.4, 0.0015);

    knob.mouseUp (at (50, 15));
    EXPECT_FALSE (knob.mouseIsDown);
}

TEST_F (KnobFixture, WheelMovesAnEnabledKnobAndPassesOnForADisabledOne)
{
    knob.mouseWheelMove (at (50, 40, {}), wheel (0.0f, 0.1f));
    const auto raised = knob.getValue();
    // The size of a wheel step is left open here; the direction is what counts.
    EXPECT_GT (raised, 0.3);
    EXPECT_EQ (parent.wheelEventsReceived, 0);

    knob.setEnabled (false);
    knob.mouseWheelMove (at (50, 40, {}), wheel (0.0f, 0.1f));
    // The comparison is exact, as a disabled knob must not move at all, and the event has to reach
    // the parent so that whatever lies behind can scroll.
    EXPECT_DOUBLE_EQ (knob.getValue(), raised);
    EXPECT_EQ (parent.wheelEventsReceived, 1);
}

TEST_F (KnobFixture, DoubleClickAndAltClickReturnToTheDefault)
{
    knob.mouseDoubleClick (at (50, 40));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);

    // A double click that reaches the knob from its value label leaves the value alone.
    knob.setKnobValue (0.6, juce::dontSendNotification);
    // The event names the label as its component, which is how the knob can tell it from a double
    // click on itself.
    auto fromLabel = mouseEventOn (knob.valueLabel, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2);
    knob.mouseDoubleClick (fromLabel);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.6);

    // Alt as held at the press, whatever the event recorded.
    knob.readModifiers = altLeftButton;
    // The event from at() carries the left button without Alt, so the return to 0.25 can only come
    // from readModifiers.
    knob.mouseDown (at (50, 40));
    knob.mouseUp (at (50, 40));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);

    knob.setKnobValue (0.6, juce::dontSendNotification);
    // Alt is still reported as held, so a disabled knob that ignored its state would fall back to
    // 0.25 here.
    knob.setEnabled (false);
    knob.mouseDown (at (50, 40));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.6);
}

TEST_F (KnobFixture, MenuResultsChangeLockAndLearnStateAndTellTheOwner)
{
    struct Case
    {
        int itemId;
        bool lockEnabled, startLocked;
        // By the menu's own items, 0 is no assignment, 1 is learning in progress and 2 is a
        // learned controller that can be removed.
        int startLearnState;
        // locked is the lock in force, while lockState is the tracked state; they differ in the
        // second row, where locking is off.
        bool locked, lockState, iconShown;
        int learnState;
        bool removeRequested;
        const char* message;   // nullptr: none
    };

    // Items 3 and 4 leave this knob's own lock as it was and just send the message, so locking all
    // knobs is up to the listener. Item 7 returns learnState to 0 and raises the removal flag;
    // item 8 opens the edit bubble and sends nothing.
    const Case cases[] {
        { 1, true,  false, 0, true,  true,  true,  0, false, "LockParameterUpdate" },
        { 1, false, false, 0, false, true,  false, 0, false, "LockParameterUpdate" },   // tracking only
        { 2, true,  true,  0, false, false, false, 0, false, "LockParameterUpdate" },
        { 3, true,  false, 0, false, false, false, 0, false, "LockParameterAll" },
        { 4, true,  true,  0, true,  true,  true,  0, false, "unLockParameterAll" },
        { 5, true,  false, 0, false, false, false, 1, false, "midiLearning" },
        { 6, true,  false, 1, false, false, false, 0, false, "midiLearnCancel" },
        { 7, true,  false, 2, false, false, false, 0, true,  "removeMidiLearned" },
        { 8, true,  false, 0, false, false, false, 0, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemId);
        MarlithKnob fresh { {} };
        fresh.setParameter (&parameter);
        fresh.setLockTracking (true);
        fresh.setLockEnabled (true);
        fresh.setLocked (c.startLocked);
        // The starting lock is applied while locking is on, and the row's own setting follows.
        // With locking off, a lock request would leave locked false.
        fresh.setLockEnabled (c.lockEnabled);
        fresh.learnState = c.startLearnState;
        ActionRecorder messages;
        // Added after the setup, so messages sent while preparing the knob are not counted.
        fresh.addActionListener (&messages);

        fresh.handleMenuResult (c.itemId);

        EXPECT_EQ (fresh.locked, c.locked);
        EXPECT_EQ (fresh.lockState, c.lockState);
        EXPECT_EQ (fresh.lockIcon.isVisible(), c.iconShown);
        EXPECT_EQ (fresh.learnState, c.learnState);
        EXPECT_EQ (fresh.removeLearnedRequested, c.removeRequested);
        EXPECT_EQ ((bool) fresh.editBubble, c.itemId == 8);

        EXPECT_EQ (messages.receive (c.message != nullptr ? 1 : 0), c.message != nullptr ? c.message : "");
    }
}

TEST_F (KnobFixture, ContextMenuOffersTheLockAndLearnItemsOfTheCurrentState)
{
    const auto items = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray found;

        // The second argument makes the iterator go into submenus as well, so items are found at
        // whatever depth they sit.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();

            // Separators and submenu headings have the id 0 and are skipped; what remains is
            // written as id, text and marks, for example "1:Lock+icon".
            if (item.itemID != 0)
                found.add (juce::String (item.itemID) + ":" + item.text + (item.isEnabled ? "" : "(off)")
                           + (item.image != nullptr ? "+icon" : ""));
        }

        return found.joinIntoString (" ");
    };

    knob.buildContextMenu();
    EXPECT_EQ (items (knob.contextMenu), "1:Lock+icon 3:Lock All 4:Unlock All");

    knob.setLocked (true);
    knob.midiLearnEnabled = true;
    knob.editValueEnabled = true;
    knob.learnState = 1;
    // The menu has to be rebuilt from empty: items kept from the first build would show up in the
    // expected text, which lists the whole menu.
    knob.buildContextMenu();
    EXPECT_EQ (items (knob.contextMenu),
               "8:Edit Value 5:Learning...(off) 6:Stop Learning 2:Unlock+icon 3:Lock All 4:Unlock All");

    knob.learnState = 2;
    knob.learnedController = 74;
    knob.buildContextMenu();
    EXPECT_TRUE (items (knob.contextMenu).contains ("7:Remove CC(74)"));
}

TEST_F (KnobFixture, PaintShowsTheFrameOfTheValueAndStaysOnTheStrip)
{
    // The knob is exactly one frame in size, 4 by 2, so the frame is painted without scaling and
    // the sampled pixel keeps its red value.
    knob.setBounds (0, 0, 4, 2);
    knob.setFilmstrip (numberedStrip());
    // 130 rows shared by 65 frames.
    ASSERT_EQ (knob.frameHeight, 2);

    struct Case { double value; int frame; };

    // The frame is value * 64 cut down to a whole number: 0.5 gives 32, and 0.999 gives 63.9 and
    // so 63. The last frame appears only at the full value.
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.5, 32 }, Case { 0.999, 63 }, Case { 1.0, 64 } })
    {
        knob.setKnobValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (paintedFrame (knob), c.frame) << "value " << c.value;
    }

    // A zero range shows the first frame rather than dividing by zero.
    knob.setKnobValue (0.7, juce::dontSendNotification);
    knob.range = 0.0;
    EXPECT_EQ (paintedFrame (knob), 0);
    knob.range = -1.0;
    EXPECT_EQ (paintedFrame (knob), 0);

    // A range kept from before the slider's range grew: the value past it shows the last frame.
    knob.range = 1.0;
    // setRange() changes the slider alone and leaves knob.range at 1. The value 2 then asks for
    // frame 2 / 1 * 64 = 128, well past the strip's end.
    knob.setRange (0.0, 2.0, 0.001);
    knob.setKnobValue (2.0, juce::dontSendNotification);
    EXPECT_EQ (paintedFrame (knob), 64);
}

TEST_F (KnobFixture, SwappedButtonsOpenTheMenuWithTheLeftAndDragWithTheRight)
{
    knob.swapMouseButtons = true;

    knob.readModifiers = leftButton;
    knob.mouseDown (at (50, 40));
    // Returns true when a menu was open, so this line both checks that the press opened one and
    // closes it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the dismissed menu finish its asynchronous work before the value is checked and the
    // next press begins.
    deliverPostedMessages();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);

    knob.readModifiers = rightButton;
    knob.mouseDown (at (50, 40, juce::ModifierKeys::rightButtonModifier));
    knob.mouseDrag (at (50, 15, juce::ModifierKeys::rightButtonModifier));
    knob.mouseUp (at (50, 15, juce::ModifierKeys::rightButtonModifier));
    // The drag is over and no menu is open, so the right button has fully taken the left one's
    // part.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_NEAR (knob.getValue(), 0.4, 0.0015);
}

TEST_F (KnobFixture, RightClickWithoutMenuFlagsDoesNothing)
{
    // MIDI learning and value editing are off in the fixture, so with both lock switches off there
    // is nothing left to put in a menu.
    knob.setLockEnabled (false);
    knob.setLockTracking (false);
    knob.readModifiers = rightButton;

    knob.mouseDown (at (50, 40, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);
}

TEST_F (KnobFixture, EnteringSendsTheNameMessageInEveryPopupMode)
{
    for (const auto mode : { 0, 1, 2 })
    {
        knob.popupMode = mode;
        knob.mouseEnter (at (50, 40, {}));
    }

    // Three entries of one message rule out a mode that stays silent.
    EXPECT_EQ (recorder.receive (3), "MarlithKnobName|MarlithKnobName|MarlithKnobName");
}

TEST_F (KnobFixture, NoTextBoxLeavesNothingOverTheKnob)
{
    // Bounds came before the style here, so the slider's old text box had a size.
    for (auto* child : knob.getChildren())
        EXPECT_EQ (dynamic_cast<juce::Label*> (child), nullptr);

    // getComponentAt() returns the deepest visible child under the point, so getting the knob
    // itself means that nothing there would catch its mouse events.
    EXPECT_EQ (knob.getComponentAt (10, 40), &knob);
}
