// The about window over a main window of 912 x 672: where its box stands, what it shows, the
// logo-click bubble, and which clicks close it.
#include "AboutWindow.h"
#include "MarlithLookAndFeel.h"
#include "PointerInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qx41test;

namespace
{
    // Puts an AboutWindow inside a DesktopWindow, sends it clicks, and reads its members, child
    // counts and painted pixels. Tests open it through AboutRig::open(), which waits for the
    // fades, so that they start from a settled state. The about window covers the whole main
    // window, so one set of coordinates serves both. The box is 240 wide, which puts its left edge
    // at (912 - 240) / 2 = 336; a top edge of 186 centres a height of 300.
    constexpr int boxX = 336, boxY = 186;
    const juce::String firstBubbleText = "You are uncommonly curious!";

    /** Equal but for the rounding of premultiplied pixels. */
    bool sameColour (juce::Colour a, juce::Colour b)
    {
        // At alpha 0xf2 (242) a channel of 210 is stored as about 199 and reads back as 209 or
        // 210, depending on the rounding. A difference of up to 2 in each channel therefore
        // passes.
        const auto near = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= 2; };
        return near (a.getAlpha(), b.getAlpha()) && near (a.getRed(), b.getRed())
            && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue());
    }

    /** The about window as the main window holds it: a hidden child covering the whole window. */
    struct AboutRig
    {
        AboutRig()
        {
            window.setLookAndFeel (&lookAndFeel);
            about.setVisible (false);
            about.setBounds (window.getLocalBounds());
        }

        ~AboutRig()
        {
            window.setLookAndFeel (nullptr);
        }

        /** Opened from the options menu, its fade-in done. */
        void open()
        {
            about.showWindow();
            // Waits for the bubble's animator too, as a fade from an earlier opening could still
            // be running. A wait that runs out is recorded as a failure but does not end the
            // calling test.
            EXPECT_TRUE (pumpUntil ([this] { return ! about.animator.isAnimating() && ! about.bubble.animator.isAnimating(); }));
        }

        void clickLogo (int times = 1)
        {
            // The middle of the logo strip, which spans x 0..240 and y 11..59 from the box's
            // corner.
            for (int i = 0; i < times; ++i)
                window.click ({ boxX + 120, boxY + 35 });
        }

        bool bubbleShows() const   { return about.bubble.isVisible(); }

        marlith::MarlithLookAndFeel lookAndFeel;
        AboutWindow about;
        // Declared last because it is built around the about window: it is destroyed first, while
        // the about window and the look and feel still exist.
        DesktopWindow window { about };
    };
}

TEST (AboutWindow, ShowsItsBoxCentredWithTheLogoAndTexts)
{
    AboutRig rig;
    EXPECT_TRUE (rig.about.isAlwaysOnTop());
    rig.open();
    auto& about = rig.about;

    ASSERT_TRUE (about.isVisible());
    EXPECT_EQ (about.getAlpha(), 1.0f);
    EXPECT_EQ (about.boxX, boxX);
    EXPECT_EQ (about.boxY, boxY);

    EXPECT_EQ (about.nameLabel.getText(), "QX-41");
    EXPECT_EQ (about.nameLabel.getBounds(), juce::Rectangle<int> (boxX, boxY + 73, 240, 20));
    EXPECT_TRUE (about.nameLabel.getFont().isBold());
    const auto version = about.versionLabel.getText();
    EXPECT_TRUE (version.startsWith ("Version 1.6.2 (build ")) << version;
    EXPECT_TRUE (version.endsWith (")")) << version;
    // The build part may be any four characters: the length is that of the template plus 4, so a
    // new build passes but a longer number fails.
    EXPECT_EQ (version.length(), juce::String ("Version 1.6.2 (build )").length() + 4) << version;
    EXPECT_EQ (about.codeHeading.getText(), "DSP & Code");
    EXPECT_EQ (about.designHeading.getText(), "Design");
    EXPECT_EQ (about.qaHeading.getText(), "QA");
    EXPECT_EQ (about.qaCredit.getText().length(), 17);
    EXPECT_EQ (about.noticeLabel.getBounds(), juce::Rectangle<int> (boxX, boxY + 267, 240, 22));
    EXPECT_TRUE (about.noticeLabel.getText().contains ("Veldrimark"));
    EXPECT_EQ (about.bubble.getBounds(), juce::Rectangle<int> (boxX + 15, boxY + 78, 210, 38));
    EXPECT_FALSE (rig.bubbleShows());

    // The box is painted, the rest left clear; the logo's black became the label text colour.
    const auto image = about.createComponentSnapshot (about.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (boxX - 5, boxY + 150).getAlpha(), 0);
    // This pixel lies within the bubble's bounds (x 15..224, y 78..115 from the box's corner), so
    // the colour check relies on the bubble being hidden.
    const auto boxPixel = image.getPixelAt (boxX + 30, boxY + 115);
    EXPECT_TRUE (sameColour (boxPixel, juce::Colour (0xf2d2d2d2))) << boxPixel.toString();
    const auto logoRing = image.getPixelAt (boxX + 120, boxY + 11 + 4);
    EXPECT_TRUE (sameColour (logoRing, juce::Colour (0xff202020))) << logoRing.toString();
}

TEST (AboutWindow, LogoClicksChangeTheBubbleAtFixedCounts)
{
    struct Step
    {
        int clicks;
        bool shows;
        const char* text;
    };

    // The rows sit on both sides of the changes, such as 37 and 38, and also where the text must
    // hold. At 3 clicks the text is already set while the bubble is still hidden, so text and
    // visibility are checked separately.
    const Step steps[] {
        { 3, false, "You are uncommonly curious!" },
        { 4, true, "You are uncommonly curious!" },
        { 5, true, "You are uncommonly curious!" },
        { 6, true, "Look behind you,\na Three-Headed Monkey!" },
        { 8, true, "Banana Hammock." },
        { 10, true, "What happens if you\nclick it 42 times?" },
        { 37, true, "What happens if you\nclick it 42 times?" },
        { 38, true, "The answer is..." },
        { 42, true, "42" },
        { 43, true, "42" },
    };

    AboutRig rig;
    rig.open();

    for (const auto& step : steps)
    {
        // The counts are running totals, so only the difference is clicked: going from 10 to 37
        // sends 27 more.
        rig.clickLogo (step.clicks - rig.about.logoClicks);
        EXPECT_EQ (rig.about.logoClicks, step.clicks);
        EXPECT_EQ (rig.bubbleShows(), step.shows) << step.clicks;
        EXPECT_EQ (rig.about.bubble.text, step.text) << step.clicks;
        EXPECT_TRUE (rig.about.isVisible()) << step.clicks;
    }

    // The checks in the loop do not wait for the fade; full alpha can be expected only once the
    // animator has stopped.
    ASSERT_TRUE (pumpUntil ([&rig] { return ! rig.about.bubble.animator.isAnimating(); }));
    EXPECT_EQ (rig.about.bubble.getAlpha(), 1.0f);
}

TEST (AboutWindow, TheLogoStripCountsWithItsEdgesAndAnyOtherClickClosesTheWindow)
{
    struct Press
    {
        juce::Point<int> at;
        bool counts;
    };

    // Both end values belong to the strip. x = 240 still counts although the last pixel column of
    // the box is 239, and 241 does not.
    const Press presses[] {
        { { boxX, boxY + 11 }, true },               // the strip's corners
        { { boxX + 240, boxY + 59 }, true },
        { { boxX - 1, boxY + 30 }, false },          // just outside it
        { { boxX + 241, boxY + 30 }, false },
        { { boxX + 120, boxY + 10 }, false },
        { { boxX + 120, boxY + 60 }, false },
        { { boxX + 120, boxY + 141 + 11 }, false },  // the code credit
        { { boxX + 120, boxY + 267 + 11 }, false },  // the notice line
        { { boxX + 1, boxY + 200 }, false },         // the box's border
        { { 20, 20 }, false },                       // outside the box
    };

    AboutRig rig;

    for (const auto& press : presses)
    {
        // One rig serves every row. After a press that counts, the window is still open, yet the
        // next row expects a count of 1 again, so showWindow() has to reset the count even then.
        rig.open();
        // Taken after the fades have ended, so that no leftover fade image is part of the
        // baseline.
        const auto childrenWhenOpen = rig.window.getNumChildComponents();
        rig.window.click (press.at);

        EXPECT_EQ (rig.about.logoClicks, press.counts ? 1 : 0) << press.at.toString();
        EXPECT_EQ (rig.about.isVisible(), press.counts) << press.at.toString();

        if (! press.counts)
        {
            // Hidden at once, its image fading over the main window, then gone.
            EXPECT_GT (rig.window.getNumChildComponents(), childrenWhenOpen) << press.at.toString();
            EXPECT_TRUE (pumpUntil ([&rig] { return ! rig.about.animator.isAnimating(); }));
            EXPECT_EQ (rig.window.getNumChildComponents(), childrenWhenOpen);
            EXPECT_EQ (rig.about.getAlpha(), 0.0f);
            EXPECT_FALSE (rig.about.isVisible());
        }
    }
}

TEST (AboutWindow, AClickOnTheBubbleHidesOnlyTheBubble)
{
    AboutRig rig;
    rig.open();
    rig.clickLogo (4);
    ASSERT_TRUE (pumpUntil ([&rig] { return ! rig.about.bubble.animator.isAnimating(); }));
    ASSERT_TRUE (rig.bubbleShows());

    // The bubble's centre is (120, 97) from the box's corner, below the logo strip. A click there
    // would close the window if the bubble did not take it.
    rig.window.click (rig.about.bubble.getBounds().getCentre());

    EXPECT_FALSE (rig.bubbleShows());
    EXPECT_TRUE (rig.about.isVisible());
    EXPECT_EQ (rig.about.logoClicks, 4);
    // The bubble stops being visible at once, while its alpha reaches zero only as messages are
    // pumped.
    EXPECT_TRUE (pumpUntil ([&rig] { return rig.about.bubble.getAlpha() == 0.0f; }));
    EXPECT_TRUE (rig.about.isVisible());
}

TEST (AboutWindow, ReopeningStartsTheCountAgain)
{
    AboutRig rig;
    rig.open();
    rig.clickLogo (42);
    ASSERT_EQ (rig.about.bubble.text, "42");
    rig.window.click ({ 20, 20 });
    ASSERT_FALSE (rig.about.isVisible());

    rig.open();
    EXPECT_EQ (rig.about.logoClicks, 0);
    EXPECT_FALSE (rig.bubbleShows());

    // Had the 42 earlier clicks still counted, the bubble would show before the fourth click and
    // with a later text.
    rig.clickLogo (3);
    EXPECT_FALSE (rig.bubbleShows());
    rig.clickLogo();
    EXPECT_TRUE (rig.bubbleShows());
    EXPECT_EQ (rig.about.bubble.text, firstBubbleText);
}
