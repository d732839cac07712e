#include "MarlithKnobBubbles.h"

#include <cmath>

namespace marlith
{

namespace
{
    void paintPlainBox (juce::Graphics& g, const juce::Component& knob)
    {
        g.fillAll (knob.findColour (juce::BubbleComponent::backgroundColourId));
    }

    juce::Colour textColourFor (const juce::Component& knob)
    {
        return knob.findColour (juce::TooltipWindow::textColourId, true);
    }

    // Until the faded versions exist, showing and hiding is immediate.
    void showAt (juce::Component& bubble, float alpha)
    {
        bubble.setVisible (true);
        bubble.setAlpha (alpha);
    }

    void hide (juce::Component& bubble)
    {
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
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (alpha);
}

MarlithKnob::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void MarlithKnob::PopupDisplayComponent::updatePosition (const juce::String& newText)
{
    text = newText;
    setPosition (&knob, knob.bubbleDistance, knob.bubbleArrowLength);
    repaint();
}

void MarlithKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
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
    hide (*this);
}

MarlithKnob::MarlithBubbleKnob::~MarlithBubbleKnob()
{
    setLookAndFeel (nullptr);
}

void MarlithKnob::MarlithBubbleKnob::setText (const juce::String& newText)
{
    text = newText;
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));

    setBounds (knob.getX() + (knob.getWidth() - (textWidth + 20)) / 2 + (int) knob.bubbleOffsetX,
               knob.getBottom() + 5 + (int) knob.bubbleOffsetY,
               textWidth + 21,
               3 + (int) (1.6f * font.getHeight()));
    repaint();
}

void MarlithKnob::MarlithBubbleKnob::fadeIn()
{
    stopTimer();

    if (getAlpha() == 0.0f)
        showAt (*this, targetAlpha);
}

void MarlithKnob::MarlithBubbleKnob::paint (juce::Graphics& g)
{
    if (knob.bubbleHidden)
        return;

    paintPlainBox (g, knob);
    g.setFont (font);
    g.setColour (textColourFor (knob));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void MarlithKnob::MarlithBubbleKnob::timerCallback()
{
    stopTimer();

    if (getAlpha() > 0.0f)
        hide (*this);
}

//==============================================================================
MarlithKnob::MarlithBubbleEditValueKnob::MarlithBubbleEditValueKnob (MarlithKnob& owner, float alpha)
    : knob (owner),
      targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    hide (*this);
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

    if (getAlpha() == 0.0f)
        showAt (*this, targetAlpha);
}

void MarlithKnob::MarlithBubbleEditValueKnob::fadeOut()
{
    stopTimer();

    if (getAlpha() > 0.0f)
        hide (*this);
}

void MarlithKnob::MarlithBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintPlainBox (g, knob);
}

void MarlithKnob::MarlithBubbleEditValueKnob::timerCallback()
{
    fadeOut();
    stopTimer();
}

void MarlithKnob::MarlithBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (auto* parameter = knob.parameter)
    {
        // No change gesture: the knob follows through its owner's polling.
        parameter->setValueNotifyingHost (parameter->getValueForText (editor.getText()));
        editor.setText (parameter->getText (parameter->getValue(), 12), false);
    }

    editor.grabKeyboardFocus();
    editor.selectAll();
}

void MarlithKnob::MarlithBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (250);
}

void MarlithKnob::MarlithBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    startTimer (500);
}

} // namespace marlith
