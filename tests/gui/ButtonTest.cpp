// The image button: which buttons answer the wheel, the parameter threshold, the image scale,
// the lock switch-off and the lock menu, and the push button's pressed image.
#include "MarlithButton.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using marlith::MarlithButton;
using namespace qx41test;

namespace
{
    // A fill of one colour lets a test tell which image is showing from a single pixel. The
    // unnamed Graphics is destroyed at the end of its statement, so the drawing is finished before
    // the image is returned.
    juce::Image filled (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics (image).fillAll (colour);
        return image;
    }

    struct ClickCounter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override       { ++clicks; }
        void buttonStateChanged (juce::Button*) override  {}
        int clicks = 0;
    };

    // GoogleTest builds a new fixture for each test, so button state and counts do not carry over
    // between tests. Inside a test with a table they do, and have to be reset by hand.
    struct ButtonFixture : ::testing::Test
    {
        ButtonFixture()
        {
            parent.addAndMakeVisible (button);
            // The button asks this function which mouse buttons are held, so a test has to set it
            // to match the event it sends; the modifiers in the event alone are not relied on.
            button.readModifiers = leftButton;
            button.addListener (&counter);
            button.addActionListener (&recorder);
        }

        // The position is relative to the button. The wheel test passes empty modifiers, since no
        // mouse button is held while scrolling.
        juce::MouseEvent at (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            return mouseEventOn (button, { x, y }, mods);
        }

        const juce::Image normal = filled (100, 60, juce::Colours::red);
        const juce::Image down = filled (100, 60, juce::Colours::blue);
        ShownParent parent;
        MarlithButton button;
        ClickCounter counter;
        ActionRecorder recorder;
    };
}

TEST_F (ButtonFixture, WheelTogglesOnlyAnEnabledSwitchAndOtherwiseGoesToTheParent)
{
    struct Case
    {
        bool toggling, enabled, startOn;
        float deltaX, deltaY;
        bool endsOn;
        int clicks;
        int wheelsPassedOn;
    };

    // Vertical and horizontal movement have opposite signs: y 0.1 switches on, and so does x -0.1.
    // The 0.005 row ends with no click and nothing passed on, so a switch swallows a movement that
    // is too small instead of letting the parent scroll.
    const Case cases[] {
        { true,  true,  false,  0.0f,   0.1f,   true,  1, 0 },
        { true,  true,  true,   0.0f,  -0.1f,   false, 1, 0 },
        { true,  true,  false, -0.1f,   0.0f,   true,  1, 0 },
        { true,  true,  false,  0.0f,   0.005f, false, 0, 0 },   // below the threshold
        { true,  false, false,  0.0f,   0.1f,   false, 0, 1 },
        { false, true,  false,  0.0f,   0.1f,   false, 0, 1 },   // a push button would fire its action
        { false, false, false,  0.0f,   0.1f,   false, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "toggling " << c.toggling << " enabled " << c.enabled
                                           << " delta " << c.deltaX << "," << c.deltaY);
        // The set-up method decides the kind of button: setupWithParameter makes a switch, even
        // with a null parameter, and setupImages makes a push button.
        if (c.toggling)
            button.setupWithParameter (nullptr, normal, down);
        else
            button.setupImages (normal, down, 10, 10, nullptr);

        // All rows share one button, so the start state is set without notification and both
        // counters are cleared afterwards. Otherwise a row would inherit the counts of the one
        // before.
        button.setToggleState (c.startOn, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        counter.clicks = 0;
        parent.wheelEventsReceived = 0;

        button.mouseWheelMove (at (5, 5, {}), wheel (c.deltaX, c.deltaY));

        EXPECT_EQ (button.getToggleState(), c.endsOn);
        EXPECT_EQ (counter.clicks, c.clicks);
        EXPECT_EQ (parent.wheelEventsReceived, c.wheelsPassedOn);
    }
}

TEST_F (ButtonFixture, SetupWithParameterSwitchesOnAboveOneHalf)
{
    // The comparison is strict: exactly 0.5 is still off, and 0.51 is on.
    for (const auto& [value, on] : { std::pair { 0.5f, false }, std::pair { 0.51f, true } })
    {
        TestParameter parameter (value);
        MarlithButton fresh;
        fresh.setupWithParameter (&parameter, normal, down);

        EXPECT_EQ (fresh.getToggleState(), on) << value;
        EXPECT_TRUE (fresh.lockEnabled);
        EXPECT_EQ (fresh.getTitle(), "Kick Volume");
        EXPECT_EQ (fresh.getCurrentImage().getPixelAt (0, 0), (on ? down : normal).getPixelAt (0, 0));

        // The new value lies on the other side of the threshold (0.51 becomes 0.2, 0.5 becomes
        // 0.9) and is written straight into the field, so updateFromParameter has to fetch it.
        parameter.value = on ? 0.2f : 0.9f;
        fresh.updateFromParameter();
        EXPECT_EQ (fresh.getToggleState(), ! on);
    }
}

TEST_F (ButtonFixture, ImageScaleDividesTheImageSizeAndFallsBackToOne)
{
    struct Case { int scale; int width, height; };

    // The division drops the remainder: 100 / 3 gives 33 and 60 / 3 gives 20. Scales 0 and 4 are
    // outside the accepted 1 to 3 and give the full 100 by 60.
    for (const auto& c : { Case { 1, 100, 60 }, Case { 2, 50, 30 }, Case { 3, 33, 20 },
                           Case { 0, 100, 60 }, Case { 4, 100, 60 } })
    {
        SCOPED_TRACE (c.scale);
        MarlithButton bound;
        // The scale works in either order: here it is set before the images arrive, while the push
        // button below is rescaled after its set-up and keeps its position of 7, 9.
        bound.imageScale = c.scale;
        bound.setupWithParameter (nullptr, normal, down);
        EXPECT_EQ (bound.getBounds(), juce::Rectangle<int> (869, 25, c.width, c.height));

        MarlithButton pushed;
        pushed.setupImages (normal, down, 7, 9, nullptr);
        pushed.setImageScale (c.scale);
        EXPECT_EQ (pushed.getBounds(), juce::Rectangle<int> (7, 9, c.width, c.height));
        // An unusable scale is replaced in the field as well, so later readers see 1 and not the 0
        // or 4 that was asked for.
        EXPECT_EQ (pushed.imageScale, c.scale == 0 || c.scale == 4 ? 1 : c.scale);
    }
}

TEST_F (ButtonFixture, LockSwitchedOffCountsAsLockedAndOffersNoMenu)
{
    TestParameter parameter (0.0f);
    button.setupWithParameter (&parameter, normal, down);
    button.readModifiers = rightButton;

    button.mouseDown (at (5, 5, juce::ModifierKeys::rightButtonModifier));
    // dismissAllActiveMenus returns true only if a menu was open, so it serves both as the check
    // and as the clean-up. The posted messages are then delivered so that the closed menu is gone
    // before the next press.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    deliverPostedMessages();

    button.setLockEnabled (false);
    // Nobody locked this button; switching the lock off sets locked by itself and hides the icon.
    EXPECT_TRUE (button.locked);
    EXPECT_FALSE (button.lockIcon.isVisible());

    button.mouseDown (at (5, 5, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (counter.clicks, 0);
}

TEST_F (ButtonFixture, LockMenuResultsSetTheLockAndTellTheOwner)
{
    struct Case { int itemId; bool lockEnabled, startLocked; bool locked, iconShown; const char* message; };

    // Items 1 and 2 change this button's own lock. Items 3 and 4 only send their message: the
    // button ends as it started, unlocked in the one row and locked in the other. In the third row
    // item 2 is refused, yet the message still goes out.
    const Case cases[] {
        { 1, true,  false, true,  true,  "LockParameterUpdate" },
        { 2, true,  true,  false, false, "LockParameterUpdate" },
        { 2, false, true,  true,  false, "LockParameterUpdate" },   // a button without lock stays locked
        { 3, true,  false, false, false, "LockParameterAll" },
        { 4, true,  true,  true,  true,  "unLockParameterAll" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemId);
        MarlithButton fresh;
        // The lock has to be on first, so that menu result 1 can lock the button and show the icon
        // before the row's own setting is applied.
        fresh.setLockEnabled (true);

        if (c.startLocked)
            fresh.handleLockMenuResult (1);

        fresh.setLockEnabled (c.lockEnabled);
        ActionRecorder messages;
        fresh.addActionListener (&messages);   // after the set-up: its message is not heard

        fresh.handleLockMenuResult (c.itemId);

        EXPECT_EQ (fresh.locked, c.locked);
        EXPECT_EQ (fresh.lockIcon.isVisible(), c.iconShown);
        EXPECT_EQ (messages.receive (1), c.message);

        fresh.buildLockMenu();
        EXPECT_EQ (fresh.lockMenu.getNumItems() > 0, c.lockEnabled);
    }
}

TEST_F (ButtonFixture, SwappedButtonsOpenTheMenuWithTheLeftAndPressWithTheRight)
{
    TestParameter parameter (0.0f);
    button.setupWithParameter (&parameter, normal, down);
    // Only the roles of the mouse buttons change: the left press must open the menu without
    // toggling, and the right press must toggle without a menu.
    button.swapMouseButtons = true;

    button.readModifiers = leftButton;
    button.mouseDown (at (5, 5));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    deliverPostedMessages();
    EXPECT_FALSE (button.getToggleState());

    button.readModifiers = rightButton;
    button.mouseDown (at (5, 5, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (counter.clicks, 1);
}

TEST_F (ButtonFixture, PushButtonClicksOnPressAndShowsItsDownImageUntilShortlyAfterRelease)
{
    button.setupImages (normal, down, 10, 10, nullptr);

    button.mouseDown (at (5, 5));
    // The click comes with the press. The last check finds the count still at 1, so neither the
    // release nor the delayed switch-off clicks again.
    EXPECT_EQ (counter.clicks, 1);
    EXPECT_EQ (button.getCurrentImage().getPixelAt (0, 0), down.getPixelAt (0, 0));

    button.mouseUp (at (5, 5));
    // Directly after the release the button is still on; it goes off only once the message loop
    // runs, which is why the test pumps messages before looking at the image.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (pumpUntil ([&] { return ! button.getToggleState(); }, 1000));
    EXPECT_EQ (button.getCurrentImage().getPixelAt (0, 0), normal.getPixelAt (0, 0));
    EXPECT_EQ (counter.clicks, 1);
}
