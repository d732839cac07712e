/*
 * Draws a short text in a plain rounded box or, with speechShape set, in a bubble with an arrow.
 * It starts hidden and fully transparent. A click goes through fadeOut, which hides it and tells
 * the change listeners.
 */
#include "MarlithBubble.h"

namespace marlith
{

MarlithBubble::MarlithBubble (float)
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);

    // The geometry follows the size at construction and is not recomputed on resize.
    if (arrowPlacement == 1)
    {
        // The body moves down by the arrow's length, leaving room for the tip at the top edge.
        bodyArea = { 0.5f, arrowLength + 0.5f, bodyWidth, bodyHeight };
        arrowTip = { arrowTipX, 0.0f };
    }
    else if (arrowPlacement == 2)
    {
        bodyArea = { 0.5f, 0.5f, bodyWidth, bodyHeight };
        arrowTip = { arrowTipX, (float) getHeight() - arrowLength };
    }
}

void MarlithBubble::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void MarlithBubble::fadeOut()
{
    // A fully transparent bubble returns here, so no change message goes out.
    if (getAlpha() == 0.0f)
        return;

    // The true argument fades a proxy image in the component's place, so hiding the component
    // right below does not cut the fade short. The listeners hear of it before the fade has ended.
    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, 300, true, 1.0, 1.0);

    setVisible (false);
    sendChangeMessage();
}

void MarlithBubble::mouseDown (const juce::MouseEvent&)
{
    fadeOut();
}

void MarlithBubble::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto background = findColour (juce::BubbleComponent::backgroundColourId);
    const auto outline = findColour (juce::BubbleComponent::outlineColourId);
    const auto textColour = findColour (juce::TooltipWindow::textColourId, true);

    if (! speechShape)
    {
        // The half-pixel inset keeps the one-pixel outline inside the component's bounds.
        const juce::Rectangle<float> box (0.5f, 0.5f, w - 1.0f, h - 1.0f);
        g.setColour (background);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        g.setFont (font);
        g.setColour (textColour);
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    juce::Path bubble;
    bubble.addBubble (bodyArea, { 0.0f, 0.0f, w, h }, arrowTip, 4.0f, 5.0f);

    if (! g.isClipEmpty() && ! bubble.isEmpty())
    {
        g.setColour (background);
        g.fillPath (bubble);
    }

    g.setColour (outline);
    g.strokePath (bubble, juce::PathStrokeType (1.2f));
    g.setFont (font);
    g.setColour (textColour);
    // Fitted to the body rather than the whole component, so the text stays clear of the arrow.
    g.drawFittedText (text, bodyArea.toNearestInt(), juce::Justification::centred, 1);
}

} // namespace marlith
