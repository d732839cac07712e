// The look-and-feel's name-dependent rules and the drawings that can go wrong quietly: the
// font chosen per label name, the resizer icon, tiny buttons, two-column menus and the
// highlighted-but-inactive menu row.
#include "MarlithLookAndFeel.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using marlith::MarlithLookAndFeel;

namespace
{
    juce::Image blankImage (int w, int h)
    {
        // Cleared to transparent, so a pixel with any alpha was put there by the drawing under
        // test.
        return juce::Image (juce::Image::ARGB, w, h, true);
    }

    /** The darkest channel value found inside an area of an image. */
    int darkestChannel (const juce::Image& image, juce::Rectangle<int> area)
    {
        int darkest = 255;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // An unpainted pixel reads as 0 in these channels and would pass for black, so the
                // area has to lie within an opaque background.
                const auto c = image.getPixelAt (x, y);
                darkest = juce::jmin (darkest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            }

        return darkest;
    }
}

TEST (LookAndFeel, LabelFontFollowsTheLabelName)
{
    MarlithLookAndFeel lookAndFeel;
    // The faces are compared by address further down, so the look-and-feel must hand out these
    // same shared objects. The two pointers keep them alive while the table holds raw ones.
    const auto regular = MarlithLookAndFeel::getRegularTypeface();
    const auto bold = MarlithLookAndFeel::getBoldTypeface();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_TRUE (bold->getStyle().containsIgnoreCase ("bold"));

    struct Case { const char* name; juce::Font own; juce::Typeface* expectedFace; };
    const juce::Font serif ("Serif", 13.0f, juce::Font::italic);

    // The last two rows differ by the italic flag alone: a plain bold label gets the bold face, a
    // bold italic one the regular face.
    const Case cases[] {
        { "pluginName", juce::Font (12.0f),                    bold.get() },
        { "ignoreFont", serif,                                 nullptr },   // unchanged
        { "",           juce::Font (20.0f),                    regular.get() },
        { "title",      juce::Font (18.0f, juce::Font::bold),  bold.get() },
        { "title",      juce::Font (18.0f, juce::Font::bold | juce::Font::italic), regular.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Label label (c.name);
        label.setFont (c.own);
        const auto font = lookAndFeel.getLabelFont (label);

        if (c.expectedFace == nullptr)
        {
            EXPECT_TRUE (font == c.own);
            continue;
        }

        EXPECT_EQ (font.getTypefacePtr().get(), c.expectedFace);

        if (juce::String (c.name) == "pluginName")
        {
            // The plugin name gets its own fixed size, whatever the label's font asks for; here
            // that was 12.
            EXPECT_FLOAT_EQ (font.getHeight(), 27.0f);
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.01f);
        }
        else
        {
            // The size is compared in points because the ratio of height to points belongs to the
            // typeface, which the look-and-feel has replaced.
            EXPECT_NEAR (font.getHeightInPoints(), c.own.getHeightInPoints(), 0.01f);
        }
    }
}

TEST (LookAndFeel, CornerResizerDrawsItsIconBrighterUnderTheMouse)
{
    MarlithLookAndFeel lookAndFeel;

    const auto maxAlpha = [&] (bool mouseOver)
    {
        auto image = blankImage (20, 20);
        {
            // The inner block ends the Graphics object before the pixels are read, so its drawing
            // is complete by then.
            juce::Graphics g (image);
            lookAndFeel.drawCornerResizer (g, 20, 20, mouseOver, false);
        }

        int alpha = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

        // The L sits right and bottom: the top-left corner stays clear.
        EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
        return alpha;
    };

    EXPECT_EQ (maxAlpha (true), 255);
    // About 30 % opacity: 0.3 * 255 = 76.5, with a margin for rounding.
    EXPECT_NEAR (maxAlpha (false), 76, 2);
}

TEST (LookAndFeel, TextButtonOnePixelWideDrawsNoBackground)
{
    MarlithLookAndFeel lookAndFeel;

    for (const auto width : { 1, 20 })
    {
        juce::TextButton button ("b");
        button.setBounds (0, 0, width, 20);
        auto image = blankImage (20, 20);
        {
            juce::Graphics g (image);
            // The colour is opaque, so an empty image means that the drawing was skipped and not
            // merely invisible.
            lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xff808080), false, false);
        }

        EXPECT_EQ (! qx41test::isBlank (image), width > 1) << "width " << width;
    }
}

TEST (LookAndFeel, NoiseTypeComboBoxOpensInTwoColumns)
{
    MarlithLookAndFeel lookAndFeel;

    for (const auto& [name, columns] : { std::pair { "NoiseType", 2 }, std::pair { "Type", 1 }, std::pair { "", 1 } })
    {
        juce::ComboBox box (name);
        box.setBounds (0, 0, 120, 22);
        juce::Label label;
        // The label is given a different size from the box, so the checks show which one counts:
        // the width of 120 is the box's, and the item height of 20 is the label's.
        label.setBounds (0, 0, 100, 20);

        const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMaximumNumColumns(), columns) << name;
        EXPECT_EQ (options.getMinimumWidth(), 120);
        EXPECT_EQ (options.getStandardItemHeight(), 20);
        EXPECT_EQ (options.getTargetComponent(), &box);
    }
}

TEST (LookAndFeel, MenusOpenInsideTheTargetsWindow)
{
    MarlithLookAndFeel lookAndFeel;
    juce::Component top, a, b, c;
    // The chain is top, a, b, c from the outside in. Adding the components without showing them is
    // enough, as the choice of a menu's parent looks at the hierarchy.
    top.addChildComponent (a);
    a.addChildComponent (b);
    b.addChildComponent (c);

    juce::Component plain ("plain"), materialSwitch ("MaterialSwitch"), shallowSwitch ("MaterialSwitch");
    c.addChildComponent (plain);
    // Four levels up from here: c, b, a and then top. The switch placed in b has just b, a and top
    // above it.
    c.addChildComponent (materialSwitch);
    b.addChildComponent (shallowSwitch);   // only three ancestors: falls back to its parent

    const juce::PopupMenu::Options none;
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (none.withTargetComponent (&plain)), &c);
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (none.withTargetComponent (&materialSwitch)), &top);
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (none.withTargetComponent (&shallowSwitch)), &b);
    // With no target component, a parent named in the options is used as it is.
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (none.withParentComponent (&a)), &a);
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (none), nullptr);
}

TEST (LookAndFeel, HighlightedInactiveMenuItemKeepsTheHighlightAndDimsItsText)
{
    MarlithLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    // The zone covers the start of the item's text; the pixel sampled at x = 150 lies well to the
    // right of it, on bare highlight.
    const juce::Rectangle<int> textZone (30, 3, 50, 18);

    const auto draw = [&] (bool active)
    {
        auto image = blankImage (200, 24);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, area, false, active, true, false, false, "Item", {}, nullptr, nullptr);
        return image;
    };

    const auto inactive = draw (false);
    const auto active = draw (true);

    // The highlight: the row colour darkened by 6 %, fully opaque either way.
    const auto highlight = juce::Colour (0xffd2d2d2).darker (0.06f);
    EXPECT_EQ (inactive.getPixelAt (150, 12), highlight);
    EXPECT_EQ (active.getPixelAt (150, 12), highlight);

    // The text in the highlighted text colour, at 30 % for the inactive item.
    EXPECT_LT (darkestChannel (active, textZone), 80);
    // At 30 % over 198, a text colour between 0 and 80 gives about 139 to 163. That lies above
    // 120, so the text is dimmed, and below 198 - 20 = 178, so it can still be seen.
    EXPECT_GT (darkestChannel (inactive, textZone), 120);
    EXPECT_LT (darkestChannel (inactive, textZone), highlight.getRed() - 20);
}
