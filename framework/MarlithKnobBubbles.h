#pragma once

// The knob's three value popups. Each keeps a plain reference to its knob, which creates,
// owns and drives it. The two bubbles fade in and out over 300 ms and alternate between
// hidden at alpha 0 and shown at their target alpha.

#include "MarlithKnob.h"

namespace marlith
{

/** Popup mode 1: a bubble that points at the knob and shows its value text. */
class MarlithKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                           public juce::Timer
{
public:
    PopupDisplayComponent (MarlithKnob& owner, float alpha);
    ~PopupDisplayComponent() override;

    /** Shows the text and points the bubble at the knob. */
    void updatePosition (const juce::String& newText);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    /** Ends the popup: the knob deletes it. */
    void timerCallback() override;

    MarlithKnob& knob;
    juce::Font font;
    juce::String text;
    float alpha;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};

/** Popup mode 2: a box below the knob with its value text; hidden until faded in. */
class MarlithKnob::MarlithBubbleKnob : public juce::Component,
                                       public juce::Timer
{
public:
    MarlithBubbleKnob (MarlithKnob& owner, float targetAlpha);
    ~MarlithBubbleKnob() override;

    /** Finishes any running fade, stores the text and places the bubble below the knob,
        sized to the text. */
    void setText (const juce::String& newText);
    /** Fades a hidden bubble (alpha 0) in to the target alpha; stops the fade-out timer in
        any case. */
    void fadeIn();

    void paint (juce::Graphics&) override;
    /** The fade-out timer: a shown bubble hides at once while a proxy image of it fades. */
    void timerCallback() override;

    juce::ComponentAnimator animator;
    MarlithKnob& knob;
    juce::Font font;
    juce::String text;
    float targetAlpha;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithBubbleKnob)
};

/** A box below the knob with a one-line editor in which the user types a value. */
class MarlithKnob::MarlithBubbleEditValueKnob : public juce::Component,
                                                public juce::Timer,
                                                public juce::TextEditor::Listener
{
public:
    MarlithBubbleEditValueKnob (MarlithKnob& owner, float targetAlpha);
    ~MarlithBubbleEditValueKnob() override;

    /** Places the bubble below the knob and puts the text into the editor; a running fade
        goes on. */
    void setText (const juce::String& newText);
    /** As the value bubble's: only a hidden bubble (alpha 0) fades in; stops the timer. */
    void fadeIn();
    /** Hides a shown bubble at once while a proxy image of it fades; stops the timer. */
    void fadeOut();

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Sets the knob's parameter from the typed text, parsed by the parameter itself, as one
        change gesture, and shows the parameter's text for the new value. Without a parameter
        nothing happens. */
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    MarlithKnob& knob;
    juce::TextEditor editor;
    float targetAlpha;
    juce::ComponentAnimator animator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithBubbleEditValueKnob)
};

} // namespace marlith
