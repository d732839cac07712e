// The bubble's fade-out message, the loading overlay's dots and the notification badge.
#include "LoadingOverlay.h"
#include "MarlithBubble.h"
#include "MarlithTopNotificationAmount.h"
#include "ProductTexts.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // JUCE normally delivers change messages through the message loop, so a test has to pump
    // messages before it reads the count.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++changes; }
        int changes = 0;
    };
}

TEST (Bubble, FadeOutHidesAShownBubbleAndTellsItsListenersOnce)
{
    ShownParent parent;
    marlith::MarlithBubble bubble (0.99f);
    ChangeCounter counter;
    bubble.addChangeListener (&counter);
    parent.addChildComponent (bubble);
    bubble.setBounds (10, 10, 120, 40);

    bubble.fadeOut();   // alpha 0: nothing to fade
    pumpMessages (60);
    EXPECT_EQ (counter.changes, 0);

    bubble.setText ("Hello");
    bubble.setAlpha (1.0f);
    bubble.setVisible (true);
    bubble.mouseDown (mouseEventOn (bubble, { 5.0f, 5.0f }));
    // Checked without pumping: the press hides the bubble at once, while the fade still has to
    // run.
    EXPECT_FALSE (bubble.isVisible());
    // The proxy's fade ends with the bubble itself at alpha 0.
    EXPECT_TRUE (pumpUntil ([&] { return counter.changes > 0 && bubble.getAlpha() == 0.0f; }));
    // Leaves time for a second notification, which the exact count below would catch.
    pumpMessages (20);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (bubble.text, "Hello");
}

TEST (Bubble, SpeechGeometryIsFixedAtConstruction)
{
    marlith::MarlithBubble bubble (0.99f);
    // No size has been set yet, so these values can't come from the component's bounds. The later
    // setSize must not move the tip either.
    EXPECT_EQ (bubble.bodyArea, juce::Rectangle<float> (0.5f, 0.5f, 100.0f, 20.0f));
    EXPECT_EQ (bubble.arrowTip, juce::Point<float> (12.5f, -10.0f));

    bubble.setSize (200, 80);
    EXPECT_EQ (bubble.arrowTip, juce::Point<float> (12.5f, -10.0f));
}

TEST (LoadingOverlay, DotsCycleThroughThreeAndBack)
{
    marlith::LoadingOverlay overlay;
    juce::StringArray seen;

    for (int tick = 0; tick < 5; ++tick)
    {
        // Called directly, so each pass is exactly one tick and no timer has to run.
        overlay.timerCallback();
        // The brackets keep the tick without dots visible in the joined text.
        seen.add ("[" + overlay.dots + "]");
    }

    // The cycle is four ticks long: the fourth empties the text and the fifth starts again with
    // one dot.
    EXPECT_EQ (seen.joinIntoString (" "), "[.] [..] [...] [] [.]");
    EXPECT_EQ (ProductTexts::loadingCaption.restore().length(), 7);

    // The snapshot is as large as the component, so it needs a size first.
    overlay.setSize (300, 200);
    EXPECT_TRUE (hasVisiblePixels (snapshot (overlay)));
}

TEST (NotificationBadge, SizedOnSetAmountAndBlankAtZero)
{
    marlith::MarlithTopNotificationAmount badge;
    badge.setBounds (821, 22, 10, 20);
    // Both start as true, so the check passes only if the badge reports false for each.
    bool clicks = true, childClicks = true;
    badge.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    badge.setAmount (0);
    // The position stays, but the 10 x 20 size set above gives way to 11 x 16, even for amount 0.
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (821, 22, 11, 16));
    EXPECT_FALSE (hasVisiblePixels (snapshot (badge)));

    badge.setAmount (1);
    const auto image = snapshot (badge);
    EXPECT_EQ (image.getPixelAt (2, 3), juce::Colour (0xffe74f47));
}
