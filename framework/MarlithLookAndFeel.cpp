/*
 * Answers JUCE's drawing, font and layout callbacks, so control enters here when a component
 * paints, measures itself or opens a menu. The constructor fills the colour table that the drawing
 * methods read by id: through the component where its own colour may win, or directly from this
 * object where it may not. Fonts come from two shared faces by way of regularFont and boldFont. A
 * combo box's popup passes through several methods: its options name the box as target, the target
 * decides the menu's parent, and then background and items are drawn. Tooltips are measured and
 * drawn from one shared layout.
 */
#include "MarlithLookAndFeel.h"

#include "BinaryData.h"

namespace marlith
{

namespace
{
    // Height here is JUCE's font height, ascent plus descent, and not the point height that
    // getLabelFont works with.
    juce::Font regularFont (float height)   { return juce::Font (MarlithLookAndFeel::getRegularTypeface()).withHeight (height); }
    juce::Font boldFont (float height)      { return juce::Font (MarlithLookAndFeel::getBoldTypeface()).withHeight (height); }

    // A fraction of the font height added after each character: 0.16 pixels at height 16.
    constexpr float kerning = 0.01f;
    const juce::Colour menuOutlineColour { 0x73969696 };
}

MarlithLookAndFeel::MarlithLookAndFeel()
{
    // Alert boxes come from the operating system, so there is no drawing for them here.
    setUsingNativeAlertWindows (true);

    // Values are 0xAARRGGBB, so 0x00000000 is fully transparent: text editors and lists show what
    // lies behind them. Ids left out, such as the tooltip outline that drawTooltip reads, keep the
    // value from LookAndFeel_V4.
    constexpr std::pair<int, juce::uint32> colours[] {
        { juce::PopupMenu::backgroundColourId,             0x00000000 },
        { juce::PopupMenu::textColourId,                   0xff202020 },
        { juce::PopupMenu::highlightedBackgroundColourId,  0xffd2d2d2 },
        { juce::PopupMenu::highlightedTextColourId,        0xff151515 },
        { juce::PopupMenu::headerTextColourId,             0xff202020 },
        { juce::Label::textColourId,                       0xff202020 },
        { juce::Label::textWhenEditingColourId,            0xff202020 },
        { juce::ComboBox::textColourId,                    0xffd2d2d2 },
        { juce::ComboBox::arrowColourId,                   0xffd2d2d2 },
        { juce::BubbleComponent::backgroundColourId,       0xf2d2d2d2 },
        { juce::BubbleComponent::outlineColourId,          0x73969696 },
        { juce::TooltipWindow::backgroundColourId,         0xffd2d2d2 },
        { juce::TooltipWindow::textColourId,               0xff202020 },
        { juce::TextButton::buttonColourId,                0x80d2d2d2 },
        { juce::TextButton::buttonOnColourId,              0xff3b3b3b },
        { juce::TextButton::textColourOffId,               0xff000000 },
        { juce::TextButton::textColourOnId,                0xff202020 },
        { juce::ToggleButton::textColourId,                0xff202020 },
        { juce::ToggleButton::tickColourId,                0xff202020 },
        { juce::TextEditor::backgroundColourId,            0x00000000 },
        { juce::TextEditor::textColourId,                  0xff202020 },
        { juce::TextEditor::outlineColourId,               0x00000000 },
        { juce::TextEditor::focusedOutlineColourId,        0x00000000 },
        { juce::TextEditor::highlightColourId,             0xffa1a1a1 },
        { juce::TextEditor::highlightedTextColourId,       0xff181818 },
        { juce::CaretComponent::caretColourId,             0xff535353 },
        { juce::ScrollBar::thumbColourId,                  0xffa1a1a1 },
        { juce::ListBox::backgroundColourId,               0x00000000 },
        { juce::ListBox::textColourId,                     0xff202020 },
        { juce::Slider::thumbColourId,                     0xff788593 },
        { juce::Slider::trackColourId,                     0xff35495e },
        { juce::Slider::backgroundColourId,                0xff18191a },
    };

    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

// Function-local statics: made on first use, safely across threads, and released at unload.
juce::Typeface::Ptr MarlithLookAndFeel::getRegularTypeface()
{
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
        BinaryData::OpenSansRegular_ttf, (size_t) BinaryData::OpenSansRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr MarlithLookAndFeel::getBoldTypeface()
{
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
        BinaryData::OpenSansBold_ttf, (size_t) BinaryData::OpenSansBold_ttfSize);
    return face;
}

//==============================================================================
int MarlithLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // The smaller side is the bar's thickness in either orientation, so the thumb is at least
    // twice as long as it is thick: 24 for a bar of 12 by 200.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

juce::Typeface::Ptr MarlithLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The font's name plays no part, so fonts resolved here end up in one of the two embedded
    // faces. The comparison is exact: bold combined with italic or underline gets the regular
    // face.
    return font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();
}

//==============================================================================
void MarlithLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool isHighlighted, bool isDown)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // Half a pixel is taken off each side below, so a button one pixel wide or high has no area
    // left to draw.
    if (width - 1 <= 0 || height - 1 <= 0)
        return;

    // Multiplies the alpha the colour already has: the table's button colour, at about 0.5, ends
    // near 0.45 when enabled and 0.25 when disabled.
    auto fill = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    if (isHighlighted)
        fill = fill.darker (0.15f);

    // The outline takes the "off" text colour, and from this object, so a colour set on a single
    // button does not change its outline. drawButtonText uses the "on" colour for the text.
    auto outline = findColour (juce::TextButton::textColourOffId);

    if (isDown)
        outline = outline.darker (0.2f);

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path path;
    // The flags run top left, top right, bottom left, bottom right. A corner is rounded only if
    // neither of its two sides touches a neighbour: a button connected on its right gets square
    // right corners and round left ones. The half-pixel inset puts the one-pixel stroke on whole
    // pixels.
    path.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 3.0f, 3.0f,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (fill);
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

juce::Font MarlithLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return regularFont (16.0f);
}

void MarlithLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // The same colour serves both toggle states; a disabled button differs by its halved alpha.
    g.setColour (button.findColour (juce::TextButton::textColourOnId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // The indents shrink with the button, so small ones keep room for text. At 80 by 24, yIndent
    // is min(12, 4) = 4 and sideIndent is min(24 / 8 + 2, 16) = 5, which leaves a text box of 70
    // by 16.
    const auto yIndent = juce::jmin (juce::roundToInt ((float) height * 0.5f), 4);
    const auto sideIndent = juce::jmin (juce::jmin (width, height) / 8 + 2, juce::roundToInt (font.getHeight()));

    g.drawFittedText (button.getButtonText(), sideIndent, yIndent,
                      width - 2 * sideIndent, height - 2 * yIndent, juce::Justification::centred, 1);
}

void MarlithLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool isHighlighted, bool isDown)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // The true argument also counts focus held by a child. The table makes this outline colour
    // transparent, so the frame shows only where a component or its own look-and-feel sets another
    // colour.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 1);
    }

    // Grows with the height up to a cap: a button 24 high gives min(18, 14) * 1.1 = 15.4, and the
    // text then starts at x = 15 + 5 = 20. Below a height of about 19 the box shrinks with the
    // button.
    const auto tickSize = juce::jmin ((float) height * 0.75f, 14.0f) * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) height - tickSize) * 0.5f, tickSize, tickSize,
                 button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (regularFont (16.0f));

    // Must follow setColour, whose alpha it replaces. It dims the text alone, as the tick box is
    // already drawn.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const auto textX = (int) tickSize + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, width - textX - 2, height,
                      juce::Justification::centredLeft, 10);
}

void MarlithLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component,
                                      float x, float y, float w, float h,
                                      bool ticked, bool, bool, bool)
{
    // The square is sized from w and centred in h, half a pixel lower. For w = h = 15.4 its side
    // is 10.78, and the dot, reduced by 3 on each side, is 4.78 across. The enabled, highlighted
    // and down flags do not change the drawing.
    const auto size = 0.7f * w;
    const juce::Rectangle<float> box (x - 2.0f, y + (h - size) * 0.5f + 0.5f, size, size);

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawRect (box, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (box.reduced (3.0f));
    }
}

//==============================================================================
void MarlithLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The menu window is not opaque (the background colour is transparent), so its area
    // starts cleared; only the rounded panel is drawn.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    // The panel has the highlight's base colour; drawPopupMenuItem darkens that same colour by
    // highlightDarkening, which is what sets a highlighted row apart from the panel.
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withMultipliedAlpha (menuOpacity));
    g.fillRoundedRectangle (bounds, 2.0f);
    g.setColour (menuOutlineColour);
    g.drawRoundedRectangle (bounds, 2.0f, 1.0f);
}

void MarlithLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto r = area.reduced (1);
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isSeparator)
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        // A one-pixel line through the middle with 5 pixels free at each end; in a row 9 high it
        // lies at y offset 4. A row of 10 pixels or narrower gets a width of 0 instead of a
        // negative one.
        g.fillRect (area.getX() + 5,
                    area.getY() + juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f),
                    area.getWidth() > 10 ? area.getWidth() - 10 : 0, 1);
        return;
    }

    // An item's own colour replaces the table's, but the highlight below overrides both.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    // The highlight shows on inactive items too; only their text is dimmed.
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .darker (highlightDarkening).withMultipliedAlpha (menuOpacity));
        // The position counts from the origin and not from the area, so the row has to start at 0,
        // 0. A row of 200 by 22 makes r 198 by 20 and the highlight 190 by 16, with 5 pixels free
        // left and right and 3 above and below.
        g.fillRoundedRectangle (5.0f, 3.0f, (float) r.getWidth() - 8.0f, (float) r.getHeight() - 4.0f, 3.0f);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    // Comes after setColour, which would reset it, and holds for the tick, arrow and texts drawn
    // after it. The icon has its own opacity argument.
    if (! isActive)
        g.setOpacity (0.3f);

    // A square column at the left is kept free even without icon or tick, so the texts of all rows
    // of one height line up. In a row of 200 by 22 it takes 20 pixels, and the text area starts at
    // 21 and is 178 wide.
    const auto iconColumn = juce::jmin (r.getWidth(), r.getHeight());
    auto textArea = r.withTrimmedLeft (iconColumn);

    // The icon and the tick share the column and the icon wins: a ticked item that has an icon
    // shows no dot.
    if (icon != nullptr)
    {
        icon->drawWithin (g, juce::Rectangle<int> (r.getX() + 8, r.getY() + 4,
                                                   juce::jmax (iconColumn - 8, 0),
                                                   juce::jmax (r.getHeight() - 8, 0)).toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        g.fillEllipse ((float) juce::jmax (iconColumn - 2, 0) * 0.5f + 4.0f,
                       (float) juce::jmax (r.getHeight() - 2, 0) * 0.5f - 2.0f + tickOffsetY,
                       6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        const auto arrowSize = 0.65f * font.getAscent();
        // Cutting the strip off textArea also narrows the text box computed below, so the name
        // stops before the arrow's strip. With an arrowSize of 8, the strip is 8 wide and the
        // triangle starts 5 pixels left of it, 4.8 wide and 8 high, pointing right.
        const auto arrowStrip = textArea.removeFromRight (juce::jmin ((int) arrowSize, textArea.getWidth()));
        const auto b = (float) (arrowStrip.getX() - 5);
        const auto c = (float) r.getY() + (float) r.getHeight() * 0.5f;

        juce::Path arrow;
        arrow.addTriangle (b, c - arrowSize * 0.5f, b, c + arrowSize * 0.5f, b + 0.6f * arrowSize, c);
        g.fillPath (arrow);
    }

    const auto remaining = textArea.getWidth();
    // 7 pixels of padding on the left and 2 on the right. A text area 178 wide leaves 169; below 9
    // the inner jmin brings the width to 0, not under it.
    const juce::Rectangle<int> textBox (textArea.getX() + 7, r.getY() - 1,
                                        remaining - juce::jmin (remaining, 9), r.getHeight());

    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (menuOpacity));
        g.drawText (shortcutKeyText, textBox, juce::Justification::centredRight, true);
    }
}

void MarlithLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setFont (boldFont (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The box ends at 80 percent of the height and the text sits on its bottom edge, which leaves
    // a gap above the first item: 6 pixels for a header 30 high.
    g.drawFittedText (sectionName,
                      juce::Rectangle<int> (area.getX() + 12, area.getY(), area.getWidth() - 16,
                                            (int) ((float) area.getHeight() * 0.8f)),
                      juce::Justification::bottomLeft, 1);
}

juce::Font MarlithLookAndFeel::getPopupMenuFont()
{
    return regularFont (16.0f).withExtraKerningFactor (kerning);
}

// Draws nothing, so a menu that has to scroll shows no arrows at its ends.
void MarlithLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) {}

int MarlithLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

juce::Component* MarlithLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The component returned here becomes the menu's parent, so the menu opens inside it and is
    // clipped to it. A null result gives the menu a desktop window of its own.
    if (auto* target = options.getTargetComponent())
    {
        if (target->getName() == "MaterialSwitch")
        {
            auto* ancestor = target;

            // Four steps up, counting the direct parent as the first. If the hierarchy ends
            // sooner, ancestor becomes null and the direct parent below is used instead.
            for (int level = 0; level < 4 && ancestor != nullptr; ++level)
                ancestor = ancestor->getParentComponent();

            if (ancestor != nullptr)
                return ancestor;
        }

        if (auto* parent = target->getParentComponent())
            return parent;
    }

    return options.getParentComponent();
}

int MarlithLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

//==============================================================================
void MarlithLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font MarlithLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The match is on the exact component name, so renaming one of these boxes drops its text from
    // 16 to 14. "MaterialSwitch" and "NoiseType" also steer the menu's parent and its columns in
    // other methods.
    const auto& name = box.getName();
    const auto large = name == "SpringType" || name == "NoiseType" || name == "Type" || name == "MaterialSwitch";
    return regularFont (large ? 16.0f : 14.0f).withExtraKerningFactor (kerning);
}

void MarlithLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole width with no room kept for an arrow, as drawComboBox paints
    // nothing.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options MarlithLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The target does more than place the menu: getParentComponentForMenuOptions reads its name
    // and parents to choose where the menu lives. Rows are as high as the label, which
    // positionComboBoxText makes 2 less than the box.
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withMinimumWidth (box.getWidth())
                                     .withMaximumNumColumns (box.getName() == "NoiseType" ? 2 : 1)
                                     .withStandardItemHeight (label.getHeight());
}

//==============================================================================
juce::Font MarlithLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto& name = label.getName();
    const auto own = label.getFont();

    // Two names are special: this one ignores the label's own font altogether, while "ignoreFont"
    // hands it back unchanged.
    if (name == "pluginName")
        return boldFont (27.0f).withExtraKerningFactor (kerning);

    if (name == "ignoreFont")
        return own;

    // Exchanges the face but keeps the size in points, since faces with different ascent and
    // descent look unequal at the same JUCE height. The font is new, so kerning, horizontal scale
    // and underline set on the label are not carried over.
    return juce::Font (getTypefaceForFont (own)).withPointHeight (own.getHeightInPoints());
}

juce::Font MarlithLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // A plain font: made from the regular face directly, since this look-and-feel is not the
    // process default that would map a default-named font to it.
    return regularFont (14.0f).withExtraKerningFactor (kerning);
}

//==============================================================================
void MarlithLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // Parsed anew on each call, which the recolouring below relies on: replaceColour looks for
    // black, and an icon already recoloured would have none left to match. If the data yields no
    // drawable, nothing is drawn.
    auto icon = juce::Drawable::createFromImageData (BinaryData::corner_resizer_svg,
                                                     (size_t) BinaryData::corner_resizer_svgSize);
    if (icon == nullptr)
        return;

    // Leaves 2 pixels on each side, so a 16 by 16 corner gets a 12 by 12 icon. At 4 pixels or less
    // there is no room, and the icon keeps its own size.
    if (w - 4 > 0 && h - 4 > 0)
        icon->setTransformToFit ({ 2.0f, 2.0f, (float) (w - 4), (float) (h - 4) },
                                 juce::RectanglePlacement::stretchToFit);

    icon->replaceColour (juce::Colours::black, juce::Colour (0xffd3d3d3).withAlpha (isMouseOver ? 1.0f : 0.3f));
    icon->draw (g, 1.0f);
}

void MarlithLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

//==============================================================================
juce::TextLayout MarlithLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    // Wraps at 400 pixels and evens out the line lengths. Measuring and drawing both come through
    // here with the same font, so the window fits the lines later drawn in it; the colour does not
    // affect the size.
    layout.createLayoutWithBalancedLineLengths (string, 400.0f);
    return layout;
}

juce::Rectangle<int> MarlithLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The padding, 18 across and 9 down, ends up split evenly around the text because drawTooltip
    // centres it. A layout of 100.4 by 16.3 gives 118 by 25.
    const auto w = (int) (layout.getWidth() + 18.0f);
    const auto h = (int) (layout.getHeight() + 9.0f);

    // The tip opens towards the middle of the parent area. With an area from 0 to 1000 and a tip
    // 118 wide, a pointer at x 700 gives 700 - 118 - 12 = 570 and one at 300 gives 324.
    // constrainedWithin then moves a tip that still sticks out back inside.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void MarlithLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half-pixel inset keeps the one-pixel line inside the window, and jmax stops a size of 0
    // from turning negative.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}

} // namespace marlith
