#pragma once

#include "WidgetMouse.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace marlith
{

/** The framework's rotary control: a slider drawn from a 65-frame film strip, bound to one host
    parameter, with a context menu for parameter lock, MIDI learn and typed value entry, and
    three kinds of value popup. Reports to its owner with string action messages; the owner
    reads and writes the public members directly. Message thread only. */
class MarlithKnob : public juce::Slider,
                    public juce::ActionBroadcaster,
                    public juce::Label::Listener,
                    public juce::MultiTimer
{
public:
    class PopupDisplayComponent;        // popup mode 1: speech bubble pointing at the knob
    class MarlithBubbleKnob;            // popup mode 2: value box below the knob
    class MarlithBubbleEditValueKnob;   // typed value entry below the knob

    explicit MarlithKnob (const juce::String& componentName);
    ~MarlithKnob() override;

    /** 65 frames stacked vertically, frame 0 at the top; an invalid image draws nothing. */
    void setFilmstrip (const juce::Image& strip);
    void setKnobRange (double minimum, double maximum, double interval);
    /** Binds the knob to a parameter it does not own; null is ignored. */
    void setParameter (juce::AudioProcessorParameter* newParameter);
    void setKnobValue (double newValue, juce::NotificationType notification);
    void updateValueLabel();
    void showNameInLabel();

    void setLockEnabled (bool shouldBeEnabled);
    void setLockTracking (bool shouldTrack);
    /** Updates `locked` and the icon while locking is enabled, `lockState` also while tracking. */
    void setLocked (bool shouldBeLocked);

    /** Rebuilds `contextMenu` for the current lock and learn state. */
    void buildContextMenu();
    void handleMenuResult (int itemId);
    /** Shows the typed-value bubble with the parameter's current text, focused and selected. */
    void showEditBubble();

    juce::String getTextFromValue (double value) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void timerCallback (int timerId) override;

    int imageScale = 1;                 // film-strip pixels per component pixel
    int menuOnGrandparent = 0;          // non-zero: the menu's target is the parent's parent
    bool mouseIsDown = false;           // the owner's poller leaves the knob alone while set
    bool editValueEnabled = false;
    int editBubbleWidth = -1;           // 0 or less: automatic
    bool lockEnabled = false;
    bool locked = false;
    juce::ImageComponent lockIcon;
    bool lockTracking = false;
    bool lockState = false;             // what the owner reads for randomise, lock all and restore
    bool midiLearnEnabled = false;
    int learnState = 0;                 // 0 idle, 1 learning, 2 learned
    bool removeLearnedRequested = false;
    int learnedController = -1;
    int frameWidth = 0, frameHeight = 0;
    float filmstripOffsetX = 0.0f;
    float labelOffsetX = 0.0f;
    bool swapMouseButtons = false;
    juce::Image filmstrip;
    int numFrames = 0, lastFrame = 0;
    double range = 1.0;                 // slider maximum minus minimum, kept by setKnobRange
    int labelEditWidth = 70;
    bool showNameWhenIdle = false;
    juce::PopupMenu contextMenu;
    juce::String parameterName;
    juce::Label valueLabel;
    juce::Font labelFont { "MarlithKnob", 14.0f, juce::Font::plain };
    juce::AudioProcessorParameter* parameter = nullptr;
    int popupMode = 1;                  // 0 value label, 1 popup display, 2 value bubble
    float bubbleAlpha = 0.95f;
    int bubbleDistance = 10;
    int bubbleArrowLength = 15;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    std::unique_ptr<MarlithBubbleKnob> valueBubble;
    std::unique_ptr<MarlithBubbleEditValueKnob> editBubble;
    bool bubbleHidden = false;
    float bubbleOffsetX = 0.0f, bubbleOffsetY = 0.0f;
    juce::Component* bubbleParent = nullptr;    // popups go here; not owned; without one, Shift presses drag
    int bubblePlacement = 15;           // above, below, left and right

    /** Source of the modifier keys at a press; the real-time state unless a test replaces it. */
    ModifierKeysSource readModifiers = &juce::ModifierKeys::getCurrentModifiersRealtime;

private:
    int frameForValue() const;
    juce::String currentText();
    void createPopupDisplay();
    void refreshPopupDisplay();
    /** Mode 2: shows the value bubble with the current text, creating it on first use. */
    void showValueBubble();
    void startEditBubbleTimer (int milliseconds);
    void showContextMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithKnob)
};

} // namespace marlith

// The nested popups, so that every user of the knob sees them complete.
#include "MarlithKnobBubbles.h"
