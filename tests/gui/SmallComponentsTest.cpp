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
    // Counts callbacks, not requests: ChangeBroadcaster merges change messages that are sent
    // before the first is delivered.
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
    // Gives a message sent by mistake time to arrive before the count is checked.
    pumpMessages (60);
    EXPECT_EQ (counter.changes, 0);

    bubble.setText ("Hello");
    bubble.setAlpha (1.0f);
    bubble.setVisible (true);
    // A press on the bubble starts the fade. The bubble is hidden at once, as the next check
    // shows, while the visible fading is left to a proxy image.
    bubble.mouseDown (mouseEventOn (bubble, { 5.0f, 5.0f }));
    EXPECT_FALSE (bubble.isVisible());
    // The proxy's fade ends with the bubble itself at alpha 0.
    EXPECT_TRUE (pumpUntil ([&] { return counter.changes > 0 && bubble.getAlpha() == 0.0f; }));
    // Keeps the loop running after the first message, so a second one would be counted.
    pumpMessages (20);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (bubble.text, "Hello");
}

TEST (Bubble, SpeechGeometryIsFixedAtConstruction)
{
    marlith::MarlithBubble bubble (0.99f);
    // The bubble has no size yet, so the geometry cannot come from its bounds. The arrow tip's y
    // of -10 lies above the body's top edge.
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
        // Calling the callback directly makes each step happen now, without waiting for a timer.
        overlay.timerCallback();
        // The brackets make the state without dots visible in the joined text. It is the fourth of
        // the cycle, so the fifth tick shows one dot again.
        seen.add ("[" + overlay.dots + "]");
    }

    EXPECT_EQ (seen.joinIntoString (" "), "[.] [..] [...] [] [.]");
    EXPECT_EQ (ProductTexts::loadingCaption.restore().length(), 7);

    overlay.setSize (300, 200);
    EXPECT_TRUE (hasVisiblePixels (snapshot (overlay)));
}

TEST (NotificationBadge, SizedOnSetAmountAndBlankAtZero)
{
    marlith::MarlithTopNotificationAmount badge;
    badge.setBounds (821, 22, 10, 20);
    // Both start as true, so the check passes only if the call sets them to false.
    bool clicks = true, childClicks = true;
    badge.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    badge.setAmount (0);
    // The position stays while 10 x 20 becomes 11 x 16, so setAmount() overrides the size given
    // before, even for zero.
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (821, 22, 11, 16));
    EXPECT_TRUE (isBlank (snapshot (badge)));

    // The sampled pixel lies on the background, clear of the digit, so it must have the exact red.
    badge.setAmount (1);
    EXPECT_EQ (snapshot (badge).getPixelAt (2, 3), juce::Colour (0xffe74f47));
}

namespace
{
    /** Where light text covers more than half of a pixel on the badge's red. */
    std::vector<bool> textPixels (const juce::Image& image)
    {
        // The green channel separates the two colours best: 79 on the red, 242 in the text, so
        // anything above 160 counts as text. Fully transparent pixels have green 0 and count as
        // background. Pixels are stored row by row.
        std::vector<bool> text;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                text.push_back (image.getPixelAt (x, y).getGreen() > (0x4f + 0xf2) / 2);

        return text;
    }

    /** The number as text of the badge's font, centred on the badge's red in an image of its size. */
    juce::Image numberAsText (int number, juce::Rectangle<int> size)
    {
        juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xffe74f47));
        g.setColour (juce::Colour (0xfff2f2f2));
        g.setFont (juce::Font (12.0f, juce::Font::plain));
        g.drawText (juce::String (number), size.toFloat(), juce::Justification::centred, false);
        return image;
    }
}

TEST (NotificationBadge, ShowsTheDigitOfItsCount)
{
    marlith::MarlithTopNotificationAmount badge;
    std::vector<std::vector<bool>> seen;

    for (int count = 1; count <= 9; ++count)
    {
        badge.setAmount (count);
        const auto text = textPixels (snapshot (badge));
        // The size is read after setAmount(), which sets it; both lists must have equal length for
        // the comparison by index below.
        const auto expected = textPixels (numberAsText (count, badge.getLocalBounds()));
        int differing = 0;

        for (size_t i = 0; i < text.size(); ++i)
            differing += text[i] != expected[i] ? 1 : 0;

        // Two pixels of tolerance allow for small differences in edge smoothing or placement.
        EXPECT_LE (differing, 2) << "count " << count << ": not the digit's shape";

        // Index 0 holds count 1, hence the + 1 in the message. The current digit is added only
        // afterwards, so it is not compared with itself.
        for (size_t other = 0; other < seen.size(); ++other)
            EXPECT_NE (text, seen[other]) << "counts " << count << " and " << other + 1 << " look the same";

        seen.push_back (text);
    }
}
