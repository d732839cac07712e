/*
 * Builds the plugin's main window, takes it down, and refreshes its widgets when the shared images
 * change. The constructor sets up the top bar, the controls and the menus, lays the dialogs over
 * them, and only then starts listening to the processor. Controls that mirror the processor are
 * set without notification, so opening the window does not echo values back. A brightness or
 * contrast change starts work in the shared image cache; its completion returns under the message
 * lock and runs the same building methods again. The destructor cancels that completion and undoes
 * the registrations.
 */
#include "QX41PluginWindow.h"

#include "EditorLayout.h"
#include "EmbeddedImages.h"
#include "MarlithLookAndFeel.h"
#include "QX41AudioProcessor.h"
#include "QX41ProcessorEditor.h"
#include "SharedData.h"

namespace
{
    juce::Rectangle<int> toRectangle (layout::Box box)
    {
        return { box.x, box.y, box.w, box.h };
    }
}

QX41PluginWindow::QX41PluginWindow (QX41AudioProcessor& owner, QX41ProcessorEditor& ownerEditor)
    : processor (owner),
      editor (ownerEditor)
{
    random.setSeedRandomly();

    // JUCE wants the renderer and multisampling set before the context is attached, so both come
    // ahead of the attachTo below.
    openGLContext.setRenderer (this);
    openGLContext.setMultisamplingEnabled (true);

    // Nothing contains this window yet, so here its top-level component is the window itself.
    if (settings.getGlobalBool ("VK-AccelerateGUI", false))
        openGLContext.attachTo (*getTopLevelComponent());

    // Comes before the overlays are placed, as they take their bounds from this size.
    setSize (layout::designWidth, layout::designHeight);

    loadImages();
    createTopBar();
    initialiseComponents();
    showOptionsMenu();

    // A PopupMenu is not a child component and does not inherit the window's look, so each menu is
    // given it separately.
    optionsMenu.setLookAndFeel (processor.lookAndFeel.get());
    linksMenu.setLookAndFeel (processor.lookAndFeel.get());

    startTimer (pollTimer, processor.guiRefreshPeriod);

    // Added after the controls so that they lie in front of them, and hidden until they are
    // needed. The second group below goes in last and therefore covers these dialogs too.
    for (auto* overlay : std::initializer_list<juce::Component*> { &aboutWindow, &patternNameWindow, &settingsWindow })
    {
        addChildComponent (overlay);
        overlay->setBounds (getLocalBounds());
    }

    patternNameWindow.addActionListener (this);
    settingsWindow.addActionListener (this);

    for (auto* overlay : std::initializer_list<juce::Component*> { &notificationWindow, &loadingOverlay })
    {
        addChildComponent (overlay);
        overlay->setBounds (getLocalBounds());
    }

    setLookAndFeel (processor.lookAndFeel.get());
    patternsMenu.setLookAndFeel (processor.lookAndFeel.get());
    tempoMenu.setLookAndFeel (processor.lookAndFeel.get());

    // Registered last, so that no change message reaches a half-built window.
    processor.addChangeListener (this);
}

// Cuts the ties to things that may outlive the window before its members are destroyed: first the
// processor's messages, then the image cache's completion, the borrowed look, open menus and the
// OpenGL context.
QX41PluginWindow::~QX41PluginWindow()
{
    processor.removeChangeListener (this);

    // The images may be absent, hence the test. A retoneRequest of 0 means that no completion is
    // pending.
    if (processor.sharedImages != nullptr)
        processor.sharedImages->withdrawCompletion (retoneRequest);

    setLookAndFeel (nullptr);

    for (auto* menu : { &optionsMenu, &linksMenu, &patternsMenu, &tempoMenu })
        menu->setLookAndFeel (nullptr);

    // The options items hold this pointer, so no menu may stay open once the window is gone.
    juce::PopupMenu::dismissAllActiveMenus();
    openGLContext.detach();
}

void QX41PluginWindow::paint (juce::Graphics& g)
{
    QX41ProcessorEditor::paintBackground (g);
}

//==============================================================================
void QX41PluginWindow::loadImages()
{
    // The top bar's on/off pairs, drawn at twice their size on screen.
    for (size_t i = 0; i < topBarImages.size(); ++i)
        topBarImages[i] = loadEmbeddedImage (juce::String (layout::topBarImageNames[i].data()) + "_png");
}

// Runs in the constructor and again after each re-toning, so its steps must bear repeating; JUCE's
// listener lists, for one, ignore a second add. It dereferences processor.sharedImages, which must
// exist by now.
void QX41PluginWindow::initialiseComponents()
{
    auto& engine = processor.arpeggiator;
    auto& images = *processor.sharedImages;
    const auto stepCount = storedStepCount();
    // Keeps the raw count, not the replaced one. With a stored 0 the strip shows numSteps while
    // this stays 0, so the poll sees no difference.
    shownStepCount = processor.stepCount.load (std::memory_order_relaxed);

    addAndMakeVisible (sequencerWindow);
    sequencerWindow.setBounds (toRectangle (layout::sequencerGrid));
    sequencerWindow.addChangeListener (this);

    for (int step = 0; step < SequencerWindow::numSteps; ++step)
        for (int row = 0; row < SequencerWindow::numRows; ++row)
            sequencerWindow.setStep (row, step, engine.getStep (row, step), juce::dontSendNotification);

    sequencerWindow.setStepCount (stepCount);

    addAndMakeVisible (stepsWindow);
    stepsWindow.setBounds (toRectangle (layout::stepsStrip));
    stepsWindow.addChangeListener (this);
    stepsWindow.setStepCount (stepCount);

    addAndMakeVisible (powerButton);
    powerButton.setBounds (layout::powerButton.x, layout::powerButton.y, 64, 41);
    setOffOnImages (powerButton, images.getImage (layout::powerOffSlot), images.getImage (layout::powerOnSlot));
    powerButton.addListener (this);
    powerButton.setClickingTogglesState (true);
    powerButton.setToggleState (processor.sequencerPower, juce::dontSendNotification);

    addAndMakeVisible (runButton);
    runButton.setBounds (layout::runButton.x, layout::runButton.y, 41, 41);
    setOffOnImages (runButton, images.getImage (layout::runOffSlot), images.getImage (layout::runOnSlot));
    runButton.addListener (this);
    runButton.setClickingTogglesState (true);
    runButton.setToggleState (processor.sequencerRunning, juce::dontSendNotification);

    addAndMakeVisible (dragDropMidi);
    dragDropMidi.setBounds (toRectangle (layout::dragDropMidi));
    dragDropMidi.addChangeListener (this);

    for (auto* label : { &patternsLabel, &tempoLabel })
    {
        addAndMakeVisible (*label);
        label->setColour (juce::Label::textColourId, juce::Colour (layout::labelColour));
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (14.0f));
    }

    patternsLabel.setBounds (toRectangle (layout::patternsLabel));
    patternsLabel.setText ("Patterns", juce::dontSendNotification);
    tempoLabel.setBounds (toRectangle (layout::tempoLabel));
    // Stands only until updateTempoLabel runs below, unless the processor's rate matches no row of
    // the tempo menu; then this text remains.
    tempoLabel.setText ("Tempo: 1/32", juce::dontSendNotification);

    addAndMakeVisible (patternsButton);
    patternsButton.setBounds (toRectangle (layout::patternsButton));
    patternsButton.addListener (this);
    patternsButton.setTooltip ("Sequencer Menu");
    showPatternsMenu();

    addAndMakeVisible (tempoButton);
    tempoButton.setBounds (toRectangle (layout::tempoButton));
    tempoButton.addListener (this);
    tempoButton.setTooltip ("Tempo Values");
    updateTempoLabel();

    for (const auto& control : layout::rowControls)
    {
        for (int drum = 0; drum < numDrums; ++drum)
        {
            // Returns a reference, since the code below must set up the member button itself. The
            // clear case leaves the switch for the return after it, which gives every path a
            // result.
            auto& button = [&]() -> marlith::MarlithButton&
            {
                switch (control.kind)
                {
                    case layout::RowControl::mute:        return muteButtons[(size_t) drum];
                    case layout::RowControl::solo:        return soloButtons[(size_t) drum];
                    case layout::RowControl::randomCycle: return randomCycleButtons[(size_t) drum];
                    case layout::RowControl::randomize:   return randomizeButtons[(size_t) drum];
                    case layout::RowControl::clear:       break;
                }

                return clearButtons[(size_t) drum];
            }();

            addAndMakeVisible (button);
            button.setBounds (control.x, layout::rowY (drum), 16, 14);
            setOffOnImages (button, images.getImage (control.offSlot), images.getImage (control.onSlot));
            button.addListener (this);
            button.setTooltip (control.tooltip.data());

            // Mute, solo and random cycle stay down after a click; randomize and clear are single
            // actions and keep no state.
            const auto toggles = control.kind == layout::RowControl::mute || control.kind == layout::RowControl::solo
                                 || control.kind == layout::RowControl::randomCycle;
            button.setClickingTogglesState (toggles);

            auto initial = false;

            if (control.kind == layout::RowControl::mute)
                initial = processor.mute[(size_t) drum].load (std::memory_order_relaxed);
            else if (control.kind == layout::RowControl::randomCycle)
                initial = engine.randomRow[(size_t) drum].load (std::memory_order_relaxed);

            button.setToggleState (initial, juce::dontSendNotification);
        }
    }

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& spec = layout::knobs[(size_t) i];
        auto& knob = knobs[(size_t) i];
        // The table ties each knob to its parameter, so a knob's position in the array need not
        // equal the parameter's index.
        auto* parameter = processor.params[(size_t) spec.parameterIndex];

        knobList.add (&knob);
        addAndMakeVisible (knob);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setFilmstrip (images.getImage (spec.cacheSlot));
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setBounds (toRectangle (spec.bounds));
        // Matches the host's normalised range, so getValue and getDefaultValue can be used below
        // without conversion.
        knob.setKnobRange (0.0, 1.0, 0.001);
        knob.setPopupDisplayEnabled (true, false, this);
        knob.setParameter (parameter);
        knob.setKnobValue (parameter->getValue(), juce::dontSendNotification);
        // Besides the double click, a single click with Alt held returns the knob to the
        // parameter's default.
        knob.setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);
        knob.setLockTracking (true);
        knob.addListener (this);
        knob.addActionListener (this);
    }

    addAndMakeVisible (markerImage);
    markerImage.setImage (images.getImage (layout::markerSlot));
    markerImage.setBounds (toRectangle (layout::marker));
    // The marker is only a picture added in front of the knobs; clicks on it must reach whatever
    // lies beneath.
    markerImage.setInterceptsMouseClicks (false, false);

    for (auto* knob : knobList)
        knob->setLockEnabled (true);

    topBarButtons[8].setLockEnabled (false);

    // A left-handed user keeps the swapped buttons in every new window, not only after the menu.
    for (auto* knob : knobList)
        knob->swapMouseButtons = processor.leftHandedMouse;

    for (auto* button : buttonList)
        button->swapMouseButtons = processor.leftHandedMouse;

    // The lock display timer restores the list as it is now; the poll follows later state loads.
    shownLockText = processor.parameterLockText;
    startTimer (lockDisplayTimer, lockDisplayDelayMilliseconds);
}

// Replaces a count below 1 with the full number of steps for display, without changing the
// processor: 0 becomes numSteps, 12 stays 12.
int QX41PluginWindow::storedStepCount() const
{
    const auto count = processor.stepCount.load (std::memory_order_relaxed);
    return count < 1 ? SequencerWindow::numSteps : count;
}

//==============================================================================
void QX41PluginWindow::applyBrightnessAndContrast()
{
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (overlayDotsMilliseconds);

    // The completion runs on the cache's thread: it takes the message lock first (giving up
    // when the thread is told to stop) and only then looks whether this window still exists.
    juce::Component::SafePointer<QX41PluginWindow> safeThis (this);
    // Brightness and contrast are read here, at the time of the request. The returned number is
    // kept so that the destructor can withdraw the completion if the window closes first.
    retoneRequest = processor.sharedImages->setBrightnessAndContrast (
        processor.brightness, processor.contrast, [safeThis]
        {
            const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

            if (! lock.lockWasGained())
                return;

            if (auto* window = safeThis.getComponent())
                window->onImagesRetoned();
        });
}

// Called with the message lock held, which is what allows it to touch components from the cache's
// thread.
void QX41PluginWindow::onImagesRetoned()
{
    // The completion has arrived, so there is nothing left to withdraw.
    retoneRequest = 0;
    createTopBar();
    // The widgets were given their images when they were built, so the new ones must be fetched
    // and set again. The overlay goes away only after that.
    initialiseComponents();
    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}
