/*
 * Places, draws and times the popups that show or take a knob's value. The two fading bubbles
 * share the helpers below and use their alpha as state: 0 means hidden and ready to fade in.
 * setText has to place a bubble before fadeIn, since the fade takes the bounds of that moment as
 * its end position. A timer later starts the fade-out, unless fadeIn stops it first. The edit
 * bubble also carries a value back, from its editor through the knob's parameter to the host; the
 * pointing popup does not fade and is deleted through its knob.
 */
#include "MarlithKnobBubbles.h"

#include <cmath>

namespace marlith
{

namespace
{
    constexpr int fadeMilliseconds = 300;
    constexpr float cornerSize = 7.0f;

    // Bubble text uses the tooltip text colour. The true argument lets the search go on to the
    // knob's parents when the knob itself sets none.
    juce::Colour textColourFor (const juce::Component& knob)
    {
        return knob.findColour (juce::TooltipWindow::textColourId, true);
    }

    /** The rounded box both bubbles stand on, in the knob's bubble colours. */
    void paintBubbleBox (juce::Graphics& g, const juce::Component& bubble, const juce::Component& knob)
    {
        // One pixel in on each side, so the outline, drawn centred on this edge, is not clipped: a
        // bubble 51 wide gets a box 49 wide.
        const juce::Rectangle<float> box (1.0f, 1.0f, (float) bubble.getWidth() - 2.0f, (float) bubble.getHeight() - 2.0f);
        g.setColour (knob.findColour (juce::BubbleComponent::backgroundColourId));
        g.fillRoundedRectangle (box, cornerSize);
        g.setColour (knob.findColour (juce::BubbleComponent::outlineColourId));
        g.drawRoundedRectangle (box, cornerSize, 1.0f);
    }

    void fadeBubbleIn (juce::Component& bubble, juce::ComponentAnimator& animator, float targetAlpha)
    {
        // A bubble already shown or part-way through its fade-in is left alone, so repeated calls
        // do not restart the fade.
        if (bubble.getAlpha() != 0.0f)
            return;

        bubble.setVisible (true);
        // The current bounds are also the end bounds, so alpha alone changes.
        animator.animateComponent (&bubble, bubble.getBounds(), targetAlpha, fadeMilliseconds, false, 1.0, 1.0);
    }

    void fadeBubbleOut (juce::Component& bubble, juce::ComponentAnimator& animator)
    {
        if (bubble.getAlpha() <= 0.0f)
            return;

        // The proxy takes over the fade from the bubble's current alpha.
        if (bubble.isShowing())
            animator.animateComponent (&bubble, bubble.getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);

        // Alpha 0 at once, not only when the proxy's fade ends: a bubble hidden without the
        // fade (its window minimised) would otherwise keep its alpha, and fadeIn, which acts
        // only at 0, would never show it again.
        bubble.setVisible (false);
        bubble.setAlpha (0.0f);
    }
}

//==============================================================================
MarlithKnob::PopupDisplayComponent::PopupDisplayComponent (MarlithKnob& owner, float alphaToUse)
    : knob (owner),
      font (owner.getLookAndFeel().getSliderPopupFont (owner)),
      alpha (alphaToUse)
{
    setAlwaysOnTop (true);
    setAllowedPlacement (owner.getLookAndFeel().getSliderPopupPlacement (owner));
    // Set explicitly, so the look does not depend on the parent the popup is added to.
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (alpha);
}

MarlithKnob::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void MarlithKnob::PopupDisplayComponent::updatePosition (const juce::String& newText)
{
    // The text must be stored first: setPosition calls getContentSize, which measures it. The
    // repaint covers a new text of equal size, for which the bounds stay the same.
    text = newText;
    setPosition (&knob, knob.bubbleDistance, knob.bubbleArrowLength);
    repaint();
}

void MarlithKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // Rounding up keeps the last glyph inside and 18 is side padding: text 30.2 wide gives 31 + 18
    // = 49. A font 14 high gives a height of 22.
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void MarlithKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (textColourFor (knob));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

void MarlithKnob::PopupDisplayComponent::timerCallback()
{
    knob.popupDisplay.reset();   // deletes this; nothing may follow
}

//==============================================================================
MarlithKnob::MarlithBubbleKnob::MarlithBubbleKnob (MarlithKnob& owner, float alpha)
    : knob (owner),
      font (owner.getLookAndFeel().getSliderPopupFont (owner)),
      targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    // Alpha 0 is the state fadeBubbleIn waits for; at another value the first fadeIn would do
    // nothing.
    setAlpha (0.0f);
    setVisible (false);
}

MarlithKnob::MarlithBubbleKnob::~MarlithBubbleKnob()
{
    setLookAndFeel (nullptr);
}

void MarlithKnob::MarlithBubbleKnob::setText (const juce::String& newText)
{
    // A running fade holds the bounds it started with and would put them back at its end, undoing
    // the setBounds below.
    animator.cancelAnimation (this, true);
    text = newText;
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));

    // Centred under the knob, in the coordinates of the knob's parent. With no offsets, a knob at
    // x 100 that is 60 wide and text 30 wide give x = 100 + (60 - 50) / 2 = 105 and a width of 51.
    setBounds (knob.getX() + (knob.getWidth() - (textWidth + 20)) / 2 + (int) knob.bubbleOffsetX,
               knob.getBottom() + 5 + (int) knob.bubbleOffsetY,
               textWidth + 21,
               3 + (int) (1.6f * font.getHeight()));
    repaint();
}

void MarlithKnob::MarlithBubbleKnob::fadeIn()
{
    stopTimer();
    fadeBubbleIn (*this, animator, targetAlpha);
}

void MarlithKnob::MarlithBubbleKnob::paint (juce::Graphics& g)
{
    if (knob.bubbleHidden)
        return;

    paintBubbleBox (g, *this, knob);
    g.setFont (font);
    g.setColour (textColourFor (knob));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void MarlithKnob::MarlithBubbleKnob::timerCallback()
{
    // Timers repeat; stopping here makes the fade-out a single event.
    stopTimer();
    fadeBubbleOut (*this, animator);
}

//==============================================================================
MarlithKnob::MarlithBubbleEditValueKnob::MarlithBubbleEditValueKnob (MarlithKnob& owner, float alpha)
    : knob (owner),
      targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (editor);
    editor.setJustification (juce::Justification::centred);
    editor.setText ("0", false);
    editor.addListener (this);
    editor.setWantsKeyboardFocus (true);
    editor.setFont (juce::Font (14.0f, juce::Font::plain));
}

MarlithKnob::MarlithBubbleEditValueKnob::~MarlithBubbleEditValueKnob()
{
    setLookAndFeel (nullptr);
}

void MarlithKnob::MarlithBubbleEditValueKnob::setText (const juce::String& newText)
{
    // A positive editBubbleWidth wins; otherwise the knob's width, but at least 50. A knob 40 wide
    // gets a box of 50, which starts 5 pixels left of it.
    const auto width = knob.editBubbleWidth > 0 ? knob.editBubbleWidth : juce::jmax (knob.getWidth(), 50);

    setBounds (knob.getX() + (int) knob.bubbleOffsetX - (width - knob.getWidth()) / 2,
               knob.getBottom() + 5 + (int) knob.bubbleOffsetY,
               width, 28);
    editor.setBounds (0, -2, width, 28);
    editor.setText (newText, false);
    repaint();
}

void MarlithKnob::MarlithBubbleEditValueKnob::fadeIn()
{
    stopTimer();
    fadeBubbleIn (*this, animator, targetAlpha);
}

void MarlithKnob::MarlithBubbleEditValueKnob::fadeOut()
{
    stopTimer();
    fadeBubbleOut (*this, animator);
}

void MarlithKnob::MarlithBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintBubbleBox (g, *this, knob);
}

void MarlithKnob::MarlithBubbleEditValueKnob::timerCallback()
{
    fadeOut();
    stopTimer();
}

void MarlithKnob::MarlithBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    auto* parameter = knob.parameter;

    if (parameter == nullptr)
        return;

    // One gesture around the one change, so a host records the typed value as one edit; the
    // knob itself follows through its owner's polling.
    const auto newValue = parameter->getValueForText (editor.getText());
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (newValue);
    parameter->endChangeGesture();

    // Reads the value back, so the editor shows what the parameter took, in at most 12 characters,
    // and not what was typed. With the focus kept and the text selected, the next typing replaces
    // it.
    editor.setText (parameter->getText (parameter->getValue(), 12), false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void MarlithKnob::MarlithBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (250);
}

void MarlithKnob::MarlithBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    // The delay leaves time to come back: a fadeIn within the half second stops this timer and the
    // bubble stays.
    startTimer (500);
}

} // namespace marlith
