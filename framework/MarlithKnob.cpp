/*
 * Draws the knob from a film strip and turns mouse, menu and label events into slider values,
 * popups and action messages. One base value, the slider's, feeds the strip frame, the label text
 * and the popup texts. `popupMode` decides in each mouse handler which display follows the value:
 * the label, a pointed bubble that is recreated for each use, or a box that is kept and faded. The
 * owner sets the public fields itself, and `popupMode`, `parameter` and `bubbleParent` should be
 * in place before the calls that read them. Lock and learn state is written before the matching
 * action message is sent, so a listener finds it up to date.
 */
#include "MarlithKnob.h"

#include "ParameterLockMenu.h"

namespace marlith
{

namespace
{
    enum MenuItem
    {
        // These ids share one menu and one switch with those of ParameterLockMenu, so the two sets
        // must not overlap. 0 is not available either: PopupMenu reports it when the menu is
        // dismissed.
        learnItem = 5,
        stopLearningItem = 6,
        removeLearnedItem = 7,
        editValueItem = 8
    };

    // The knob's one MultiTimer id. Starting it again replaces the interval, so the 200, 450 and
    // 50 ms starts below are never pending together.
    constexpr int labelTimer = 0;
}

MarlithKnob::MarlithKnob (const juce::String& componentName)
    : juce::Slider (componentName)
{
    ParameterLockMenu::setUpLockIcon (*this, lockIcon);
    valueLabel.setFont (labelFont);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

MarlithKnob::~MarlithKnob()
{
    // The popups hold a plain reference to the knob, so they are deleted here, while all of its
    // members still exist.
    valueLabel.setLookAndFeel (nullptr);
    valueBubble.reset();
    popupDisplay.reset();
    editBubble.reset();
}

//==============================================================================
void MarlithKnob::setFilmstrip (const juce::Image& strip)
{
    filmstrip = strip;

    if (filmstrip.isValid())
    {
        numFrames = 65;
        lastFrame = 64;
        // Whole-number division: a strip 4160 pixels high gives frames of 64, and any remainder
        // below 65 pixels at the bottom is not drawn.
        frameHeight = filmstrip.getHeight() / numFrames;
        frameWidth = filmstrip.getWidth();
    }
    else
    {
        // The frame size keeps its old value, so `paint` relies on the zero frame count to draw
        // nothing.
        numFrames = 0;
        lastFrame = 0;
    }

    // The label is set up only here, so `popupMode` has to be 0 before this call. The parameter
    // should be bound first as well, since its name becomes the label's first text.
    if (popupMode == 0)
    {
        addAndMakeVisible (valueLabel);
        valueLabel.setFont (labelFont);
        valueLabel.setJustificationType (juce::Justification::centred);
        valueLabel.setText (parameterName, juce::dontSendNotification);
        // A double click opens the label's editor, a single click does not, and losing focus keeps
        // what was typed.
        valueLabel.setEditable (false, true, false);
        valueLabel.addListener (this);
        // The knob also receives the label's mouse events, which is why `mouseDoubleClick` checks
        // the event's component.
        valueLabel.addMouseListener (this, true);
    }
    else
    {
        valueLabel.setVisible (false);
    }

    repaint();
}

void MarlithKnob::setKnobRange (double minimum, double maximum, double interval)
{
    setRange (minimum, maximum, interval);
    // Read back from the slider so that `frameForValue` divides by the range actually in force.
    range = getMaximum() - getMinimum();
}

void MarlithKnob::setParameter (juce::AudioProcessorParameter* newParameter)
{
    if (newParameter == nullptr)
        return;

    parameter = newParameter;
    parameterName = parameter->getName (50);
    showNameInLabel();
}

void MarlithKnob::setKnobValue (double newValue, juce::NotificationType notification)
{
    setValue (newValue, notification);

    // With `showNameWhenIdle` set the label may be showing the name, so the text is left to the
    // label timer and the mouse handlers.
    if (! showNameWhenIdle)
        updateValueLabel();
}

void MarlithKnob::updateValueLabel()
{
    // No notification, or `labelTextChanged` would parse this shortened text and write the rounded
    // result back as the value.
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void MarlithKnob::showNameInLabel()
{
    // The name must not replace a value the user is pointing at, dragging or typing.
    // Label::setText also closes an open editor.
    if (showNameWhenIdle && ! isMouseOverOrDragging() && ! valueLabel.isMouseOver (true)
        && ! valueLabel.isBeingEdited())
        valueLabel.setText (parameterName, juce::dontSendNotification);
}

void MarlithKnob::setLockEnabled (bool shouldBeEnabled)   { lockEnabled = shouldBeEnabled; }
void MarlithKnob::setLockTracking (bool shouldTrack)      { lockTracking = shouldTrack; }

void MarlithKnob::setLocked (bool shouldBeLocked)
{
    // With locking enabled all three change together. With tracking alone only `lockState`
    // follows, so `locked` and the icon stay as they were; with both off the call has no effect.
    if (lockEnabled)
    {
        locked = shouldBeLocked;
        lockState = shouldBeLocked;
        lockIcon.setVisible (shouldBeLocked);
    }

    if (lockTracking)
        lockState = shouldBeLocked;
}

juce::String MarlithKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    // The slider value is passed on as the parameter's normalised value, so the knob's range is
    // expected to lie within 0 to 1. The text is asked for with a limit of 4 characters.
    return parameter->getText ((float) value, 4);
}

juce::String MarlithKnob::currentText()
{
    return getTextFromValue (getValue());
}

//==============================================================================
void MarlithKnob::buildContextMenu()
{
    // Rebuilt for each right press, because the lock and learn states decide which items appear.
    contextMenu.clear();

    if (editValueEnabled)
    {
        contextMenu.addItem (editValueItem, "Edit Value");

        if (midiLearnEnabled || lockEnabled)
            contextMenu.addSeparator();
    }

    if (midiLearnEnabled)
    {
        juce::PopupMenu learnMenu;

        if (learnState == 0)
        {
            learnMenu.addItem (learnItem, "Learn...");
        }
        else if (learnState == 1)
        {
            learnMenu.addItem (learnItem, "Learning...", false);
            learnMenu.addItem (stopLearningItem, "Stop Learning");
        }
        else if (learnState == 2)
        {
            learnMenu.addItem (removeLearnedItem, "Remove CC(" + juce::String (learnedController) + ")");
        }

        contextMenu.addSubMenu ("MIDI Learn", learnMenu, true);
        contextMenu.addSeparator();
    }

    if (lockEnabled)
    {
        juce::PopupMenu lockMenu;
        ParameterLockMenu::addItems (lockMenu, locked, findColour (juce::Label::textColourId));
        contextMenu.addSubMenu ("Parameter Lock", lockMenu, true);
    }
}

void MarlithKnob::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        case ParameterLockMenu::lockItem:       setLocked (true);  sendActionMessage ("LockParameterUpdate"); break;
        case ParameterLockMenu::unlockItem:     setLocked (false); sendActionMessage ("LockParameterUpdate"); break;
        case ParameterLockMenu::lockAllItem:    sendActionMessage ("LockParameterAll"); break;
        case ParameterLockMenu::unlockAllItem:  sendActionMessage ("unLockParameterAll"); break;
        case learnItem:                         learnState = 1; sendActionMessage ("midiLearning"); break;
        case stopLearningItem:                  learnState = 0; sendActionMessage ("midiLearnCancel"); break;
        case removeLearnedItem:
            learnState = 0;
            removeLearnedRequested = true;
            sendActionMessage ("removeMidiLearned");
            break;
        case editValueItem:                     showEditBubble(); break;
        default: break;
    }
}

void MarlithKnob::showContextMenu()
{
    ParameterLockMenu::showAtMouse (contextMenu, *this, menuOnGrandparent != 0,
                                    [this] (int result) { handleMenuResult (result); });
}

//==============================================================================
void MarlithKnob::createPopupDisplay()
{
    // Mode 1 deletes its popup when the popup's timer fires, so the mouse handlers test the
    // pointer each time and either refresh or create.
    popupDisplay = std::make_unique<PopupDisplayComponent> (*this, bubbleAlpha);
    popupDisplay->setAllowedPlacement (bubblePlacement);

    if (bubbleParent != nullptr)
        bubbleParent->addChildComponent (*popupDisplay);

    popupDisplay->setVisible (true);
    popupDisplay->updatePosition (currentText());
}

void MarlithKnob::refreshPopupDisplay()
{
    popupDisplay->setVisible (true);
    popupDisplay->updatePosition (currentText());
    popupDisplay->repaint();
}

void MarlithKnob::showValueBubble()
{
    if (valueBubble == nullptr)
    {
        valueBubble = std::make_unique<MarlithBubbleKnob> (*this, bubbleAlpha);

        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent (*valueBubble);

        // Text before fade: `setText` finishes any running fade and gives the bubble its size and
        // place, so calling it second would cut the fade-in short.
        valueBubble->setText (currentText());
        valueBubble->fadeIn();
        return;
    }

    valueBubble->setText (currentText());

    // Component keeps alpha in 8 bits, so a target of 0.95 reads back as 242/255, about 0.949. A
    // fully shown bubble therefore still passes this test, and `fadeIn` then only stops a pending
    // fade-out.
    if (valueBubble->getAlpha() < bubbleAlpha)
        valueBubble->fadeIn();
}

void MarlithKnob::startEditBubbleTimer (int milliseconds)
{
    if (editValueEnabled && editBubble != nullptr)
        editBubble->startTimer (milliseconds);
}

void MarlithKnob::showEditBubble()
{
    // Taken from the parameter itself with room for 12 characters, where the popups show the
    // slider's value in 4, so the user edits a more exact text.
    const auto text = parameter != nullptr ? parameter->getText (parameter->getValue(), 12) : currentText();

    if (editBubble != nullptr)
    {
        if (bubbleAlpha >= editBubble->getAlpha())
            editBubble->fadeIn();

        editBubble->setText (text);
    }
    else
    {
        editBubble = std::make_unique<MarlithBubbleEditValueKnob> (*this, bubbleAlpha);

        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent (*editBubble);

        editBubble->setText (text);
        editBubble->fadeIn();
    }

    // Comes after `setText` so that the selection covers the new text and the first key typed
    // replaces it.
    editBubble->editor.selectAll();
    editBubble->editor.grabKeyboardFocus();
}

//==============================================================================
void MarlithKnob::mouseEnter (const juce::MouseEvent&)
{
    // Ticks every 200 ms while the mouse is over the knob, and `timerCallback` refreshes the value
    // text each time.
    if (popupMode == 0)
        startTimer (labelTimer, 200);

    sendActionMessage ("MarlithKnobName");
}

void MarlithKnob::mouseExit (const juce::MouseEvent&)
{
    if (popupMode == 0)
    {
        // Restarts the hover timer with a longer wait, so the name returns about 450 ms after the
        // mouse has left. During an edit `editorHidden` restarts it instead.
        if (! valueLabel.isBeingEdited())
            startTimer (labelTimer, 450);
    }
    else if (popupMode == 1)
    {
        if (popupDisplay != nullptr)
            popupDisplay->startTimer (500);
    }
    else if (popupMode == 2)
    {
        if (valueBubble != nullptr)
            valueBubble->startTimer (500);
    }
}

void MarlithKnob::mouseDown (const juce::MouseEvent& e)
{
    // Set before any early return, so the flag also covers Alt, Shift and right presses until
    // `mouseUp` clears it.
    mouseIsDown = true;

    auto mods = readModifiers();

    if (swapMouseButtons)
        mods = swappedMouseButtons (mods);

    if (mods.isAltDown())
    {
        // Calls the base handler directly: the slider returns to its double-click value, if it has
        // one, without the bubble handling of this class's override.
        if (isEnabled())
            juce::Slider::mouseDoubleClick (e);

        return;
    }

    // Without a bubble parent the edit bubble could never be seen: a Shift press is then an
    // ordinary press, so the drag starts and the owner can link knobs on Shift.
    if (mods.isShiftDown() && bubbleParent != nullptr)
    {
        showEditBubble();
        return;
    }

    if (! mods.isRightButtonDown())
    {
        startEditBubbleTimer (150);

        if (popupMode == 1)
        {
            if (popupDisplay == nullptr)
                createPopupDisplay();
        }
        else if (popupMode == 2)
        {
            // Replaces the 150 ms started above, so in mode 2 the edit bubble's timer runs for 250
            // ms.
            startEditBubbleTimer (250);
            showValueBubble();
        }

        juce::Slider::mouseDown (e);
        return;
    }

    // A right press is not passed to the slider's `mouseDown`. With all four options off it shows
    // nothing.
    if (editValueEnabled || lockEnabled || lockTracking || midiLearnEnabled)
    {
        buildContextMenu();
        showContextMenu();
    }
}

void MarlithKnob::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    const auto mods = readModifiers();

    // The slider moves first, so the label and popups below read the new value.
    if (isEnabled())
        juce::Slider::mouseDrag (e);

    if (popupMode == 0)
    {
        updateValueLabel();
    }
    else if (popupMode == 1)
    {
        if (popupDisplay != nullptr)
            refreshPopupDisplay();
        else
            createPopupDisplay();
    }
    else if (popupMode == 2 && ! mods.isShiftDown())
    {
        startEditBubbleTimer (150);
        showValueBubble();
    }

    // `fadeOut` also stops the edit bubble's timer, including one started just above in mode 2.
    if (editValueEnabled && editBubble != nullptr)
        editBubble->fadeOut();
}

void MarlithKnob::mouseUp (const juce::MouseEvent& e)
{
    mouseIsDown = false;

    if (popupMode == 1 && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (popupMode == 2 && valueBubble != nullptr)
        valueBubble->startTimer (500);

    juce::Slider::mouseUp (e);
}

void MarlithKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click on the value label edits the label instead.
    if (e.eventComponent != this || ! isEnabled())
        return;

    juce::Slider::mouseDoubleClick (e);

    if (popupMode == 2 && valueBubble != nullptr)
    {
        valueBubble->setText (currentText());

        if (valueBubble->getAlpha() < bubbleAlpha)
            valueBubble->fadeIn();

        // Started last, because `fadeIn` stops this timer.
        valueBubble->startTimer (600);
    }
}

void MarlithKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (popupMode == 0)
        updateValueLabel();

    // Disabled, or not used by the slider: the event goes on to the parent.
    juce::Slider::mouseWheelMove (e, wheel);

    if (popupMode == 1)
    {
        if (popupDisplay != nullptr)
        {
            refreshPopupDisplay();
            popupDisplay->startTimer (500);
        }
        else
        {
            createPopupDisplay();
        }
    }
    else if (popupMode == 2)
    {
        startEditBubbleTimer (150);
        // Must be read before `showValueBubble`, which creates a missing bubble. A bubble made by
        // this wheel step gets no timer here and stays until, for example, `mouseExit` starts one.
        const auto existed = valueBubble != nullptr;
        showValueBubble();

        if (existed)
            valueBubble->startTimer (600);
    }
}

void MarlithKnob::lookAndFeelChanged()
{
    // The slider's own handler also drops the text box that a change to no text box leaves
    // behind, which would otherwise cover part of the knob and swallow its drags.
    juce::Slider::lookAndFeelChanged();
    // A PopupMenu is not a child component and does not follow the knob's look, so the pointer set
    // in the constructor has to be renewed when the knob moves under another look.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

//==============================================================================
int MarlithKnob::frameForValue() const
{
    // A zero (or unset) range shows the first frame; values outside the range stay on the strip.
    if (lastFrame <= 0 || ! (range > 0.0))
        return 0;

    // Maps the range onto frames 0 to 64. With a range of 0 to 1, 0.5 gives 32, while 0.99 gives
    // 63.36 and is cut to 63, so the last frame appears only at the maximum.
    const auto position = (getValue() - getMinimum()) / range * lastFrame;

    // Written as a negated test so that NaN also ends on frame 0 and never reaches the cast to
    // int.
    if (! (position > 0.0))
        return 0;

    return position >= (double) lastFrame ? lastFrame : (int) position;
}

void MarlithKnob::paint (juce::Graphics& g)
{
    if (numFrames == 0 || frameWidth <= 0 || frameHeight <= 0)
        return;

    const auto scale = juce::jmax (1, imageScale);
    // With `imageScale` 2 a 64 by 64 frame covers 32 by 32 component pixels; the source rectangle
    // below stays in strip pixels.
    const juce::Rectangle<int> destination ((int) filmstripOffsetX, 0, frameWidth / scale, frameHeight / scale);

    if (! g.clipRegionIntersects (destination))
        return;

    g.drawImage (filmstrip, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 0, frameForValue() * frameHeight, frameWidth, frameHeight);
}

//==============================================================================
void MarlithKnob::labelTextChanged (juce::Label*)
{
    // The listeners hear of it at once: the owner's poll may set a knob back to its parameter
    // before a posted notification arrives.
    const auto value = parameter != nullptr ? parameter->getValueForText (valueLabel.getText()) : 0.0f;
    setValue (value, juce::sendNotificationSync);

    if (! showNameWhenIdle)
        updateValueLabel();
}

void MarlithKnob::editorShown (juce::Label*, juce::TextEditor&)
{
    // Moves the label so that an area of `labelEditWidth` is centred: a knob 80 wide with the
    // default 70 starts at 40 - 35 = 5, plus the offset. The label keeps the knob's full width.
    valueLabel.setBounds ((int) ((float) (getWidth() / 2 - labelEditWidth / 2) + labelOffsetX),
                          (frameHeight + 6) / juce::jmax (1, imageScale), getWidth(), 16);
}

void MarlithKnob::editorHidden (juce::Label*, juce::TextEditor&)
{
    valueLabel.setBounds ((int) labelOffsetX, (frameHeight + 6) / juce::jmax (1, imageScale), getWidth(), 16);
    // `timerCallback` stops the timer when it finds an edit in progress, so it is started again
    // here to bring back the name or the value.
    startTimer (labelTimer, 50);
}

void MarlithKnob::timerCallback (int timerId)
{
    if (timerId != labelTimer)
        return;

    // Checked first, because setting the label's text would close the editor and lose what the
    // user is typing.
    if (valueLabel.isBeingEdited())
    {
        stopTimer (labelTimer);
        return;
    }

    if (isMouseOverOrDragging() || valueLabel.isMouseOver (true))
    {
        // The timer keeps running here, so the text follows changes made elsewhere and a later
        // tick notices that the mouse has gone.
        updateValueLabel();
        return;
    }

    showNameInLabel();
    stopTimer (labelTimer);
}

} // namespace marlith
