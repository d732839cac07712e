// The notifications panel: its entries, the layout for one, two and more entries, the
// separator lines, hovering, links opened through the list's opener (never a browser here),
// and closing by clicks.
#include "NotificationWindow.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using marlith::NotificationList;
using marlith::NotificationWindow;

namespace
{
    const juce::String accountLink = "https://www.veldrimark.example/account/?source=pni";

    juce::MouseEvent clickOn (juce::Component& component)
    {
        return qx41test::mouseEventOn (component, { 5.0f, 5.0f }, qx41test::leftButton());
    }

    bool isBright (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getBrightness() > 0.5f;
    }

    /** A panel over a parent window on the desktop, anchored near its right edge. */
    struct ShownPanel
    {
        ShownPanel()
        {
            editor.addChildComponent (window);
            window.setBounds (editor.getLocalBounds());
            // The layout test's panelX 80 and panelY 34 come from this anchor: 300 to its left and
            // 24 below it.
            window.setAnchor (380, 10);
            window.list.openLink = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
        }

        // Replaces whatever entries are there, so a test can call it repeatedly on one panel. A
        // failed wait returns from this helper only, and the calling test carries on.
        void show (int numEntries)
        {
            window.clearNotifications();

            for (int i = 0; i < numEntries; ++i)
                window.addNotification ("Title " + juce::String (i), "Text " + juce::String (i), accountLink, "update");

            window.updateLayout();
            // The fade-in must have ended before colours are probed, as a half-transparent panel
            // would give fainter pixels.
            ASSERT_TRUE (qx41test::pumpUntil ([this] { return window.getAlpha() == 1.0f; }));
        }

        qx41test::ShownParent editor;
        NotificationWindow window;
        juce::StringArray opened;
    };
}

TEST (NotificationPanel, LaysOutForItsNumberOfEntries)
{
    ShownPanel panel;
    auto& window = panel.window;

    struct Case { int entries, height, widthAdjust; bool scrolls; };

    // Heights are 64 per entry plus 2, with at least one and at most two entries counted: 0 and 1
    // give 66, 2 and 3 give 130. Only the third entry brings scrolling and takes the width
    // adjustment from -10 to 0.
    for (const auto& c : { Case { 0, 66, -10, false }, Case { 1, 66, -10, false },
                           Case { 2, 130, -10, false }, Case { 3, 130, 0, true } })
    {
        SCOPED_TRACE (c.entries);
        panel.show (c.entries);

        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.panelHeight, c.height);
        EXPECT_EQ (window.widthAdjust, c.widthAdjust);
        EXPECT_TRUE (window.isShowing());
        EXPECT_EQ (window.panelX, 80);
        EXPECT_EQ (window.panelY, 34);
        EXPECT_EQ (window.viewport.getBounds(), juce::Rectangle<int> (84, 38, 294, c.height - 8));
        // One entry's list is 64 high in a viewport of 58, and two make 128 in 122, yet neither
        // may show a scroll bar: overflow alone must not bring it up.
        EXPECT_EQ (window.viewport.getVerticalScrollBar().isVisible(), c.scrolls);
        EXPECT_FALSE (window.viewport.getHorizontalScrollBar().isVisible());
        EXPECT_EQ (window.viewport.getViewedComponent(), &window.list);
        EXPECT_EQ (window.list.getBounds(), juce::Rectangle<int> (0, 0, 282, c.entries * 64));

        for (int i = 0; i < c.entries; ++i)
        {
            auto& entry = *window.list.entries[i];
            EXPECT_EQ (entry.getBounds(), juce::Rectangle<int> (0, i * 64, 282, 64));
            EXPECT_EQ (entry.content.getText(), "Title " + juce::String (i) + "\nText " + juce::String (i) + "\n");
            EXPECT_EQ (entry.isLast, i == c.entries - 1);
        }

        // Probes just outside the viewport: right of it only the full-width box reaches, below
        // the one-entry box only the taller one.
        const auto image = qx41test::snapshot (window);
        // The viewport ends at 84 + 294 = 378, so this is the first column past it. At y 130 the
        // next probe lies below the one-entry box, which ends at 34 + 66 = 100, but inside the
        // taller one, which ends at 164.
        EXPECT_EQ (isBright (image, 378, 60), c.entries > 2);
        EXPECT_EQ (isBright (image, 82, 130), c.entries >= 2);
        EXPECT_FALSE (isBright (image, 40, 100));
    }
}

TEST (NotificationPanel, EntriesShowTheirIconAndASeparatorBelowAllButTheLast)
{
    NotificationList list;
    list.setBounds (0, 0, 282, 0);

    struct Case { const char* extra; const char* icon; };

    const Case cases[] {
        { "update: v1.7", "notification_download_svg" },
        { "notice", "notification_face_svg" },
        { "", "notification_news_svg" },
        { "news of the week", "notification_news_svg" },
    };

    for (const auto& c : cases)
    {
        list.addEntry ("Title", "Text", "#", c.extra);
        auto& entry = *list.entries.getLast();

        EXPECT_STREQ (NotificationList::NotificationEntry::iconResourceFor (c.extra), c.icon);
        ASSERT_NE (entry.icon, nullptr);
        EXPECT_TRUE (entry.icon->isVisible());
        EXPECT_EQ (entry.icon->getParentComponent(), &entry);

        // The icon is scaled by its transform, so its own bounds say little until mapped through
        // it. The target is the 15 by 15 square at (5, 5), with 0.1 of slack, hence the centre at
        // 12.5.
        const auto iconArea = entry.icon->getDrawableBounds().transformedBy (entry.icon->getTransform());
        EXPECT_TRUE (juce::Rectangle<float> (4.9f, 4.9f, 15.2f, 15.2f).contains (iconArea)) << iconArea.toString();
        EXPECT_NEAR (iconArea.getCentreX(), 12.5f, 0.6f);
        EXPECT_NEAR (iconArea.getCentreY(), 12.5f, 0.6f);
    }

    EXPECT_EQ (list.getHeight(), 4 * 64);

    // Checked once all four are in, because each added entry takes isLast from the one before it.
    for (int i = 0; i < list.entries.size(); ++i)
    {
        auto& entry = *list.entries[i];
        const auto image = qx41test::snapshot (entry);

        // The icon's black is drawn in the text's ink.
        int darkestOpaque = 255;

        // Partly covered edge pixels are skipped: only alpha 255 shows the ink itself.
        for (int y = 5; y < 20; ++y)
            for (int x = 5; x < 20; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
                    darkestOpaque = juce::jmin (darkestOpaque, (int) c.getRed());

        EXPECT_NEAR (darkestOpaque, 0x20, 2) << i;

        // The line may fall across two pixel rows and split its alpha between them, so both are
        // summed.
        const auto lineAlpha = image.getPixelAt (140, 60).getAlpha() + image.getPixelAt (140, 61).getAlpha();
        EXPECT_EQ (lineAlpha > 200, ! entry.isLast) << i;
        EXPECT_EQ (entry.isLast, i == list.entries.size() - 1);
    }

    // A SafePointer turns null when its component is deleted, which shows that clearing destroys
    // the entries rather than just detaching them.
    juce::Component::SafePointer<juce::Component> first (list.entries.getFirst());
    list.clearEntries();
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (list.getNumChildComponents(), 0);
}

TEST (NotificationPanel, HoveringHighlightsAnEntry)
{
    NotificationList list;
    list.setBounds (0, 0, 282, 0);
    list.addEntry ("Title", "Text", accountLink, "update");
    auto& entry = *list.entries[0];

    const auto highlightAt = [&entry] { return qx41test::snapshot (entry).getPixelAt (270, 50).getAlpha(); };

    EXPECT_EQ (highlightAt(), 0);
    entry.mouseEnter (clickOn (entry));
    EXPECT_TRUE (entry.isHovered);
    EXPECT_NEAR (highlightAt(), 0xf2, 2);
    entry.mouseExit (clickOn (entry));
    EXPECT_FALSE (entry.isHovered);
    EXPECT_EQ (highlightAt(), 0);
}

TEST (NotificationPanel, AClickOpensTheEntrysLinkUnlessItHasNone)
{
    ShownPanel panel;
    auto& window = panel.window;
    window.clearNotifications();

    struct Case { juce::String link; bool opens; };
    // Both "#" and an empty link mean there is nothing to open.
    const Case cases[] { { accountLink, true }, { "#", false }, { {}, false } };

    for (const auto& c : cases)
        window.addNotification ("Title", "Text", c.link, "notice");

    window.updateLayout();

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].link);
        auto& entry = *window.list.entries[i];
        panel.opened.clear();

        EXPECT_EQ (entry.getMouseCursor() == juce::MouseCursor::PointingHandCursor, cases[i].opens);
        entry.mouseDown (clickOn (entry));

        EXPECT_EQ (panel.opened.size(), cases[i].opens ? 1 : 0);

        if (cases[i].opens)
        {
            EXPECT_EQ (panel.opened[0], accountLink);
        }

        EXPECT_EQ (entry.content.getText(), "Title\nText\n");
        // Presses on entries do not close the panel, with or without a link; closing is left to
        // presses on the window itself.
        EXPECT_TRUE (window.isVisible());
    }
}

TEST (NotificationPanel, ClosesAfterItsClicksToCloseAndShowsAgain)
{
    ShownPanel panel;
    auto& window = panel.window;

    // The second round starts with clickCount left at 1 by the first, so the check for 0 shows
    // that showing the panel resets it. With 3, clicks one and two leave it visible and the third
    // hides it.
    for (int clicksToClose : { 1, 3 })
    {
        SCOPED_TRACE (clicksToClose);
        panel.show (2);
        EXPECT_EQ (window.clickCount, 0);
        EXPECT_EQ (window.clicksToClose, 1);
        window.clicksToClose = clicksToClose;

        for (int click = 1; click < clicksToClose; ++click)
        {
            window.mouseDown (clickOn (window));
            EXPECT_TRUE (window.isVisible()) << click;
        }

        window.mouseDown (clickOn (window));
        EXPECT_FALSE (window.isVisible());
        EXPECT_EQ (window.clickCount, clicksToClose);
    }
}

TEST (NotificationPanel, FadeOutHidesAtOnceEvenInTheMiddleOfTheFadeIn)
{
    ShownPanel panel;
    auto& window = panel.window;

    // Showing, it fades out through a stand-in: the panel itself is hidden at once.
    panel.show (1);
    const auto childrenBefore = panel.editor.getNumChildComponents();
    window.fadeOutAndHide();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (panel.editor.getNumChildComponents(), childrenBefore + 1);
    EXPECT_TRUE (qx41test::pumpUntil ([&] { return panel.editor.getNumChildComponents() == childrenBefore; }));

    // Hidden again before the fade-in has made it opaque, then shown: it comes back whole.
    window.updateLayout();
    EXPECT_TRUE (window.isVisible());
    window.fadeOutAndHide();
    EXPECT_FALSE (window.isVisible());
    // The interrupted fade-in must not bring the panel back when it ends, so visibility is checked
    // again after the wait.
    EXPECT_TRUE (qx41test::pumpUntil ([&] { return ! window.animator.isAnimating(); }));   // every fade has ended
    EXPECT_FALSE (window.isVisible());

    panel.show (1);
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getAlpha(), 1.0f);

    // Hiding a hidden panel changes nothing.
    window.setVisible (false);
    window.fadeOutAndHide();
    EXPECT_FALSE (window.isVisible());
}
