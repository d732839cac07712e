// How the main window follows the processor (its two timers and the processor's change
// message) and how it acts on its widgets: buttons, knobs, change and action messages.

#include "QX41PluginWindow.h"

#include "QX41AudioProcessor.h"

namespace
{
    // Drum parameters lie in blocks of five, at drum * 5 + kind, with kinds 0 to 4 being volume,
    // pan, pitch, decay and mute. The snare (drum 1) thus has its pitch at 7 and its mute at 9.
    constexpr int drumParameterCount = 5;
    constexpr int linkedKinds = 4;   // volume, pan, pitch and decay are Shift-linked; mute is not
    constexpr int muteOffset = 4;

    constexpr auto midiExportTitle = "Export MIDI";

    // Sets the state and the icon separately. With lockEnabled off, even a call with lock = false
    // leaves locked true and the icon untouched, so updateLockedParameterList lists that button's
    // parameter whenever it has one.
    void showButtonLock (marlith::MarlithButton& button, bool lock)
    {
        // A button without its lock switched on counts as locked at all times.
        button.locked = lock || ! button.lockEnabled;

        if (button.lockEnabled)
            button.lockIcon.setVisible (lock);
    }
}

// Takes the normalised value, 0 to 1. setValue alone changes the parameter silently; the second
// call is what tells the host and other listeners. No gesture is opened here, so callers that need
// one put it around the call.
void QX41PluginWindow::setParameterFromControl (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValue (value);
    parameter.sendValueChangedMessageToListeners (value);
}

//==============================================================================
void QX41PluginWindow::timerCallback (int timerID)
{
    if (timerID == pollTimer)
    {
        auto& engine = processor.arpeggiator;
        const auto step = engine.currentStep.load (std::memory_order_relaxed);

        // A negative step leaves the indicator where it was, and an unchanged step costs no move.
        if (step != stepsWindow.lastPlayPosition && step >= 0)
        {
            // Steps are 20 pixels apart. Step 5 gives x = 103 and a right edge of 124, one pixel
            // beyond each side of number box 5, which spans 104 to 123 in the layout table.
            stepsWindow.indicator.setBounds (20 * step + 3, 0, 21, 16);
            stepsWindow.lastPlayPosition = step;
        }

        // The toggle states in this poll are set without notification; otherwise a value copied
        // from the processor would come back through buttonClicked as if the user had clicked.
        powerButton.setToggleState (processor.sequencerPower, juce::dontSendNotification);
        runButton.setToggleState (processor.sequencerRunning, juce::dontSendNotification);
        resyncKnobs();
        resyncParameterButtons();

        for (int drum = 0; drum < numDrums; ++drum)
        {
            muteButtons[(size_t) drum].setToggleState (processor.mute[(size_t) drum].load (std::memory_order_relaxed),
                                                       juce::dontSendNotification);
            randomCycleButtons[(size_t) drum].setToggleState (engine.randomRow[(size_t) drum].load (std::memory_order_relaxed),
                                                              juce::dontSendNotification);
        }

        // Taken from the panel's visibility, so the button is right however the panel was opened
        // or closed.
        topBarButtons[6].setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);

        // A host state load sets the step count and the rate without telling the window.
        // (Compared with what the window last took from the processor, not with the strip: a
        // press on the strip shows its number before its change message reaches the processor.)
        if (const auto count = processor.stepCount.load (std::memory_order_relaxed); count != shownStepCount)
        {
            // The processor's raw count is remembered, because the comparison above reads the raw
            // count, while the two widgets get the result of storedStepCount.
            shownStepCount = count;
            stepsWindow.setStepCount (storedStepCount());
            sequencerWindow.setStepCount (storedStepCount());
        }

        if (processor.rateIndex.load (std::memory_order_relaxed) != shownRateIndex
            || processor.triplet.load (std::memory_order_relaxed) != shownTriplet)
            updateTempoLabel();

        // Only a host state load changes the lock list behind the window's back.
        if (processor.parameterLockText != shownLockText)
            showLockedParameterList();

        // Random rows are re-rolled on the audio thread, which only raises this flag.
        if (engine.gridChanged.exchange (false, std::memory_order_relaxed))
            copyGridIntoButtons();
    }
    else if (timerID == lockDisplayTimer)
    {
        // This branch only switches locks on; showLockedParameterList is the one that also
        // switches them off. Names are cut to 50 characters here exactly as when the list was
        // built, or they wouldn't match.
        const auto& locked = processor.lockedParameters;

        for (auto* knob : knobList)
            if (knob->parameter != nullptr && locked.contains (knob->parameter->getName (50)))
                knob->setLocked (true);

        for (auto* button : buttonList)
            if (button->parameter != nullptr && locked.contains (button->parameter->getName (50)))
                showButtonLock (*button, true);

        // The timer works once per start: it stops itself after its first tick.
        stopTimer (lockDisplayTimer);
    }
}

void QX41PluginWindow::resyncKnobs()
{
    for (auto* knob : knobList)
    {
        // A knob held by the mouse is left alone, or the poll could pull it back from under the
        // user's hand.
        if (knob->parameter == nullptr || knob->mouseIsDown)
            continue;

        const auto value = (double) knob->parameter->getValue();
        const auto shown = knob->getValue();

        // An equal value is skipped to spare needless updates. NaN on either side counts as
        // different, so the knob is set again. Without notification, the value isn't written back
        // to the parameter it came from.
        if (value != shown || std::isnan (value) || std::isnan (shown))
            knob->setKnobValue (value, juce::dontSendNotification);
    }
}

void QX41PluginWindow::resyncParameterButtons()
{
    for (auto* button : buttonList)
        button->updateFromParameter();
}

// Processor to window, the opposite of copyButtonsIntoGrid. The whole grid is copied, since the
// gridChanged flag doesn't say which row changed.
void QX41PluginWindow::copyGridIntoButtons()
{
    for (int step = 0; step < SequencerWindow::numSteps; ++step)
        for (int row = 0; row < SequencerWindow::numRows; ++row)
            sequencerWindow.setStep (row, step, processor.arpeggiator.getStep (row, step), juce::sendNotification);
}

// Window to processor: the buttons' toggle states overwrite the engine's whole grid. Steps for
// which the window has no button keep their engine value.
void QX41PluginWindow::copyButtonsIntoGrid()
{
    for (int step = 0; step < SequencerWindow::numSteps; ++step)
        for (int row = 0; row < SequencerWindow::numRows; ++row)
            if (auto* button = sequencerWindow.getStepButton (row, step))
                processor.arpeggiator.setStep (row, step, button->getToggleState());
}

//==============================================================================
void QX41PluginWindow::mouseDown (const juce::MouseEvent&)
{
    // A press that reaches the window starts a 100 ms timer on each edit bubble that is open; a
    // knob without one has a null pointer here.
    for (auto* knob : knobList)
        if (knob->editBubble != nullptr)
            knob->editBubble->startTimer (100);
}

// The blocks are not exclusive. A click handled by the power, run or drum part still goes on to
// the parameter block and the menu test, so a new branch must not assume it is the only one to
// act.
void QX41PluginWindow::buttonClicked (juce::Button* button)
{
    auto& engine = processor.arpeggiator;

    if (button == &powerButton)
    {
        processor.sequencerPower = button->getToggleState();
    }
    else if (button == &runButton)
    {
        processor.applyRunKey (button->getToggleState());
    }

    for (int drum = 0; drum < numDrums; ++drum)
    {
        if (button == &soloButtons[(size_t) drum])
        {
            // The mutes are worked out anew from all solo buttons. With solo on drums 0 and 2,
            // drums 1, 3 and 4 are muted; when the last solo goes off, anySolo is false and all
            // drums sound again, including one muted by hand earlier.
            const auto anySolo = std::any_of (soloButtons.begin(), soloButtons.end(),
                                              [] (const auto& solo) { return solo.getToggleState(); });

            for (int d = 0; d < numDrums; ++d)
            {
                const auto muted = anySolo && ! soloButtons[(size_t) d].getToggleState();
                processor.mute[(size_t) d] = muted;
                muteButtons[(size_t) d].setToggleState (muted, juce::dontSendNotification);
            }
        }

        if (button == &muteButtons[(size_t) drum])
        {
            // A drum muted by hand gives up its solo. This is done silently, so the solo block
            // doesn't run and change the other drums' mutes.
            if (button->getToggleState())
                soloButtons[(size_t) drum].setToggleState (false, juce::dontSendNotification);

            if (auto* mute = processor.params[(size_t) (drum * drumParameterCount + muteOffset)])
                setParameterFromControl (*mute, button->getToggleState() ? 1.0f : 0.0f);
        }

        if (button == &randomCycleButtons[(size_t) drum])
            engine.randomRow[(size_t) drum] = button->getToggleState();

        if (button == &randomizeButtons[(size_t) drum])
            sequencerWindow.randomiseRow (drum);

        if (button == &clearButtons[(size_t) drum])
        {
            // The steps are cleared without notification and announced together below, rather than
            // one by one.
            for (int step = 0; step < SequencerWindow::numSteps; ++step)
                sequencerWindow.setStep (drum, step, false, juce::dontSendNotification);

            // The message leads to changeListenerCallback, which copies the buttons into the
            // engine's grid. Without it the cleared row would go on playing.
            sequencerWindow.sendChangeMessage();
        }
    }

    if (auto* imageButton = dynamic_cast<marlith::MarlithButton*> (button))
    {
        if (auto* parameter = imageButton->parameter)
        {
            // The gesture marks the click as one complete user edit, which a host needs when it
            // records automation.
            parameter->beginChangeGesture();
            setParameterFromControl (*parameter, button->getToggleState() ? 1.0f : 0.0f);
            parameter->endChangeGesture();
        }
    }

    // The menu answers after this function has returned, when the window may be gone. The button
    // pointer is passed on only if the window still exists, and is then merely compared.
    juce::Component::SafePointer<QX41PluginWindow> safeThis (this);
    const auto showMenu = [&] (juce::PopupMenu& menu)
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                            [safeThis, button] (int result)
                            {
                                if (auto* window = safeThis.getComponent())
                                    window->menuItemChosen (result, button);
                            });
    };

    if (button == &patternsButton)
        showMenu (patternsMenu);
    else if (button == &tempoButton)
        showMenu (tempoMenu);
}

void QX41PluginWindow::menuItemChosen (int result, juce::Button* source)
{
    // JUCE reports 0 when the menu was dismissed without a choice.
    if (result == 0)
        return;

    if (source == &patternsButton)
        patternsMenuItemChosen (result);
    else if (source == &tempoButton)
        tempoMenuItemChosen (result);
}

//==============================================================================
juce::Array<juce::AudioProcessorParameter*> QX41PluginWindow::parametersFor (marlith::MarlithKnob& knob, bool linked) const
{
    // Example: with Shift, the snare's pitch, index 7, has kind 7 % 5 = 2 and selects 2, 7, 12, 17
    // and 22. Without Shift it selects 7 alone. An empty result means the knob has no parameter.
    juce::Array<juce::AudioProcessorParameter*> selected;

    if (knob.parameter == nullptr)
        return selected;

    const auto index = knob.parameter->getParameterIndex();
    // The lower bound matters because JUCE gives -1 to a parameter that belongs to no processor.
    // Indices from 25 up are the master knobs, which are never linked.
    const auto isDrumParameter = index >= 0 && index < numDrums * drumParameterCount;
    const auto kind = index % drumParameterCount;

    if (linked && isDrumParameter && kind < linkedKinds)
    {
        for (int drum = 0; drum < numDrums; ++drum)
            if (auto* parameter = processor.params[(size_t) (drum * drumParameterCount + kind)])
                selected.add (parameter);
    }
    else
    {
        selected.add (knob.parameter);
    }

    return selected;
}

// Returns null for a slider that is another type or isn't in the window's list. The slider
// callbacks rely on this before they call gestureParametersOf.
marlith::MarlithKnob* QX41PluginWindow::windowKnob (juce::Slider* slider)
{
    auto* knob = dynamic_cast<marlith::MarlithKnob*> (slider);
    return knob != nullptr && knobList.contains (knob) ? knob : nullptr;
}

// The slot is the knob's position in the knobs array, found from its address: the fourth knob
// gives 3. The knob must be an element of that array, as any other address would give a
// meaningless index.
juce::Array<juce::AudioProcessorParameter*>& QX41PluginWindow::gestureParametersOf (marlith::MarlithKnob& knob)
{
    return gestureParameters[(size_t) (&knob - knobs.data())];
}

void QX41PluginWindow::sliderValueChanged (juce::Slider* slider)
{
    auto* knob = windowKnob (slider);

    if (knob == nullptr)
        return;

    // During a drag the linked set is the one fixed when the drag started; otherwise (a value
    // set by code, the randomizer) it follows Shift as it is now.
    const auto& begun = gestureParametersOf (*knob);
    // If Shift is released halfway through a linked drag, all five drums keep following, and each
    // gesture that was begun still gets its matching end.
    const auto targets = begun.isEmpty() ? parametersFor (*knob, readModifiers().isShiftDown()) : begun;

    // Linked parameters all take this knob's value, not an offset from their own. The other drums'
    // knobs catch up at the next poll, through resyncKnobs.
    for (auto* parameter : targets)
        setParameterFromControl (*parameter, (float) knob->getValue());
}

void QX41PluginWindow::sliderDragStarted (juce::Slider* slider)
{
    auto* knob = windowKnob (slider);

    if (knob == nullptr)
        return;

    auto& begun = gestureParametersOf (*knob);

    // A drag that never ended (the knob was taken away mid-drag) is closed first.
    for (auto* parameter : begun)
        parameter->endChangeGesture();

    // The set is stored, not worked out again later, because sliderDragEnded must end exactly the
    // gestures begun here even if Shift has changed since.
    begun = parametersFor (*knob, readModifiers().isShiftDown());

    for (auto* parameter : begun)
        parameter->beginChangeGesture();
}

void QX41PluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = windowKnob (slider))
    {
        auto& begun = gestureParametersOf (*knob);

        for (auto* parameter : begun)
            parameter->endChangeGesture();

        // An empty set is the sign that no drag is running. Left filled, it would send later
        // values set by code to the old targets and make the next drag end these gestures a second
        // time.
        begun.clear();
    }
}

//==============================================================================
void QX41PluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &presetBox)
    {
        // The file is read into the processor first; the calls after it bring the widgets into
        // line with what was loaded.
        processor.readPresetFile (presetBox.getCurrentPresetPath());
        resyncKnobs();
        copyGridIntoButtons();
        applyStepCount (processor.stepCount);
        updateTempoLabel();
        resyncParameterButtons();
    }
    else if (source == &dragDropMidi)
    {
        const auto written = processor.exportMidiFile();
        // Answered before any dialog appears. mouseDrag delivers a pending change message before
        // it looks at this answer, so a quick drag also waits for the export.
        dragDropMidi.exportFinished (written);

        if (! written)
            dialogs->tell (midiExportTitle, "The MIDI file could not be written to "
                                                + juce::File (dragDropMidi.midiFilePath).getParentDirectory().getFullPathName());
    }
    else if (source == &sequencerWindow)
    {
        // Reached after edits in the grid, such as a cleared row, which change the buttons first.
        copyButtonsIntoGrid();
    }
    else if (source == &stepsWindow)
    {
        const auto count = stepsWindow.getStepCount();
        // The processor and its engine each hold a step count, so both are set.
        processor.stepCount = count;
        processor.arpeggiator.stepCount = count;
        // Remembering the count here keeps the next poll from taking the user's own choice for a
        // host state load.
        shownStepCount = count;
        sequencerWindow.setStepCount (count);
    }
    else if (source == &processor)
    {
        // The poll tests the same flag. Reading and clearing it in one operation means that
        // whichever comes first copies the grid and the other finds nothing to do.
        if (processor.arpeggiator.gridChanged.exchange (false, std::memory_order_relaxed))
            copyGridIntoButtons();
    }
}

void QX41PluginWindow::actionListenerCallback (const juce::String& message)
{
    if (message == "LockParameterUpdate")
    {
        updateLockedParameterList();
    }
    else if (message == "LockParameterAll" || message == "unLockParameterAll")
    {
        const auto lock = message == "LockParameterAll";

        for (auto* knob : knobList)
            knob->setLocked (lock);

        for (auto* button : buttonList)
            showButtonLock (*button, lock);

        // This must follow the two loops, because the list is built from the widgets' lock states.
        // After an unlock, buttons with lockEnabled off are still locked and stay on the list.
        updateLockedParameterList();
    }
    else if (message == "SavePatternButtonClicked")
    {
        savePatternWithDialogName();
    }
    else if (message == "SettingsUpdated")
    {
        applySettingsWindow();
        settingsWindow.setVisible (false);
    }
    else if (message == "SettingsDefaulted")
    {
        // The defaults reach the processor at once, so no later save can bring the old values back.
        applySettingsWindow();
    }
}

// Widgets to processor. The list is rebuilt from nothing, knobs first and then buttons, so no name
// outlives its lock. Locked widgets without a parameter have no name to store and are left out.
void QX41PluginWindow::updateLockedParameterList()
{
    auto& list = processor.lockedParameters;
    list.clear();

    for (auto* knob : knobList)
        if (knob->parameter != nullptr && knob->locked)
            list.add (knob->parameter->getName (50));

    for (auto* button : buttonList)
        if (button->parameter != nullptr && button->locked)
            list.add (button->parameter->getName (50));

    processor.parameterLockText = list.joinIntoString ("|");
    // Noted as already shown; otherwise the poll would see a changed text and reload the locks as
    // if the host had set them.
    shownLockText = processor.parameterLockText;
}

// Processor to widgets, the reverse of updateLockedParameterList. Locks not on the list are
// switched off, so a loaded state replaces the current locks instead of adding to them.
void QX41PluginWindow::showLockedParameterList()
{
    const auto& list = processor.lockedParameters;

    for (auto* knob : knobList)
        if (knob->parameter != nullptr)
            knob->setLocked (list.contains (knob->parameter->getName (50)));

    for (auto* button : buttonList)
        if (button->parameter != nullptr)
            showButtonLock (*button, list.contains (button->parameter->getName (50)));

    // Without this the poll would find the texts different and repeat the work at each tick.
    shownLockText = processor.parameterLockText;
}
