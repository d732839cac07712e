/*
 * Draws a centred box over the whole window and runs it by mouse presses alone. showWindow goes
 * through resized to layoutComponents, which builds the logo, fills the labels and puts the bubble
 * back to its first text, so every opening starts from the same state. Presses on the labels and
 * the bubble also end up in mouseDown, which decides between counting a logo click, fading out the
 * bubble and closing. boxX and boxY, set in resized, are shared by layout, painting and hit
 * testing, so they must be current before these run.
 */
#include "AboutWindow.h"

#include "BinaryData.h"
#include "ModuleIdentity.h"

#include <array>

namespace
{
    constexpr const char* buildText = "0921";
    constexpr const char* codeCreditText = "Oskar Velmont";
    constexpr const char* designCreditText = "Ines Harrowgate";
    constexpr const char* qaCreditText = "Hollis Quarrendon";   // 17 characters: the box is laid out for it
    constexpr const char* noticeText = "Veldrimark. All rights reserved.";

    constexpr const char* firstBubbleText = "You are uncommonly curious!";

    // The logo strip, relative to the box; a click on it or on its edges counts.
    constexpr int logoTop = 11;
    constexpr int logoHeight = 48;

    constexpr int windowFadeInMilliseconds = 35;
    constexpr int windowFadeOutMilliseconds = 300;
    constexpr int bubbleFadeInMilliseconds = 300;

    juce::Font plainFont (float height)  { return juce::Font (height, juce::Font::plain); }
    juce::Font boldFont (float height)   { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", height); }

    /** The bubble's text at the click counts that change something; null at every other count. */
    const char* bubbleTextForClick (int clicks)
    {
        // Count 4 is missing here because mouseDown handles it first, by fading the bubble in.
        // After 42 the text no longer changes.
        switch (clicks)
        {
            case 6:  return "Look behind you,\na Three-Headed Monkey!";
            case 8:  return "Banana Hammock.";
            case 10: return "What happens if you\nclick it 42 times?";
            case 38: return "The answer is...";
            case 42: return "42";
            default: return nullptr;
        }
    }
}

AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);

    // Presses on the labels fall through to the window, so that a click on the credits closes it
    // just like a click on the bare box.
    for (auto* label : { &nameLabel, &versionLabel, &codeHeading, &codeCredit, &designHeading, &designCredit,
                         &qaHeading, &qaCredit, &noticeLabel })
        label->setInterceptsMouseClicks (false, false);
}

AboutWindow::~AboutWindow()
{
    // The bubble is a member and outlives this body, so the listener is taken off while both still
    // exist.
    bubble.removeMouseListener (this);
}

void AboutWindow::showWindow()
{
    resized();
    animator.fadeIn (this, windowFadeInMilliseconds);
    logoClicks = 0;
    bubble.fadeOut();
}

void AboutWindow::hideWindow()
{
    if (getAlpha() <= 0.0f)
        return;

    // The proxy has to be made while the window is still showing: after setVisible (false),
    // isShowing would be false and no fade would start.
    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, windowFadeOutMilliseconds, true, 1.0, 1.0);

    setVisible (false);
}

void AboutWindow::resized()
{
    // A window of 912 by 672 puts the corner of the 240 by 300 box at 336, 186.
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2;
    layoutComponents();
}

void AboutWindow::layoutComponents()
{
    // Parsed afresh each time, as the recolouring below looks for black and may find none in a
    // logo that was already recoloured.
    logo = juce::Drawable::createFromImageData (BinaryData::veldrimark_logo_svg,
                                                (size_t) BinaryData::veldrimark_logo_svgSize);

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);

        if (boxWidth > 0)
            logo->setTransformToFit (juce::Rectangle<int> (boxX, boxY + logoTop, boxWidth, logoHeight).toFloat(),
                                     juce::RectanglePlacement::centred);

        logo->replaceColour (juce::Colours::black, findColour (juce::Label::textColourId));
    }

    struct Row
    {
        juce::Label& label;
        int y, height;
        juce::Font font;
        juce::String text;
    };

    // y is counted from the top of the box. A heading and its credit overlap by 6 pixels (125 + 22
    // = 147 against 141), yet their centred texts stay apart. A label added here also belongs in
    // the constructor's list.
    const std::array<Row, 9> rows { {
        { nameLabel,     73,  20, boldFont (16.0f),  ModuleIdentity::productName },
        { versionLabel,  93,  20, plainFont (12.0f), juce::String ("Version ") + ModuleIdentity::versionString
                                                         + " (build " + buildText + ")" },
        { codeHeading,   125, 22, boldFont (14.0f),  "DSP & Code" },
        { codeCredit,    141, 22, plainFont (14.0f), codeCreditText },
        { designHeading, 170, 22, boldFont (14.0f),  "Design" },
        { designCredit,  186, 22, plainFont (14.0f), designCreditText },
        { qaHeading,     215, 22, boldFont (14.0f),  "QA" },
        { qaCredit,      231, 22, plainFont (14.0f), qaCreditText },
        { noticeLabel,   267, 22, plainFont (14.0f), noticeText },
    } };

    for (const auto& row : rows)
    {
        addAndMakeVisible (row.label);
        row.label.setJustificationType (juce::Justification::centred);
        row.label.setBounds (boxX, boxY + row.y, boxWidth, row.height);
        row.label.setFont (row.font);
        row.label.setText (row.text, juce::dontSendNotification);
    }

    addChildComponent (bubble);
    // Spans y 78 to 116 of the box, over the name and version but below the logo strip, which ends
    // at 59, so the strip stays clickable.
    bubble.setBounds (boxX + 15, boxY + 78, boxWidth - 30, 38);
    bubble.setText (firstBubbleText);

    if (bubble.font != plainFont (14.0f))
    {
        bubble.font = plainFont (14.0f);
        bubble.repaint();
    }

    // The window hears presses on the bubble too, so that they do not close it.
    bubble.addMouseListener (this, true);
}

void AboutWindow::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> box ((float) boxX + 1.0f, (float) boxY + 1.0f,
                                      (float) boxWidth - 2.0f, (float) boxHeight - 2.0f);
    g.setColour (juce::Colour (0xffd2d2d2).withAlpha (0.95f));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (juce::Colour (0xff969696).withAlpha (0.45f));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    // The event may come from the bubble, in the bubble's own coordinates.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto onLogoStrip = position.x >= boxX && position.x <= boxX + boxWidth
                          && position.y >= boxY + logoTop && position.y <= boxY + logoTop + logoHeight;

    if (onLogoStrip)
    {
        ++logoClicks;

        if (logoClicks == 4)
            bubble.animator.fadeIn (&bubble, bubbleFadeInMilliseconds);
        else if (const auto* text = bubbleTextForClick (logoClicks))
            bubble.setText (text);

        return;
    }

    if (e.eventComponent == &bubble)
    {
        bubble.fadeOut();
        return;
    }

    hideWindow();
}
