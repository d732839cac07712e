#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marlith
{

/** A text bubble, plain or drawn as a speech bubble with an arrow, that fades out when clicked
    and then tells its change listeners. The owner adds it, sets bounds and text and fades it
    in with `animator`. */
class MarlithBubble : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    /** The argument is not used; the bubble starts hidden at alpha 0. */
    explicit MarlithBubble (float unused);

    void setText (const juce::String& newText);
    /** Hides a shown bubble (fading a proxy of it) and sends a change message; a bubble at
        alpha 0 stays as it is and sends nothing. */
    void fadeOut();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Font font;
    juce::String text;
    bool speechShape = false;
    int arrowPlacement = 2;             // 1: arrow above the body, 2: below it
    float bodyWidth = 100.0f, bodyHeight = 20.0f;
    float arrowLength = 10.0f;
    float arrowTipX = 12.5f;
    juce::Rectangle<float> bodyArea;    // computed once, at construction
    juce::Point<float> arrowTip;
    juce::ComponentAnimator animator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithBubble)
};

} // namespace marlith
