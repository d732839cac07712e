/*
 * Builds and runs a settings dialog for drum notes, start and stop keys, and playback and velocity
 * options. A resize lays out the box and builds new child components, so setValues has to come
 * after the first layout for its toggle values to have buttons to go to. Note numbers are kept in
 * members and shown as names, and typed text is parsed back into them. The toggle states live in
 * the buttons alone. saveSettings gathers both into the settings, and an action message then tells
 * listeners that defaults or edited values were stored.
 */
#include "SettingsWindow.h"

#include "ProductTexts.h"

namespace
{
    const juce::Colour lightText { 0xffc8c8c8 };
    const juce::Colour greyedText { 0xff9a9a9a };

    // In the order Kick, Snare, HiHat 1, HiHat 2, Cymbal, which drumLabelTexts and drumKeys share.
    // The fields show them as C1, D1, F#1, Ab1 and Bb1.
    constexpr std::array<int, SettingsWindow::numDrums> defaultDrumNotes { 36, 38, 42, 44, 46 };
    // Shown as C4; the stop note below, 74, is D4.
    constexpr int defaultStartNote = 72;
    constexpr int defaultStopNote = 74;

    // The spellings that the note names do not use and the names that replace them, applied in
    // this order, each to the result of the one before.
    constexpr std::array<std::pair<const char*, const char*>, 9> noteSpellings { {
        { "Db", "C#" }, { "D#", "Eb" }, { "E#", "F" }, { "Fb", "E" }, { "Gb", "F#" },
        { "G#", "Ab" }, { "A#", "Bb" }, { "Cb", "B" }, { "B#", "C" },
    } };

    // Runs once for each of the dialog's two look-and-feels, so labels, fields and toggles match
    // whichever one draws them. The focused outline is fully transparent, so a field with the
    // focus gets no coloured frame.
    void setDialogColours (juce::LookAndFeel& lookAndFeel)
    {
        lookAndFeel.setColour (juce::GroupComponent::outlineColourId, lightText);
        lookAndFeel.setColour (juce::GroupComponent::textColourId, lightText);
        lookAndFeel.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        lookAndFeel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffffffff));
        lookAndFeel.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
        lookAndFeel.setColour (juce::Label::textColourId, lightText);
        lookAndFeel.setColour (juce::ToggleButton::textColourId, lightText);
    }

    // A button that has not been built yet counts as off, so callers need no check of their own
    // before the first layout.
    bool isOn (const std::unique_ptr<juce::ToggleButton>& button)
    {
        return button != nullptr && button->getToggleState();
    }

    // Does nothing before the button is built. With a notification, a change of state runs
    // buttonClicked as a user's click would; setting the state the button already has sends
    // nothing.
    void setToggle (const std::unique_ptr<juce::ToggleButton>& button, bool on, juce::NotificationType notification)
    {
        if (button != nullptr)
            button->setToggleState (on, notification);
    }
}

// Draws the sphere in the button colour and lays the tick over it, so that the tick's colour can
// follow the enabled state.
void SettingsWindow::lAndF::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                         float h, bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                                         bool shouldDrawButtonAsDown)
{
    // The sphere takes 70% of the width given and is centred in the height: with w and h both 18
    // it is 12.6 across and starts 2.7 below y.
    const auto boxSize = w * 0.7f;

    auto sphereColour = component.findColour (juce::TextButton::buttonColourId)
                            .withMultipliedAlpha (isEnabled ? 1.0f : 0.5f)
                            .withMultipliedSaturation (1.3f);

    if (shouldDrawButtonAsDown)
        sphereColour = sphereColour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        sphereColour = sphereColour.contrasting (0.1f);

    // A disabled box has the thinnest outline whatever the mouse does; hovering or pressing
    // thickens it from 0.5 to 1.1.
    const auto outline = ! isEnabled ? 0.3f : (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted) ? 1.1f : 0.5f;
    drawGlassSphere (g, x, y + (h - boxSize) * 0.5f, boxSize, sphereColour, outline);

    if (! ticked)
        return;

    // The tick is laid out on a 9 x 9 grid and scaled to w by h when stroked. At 18 x 18 its
    // corners fall at (3, 6), (6, 12) and (12, 0) from x, y.
    juce::Path tick;
    tick.startNewSubPath (1.5f, 3.0f);
    tick.lineTo (3.0f, 6.0f);
    tick.lineTo (6.0f, 0.0f);

    g.setColour (juce::Colour (isEnabled ? 0xffffffff : 0xff808080));
    g.strokePath (tick, juce::PathStrokeType (2.5f), juce::AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y));
}

SettingsWindow::SettingsWindow()
{
    // One spelling for each pitch. The replacements in noteSpellings have to end in these names,
    // or a typed note would not be found in noteNames.
    static const char* const pitchNames[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

    // The index in noteNames is the note number, which lets one list serve both directions. Note 0
    // is "C-2", 60 is "C3" (60 / 12 - 2 = 3) and 127 is "G8".
    for (int note = 0; note < 128; ++note)
        noteNames.add (juce::String (pitchNames[note % 12]) + juce::String (note / 12 - 2));

    setDialogColours (componentLookAndFeel);
    setDialogColours (toggleLookAndFeel);

    setName (ProductTexts::productDisplayName);
    setAlwaysOnTop (true);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::paint (juce::Graphics& g)
{
    // Half transparent, so what lies behind the dialog shows dimmed around the opaque box.
    g.fillAll (juce::Colour (0x805f5f5f));
    g.setColour (juce::Colour (0xff20201f));
    g.fillRoundedRectangle ((float) boxX, (float) boxY, (float) boxWidth, (float) boxHeight, 6.0f);
}

void SettingsWindow::resized()
{
    // The box position comes first, because every child is placed relative to it.
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2;
    rebuildComponents();
}

// Reached by clicks that no child component takes. It hides the dialog without saving.
void SettingsWindow::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

// Assigning the new components destroys those of the previous layout, which also removes them from
// the dialog. The notes survive in their members and are shown again at the end, but new toggles
// start off, so their values have to be set after this call.
void SettingsWindow::rebuildComponents()
{
    // Added before the other children, so it lies behind them.
    boxArea.setBounds (boxX, boxY, boxWidth, boxHeight);
    addAndMakeVisible (boxArea);

    title.setText ("Settings", juce::dontSendNotification);
    title.setFont (juce::Font ("Arial", 16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colour (0xffd2d3d4));
    title.setJustificationType (juce::Justification::centred);
    title.setBounds (boxX, boxY + 5, boxWidth, 29);
    addAndMakeVisible (title);

    // The positions given to these helpers are relative to the box. A component does not own its
    // look-and-feel, so the one set here has to outlive it.
    auto makeGroup = [this] (const char* text, int x, int width)
    {
        auto group = std::make_unique<juce::GroupComponent> (text, text);
        group->setBounds (boxX + x, boxY + 33, width, 187);
        group->setLookAndFeel (&componentLookAndFeel);
        addAndMakeVisible (*group);
        return group;
    };

    noteMappingGroup = makeGroup ("Note Mapping", 8, 136);
    sequencerGroup = makeGroup ("Sequencer", 152, 168);
    optionsGroup = makeGroup ("Options", 328, 100);

    auto makeLabel = [this] (const char* text, juce::Rectangle<int> bounds, juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> (text, text);
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (justification);
        label->setEditable (false, false, false);
        label->setBounds (bounds.translated (boxX, boxY));
        label->setLookAndFeel (&componentLookAndFeel);
        addAndMakeVisible (*label);
        return label;
    };

    // The dialog listens to every note field, so each edit reaches textEditorTextChanged, which
    // tells the fields apart by address.
    auto makeNoteEditor = [this] (int x, int y)
    {
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setMultiLine (false);
        editor->setReadOnly (false);
        editor->setCaretVisible (true);
        editor->setScrollbarsShown (true);
        editor->setPopupMenuEnabled (true);
        editor->setBounds (boxX + x, boxY + y, 32, 24);
        editor->setLookAndFeel (&componentLookAndFeel);
        editor->addListener (this);
        addAndMakeVisible (*editor);
        return editor;
    };

    static const char* const drumLabelTexts[numDrums] { "Kick:", "Snare:", "HiHat 1:", "HiHat 2:", "Cymbal:" };

    // Rows are 32 apart: the labels and fields start at 57, 89, 121, 153 and 185, and the last
    // ends at 209, inside the group that ends at 220.
    for (int i = 0; i < numDrums; ++i)
    {
        drumLabels[(size_t) i] = makeLabel (drumLabelTexts[i], { 10, 57 + 32 * i, 80, 24 }, juce::Justification::centredRight);
        drumNoteEditors[(size_t) i] = makeNoteEditor (90, 57 + 32 * i);
    }

    auto makeTextButton = [this] (const char* text, int x)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setBounds (boxX + x, boxY + 228, 55, 24);
        button->setLookAndFeel (&componentLookAndFeel);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    cancelButton = makeTextButton ("Cancel", 251);
    defaultButton = makeTextButton ("Default", 311);
    saveButton = makeTextButton ("Save", 371);

    startLabel = makeLabel ("Start:", { 160, 57, 48, 24 }, juce::Justification::centredLeft);
    startNoteEditor = makeNoteEditor (208, 57);
    stopLabel = makeLabel ("Stop:", { 160, 89, 48, 24 }, juce::Justification::centredLeft);
    stopNoteEditor = makeNoteEditor (208, 89);

    // The toggles draw their tick boxes with the white tick, readable on the dark box.
    auto makeToggle = [this] (const char* text, juce::Rectangle<int> bounds, const char* tooltip)
    {
        auto button = std::make_unique<juce::ToggleButton> (text);
        button->setBounds (bounds.translated (boxX, boxY));
        button->setTooltip (tooltip);
        button->setLookAndFeel (&toggleLookAndFeel);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    startWithKeyButton = makeToggle ("Start/Stop with Keys", { 160, 125, 150, 24 },
                                     "When disabled, the sequencer will start when the project is playing or recording");
    detectNoteOffButton = makeToggle ("Stop with Note Off", { 160, 153, 150, 24 },
                                      "Stop the sequencer when the Start Note is released");
    arpResetButton = makeToggle ("Reset at every start", { 160, 179, 150, 24 }, "Reset the index every time the Sequencer starts");
    oneShotButton = makeToggle ("One Shot", { 336, 57, 120, 24 }, "Let the sound play even after a Note Off message");
    velocityButton = makeToggle ("Velocity", { 336, 93, 120, 24 }, "Enable or disable the velocity");
    // The three curves are indented by 16 under "Velocity", which enables them. They are separate
    // toggles; buttonClicked keeps them exclusive.
    softButton = makeToggle ("Soft", { 352, 115, 120, 24 }, "");
    linearButton = makeToggle ("Linear", { 352, 137, 120, 24 }, "");
    hardButton = makeToggle ("Hard", { 352, 159, 120, 24 }, "");

    // The new "Velocity" toggle is off, so the curves start disabled and grey until a value is
    // set.
    updateCurveButtons();
    updateNoteFields();
    repaint();
}

// Writes the stored numbers into the fields as names; a number outside 0-127 gives an empty field.
// A text that changes sends a change message, and textEditorTextChanged then reads the same note
// back: 36 shows "C1", which parses to 36.
void SettingsWindow::updateNoteFields()
{
    auto show = [this] (const std::unique_ptr<juce::TextEditor>& editor, int note)
    {
        if (editor != nullptr)
            editor->setText (juce::isPositiveAndBelow (note, noteNames.size()) ? noteNames[note] : juce::String(), true);
    };

    for (int i = 0; i < numDrums; ++i)
        show (drumNoteEditors[(size_t) i], drumNotes[(size_t) i]);

    show (startNoteEditor, startNote);
    show (stopNoteEditor, stopNote);
    updateStopFieldEnabled();
}

void SettingsWindow::updateStopFieldEnabled()
{
    // With "Stop with Note Off" the start key's release stops the sequencer: no stop key.
    if (stopNoteEditor != nullptr)
        stopNoteEditor->setEnabled (! isOn (detectNoteOffButton));
}

void SettingsWindow::updateCurveButtons()
{
    const auto enabled = isOn (velocityButton);

    for (auto* button : { softButton.get(), linearButton.get(), hardButton.get() })
    {
        if (button == nullptr)
            continue;

        button->setEnabled (enabled);
        // A colour set on the button itself takes precedence over the look-and-feel's, so it has
        // to be set again when the curves are enabled.
        button->setColour (juce::ToggleButton::textColourId, enabled ? lightText : greyedText);
    }
}

bool SettingsWindow::saveSettings()
{
    // Only the dialog's own keys: the window size and tone in the file stay as saved.
    return settings.changeProductSettings ([this]
    {
        static const char* const drumKeys[numDrums] { "KickNote", "SnareNote", "HiHat1Note", "HiHat2Note", "CymbalNote" };

        // A field whose text is no note name has the number -1, which is stored as it is and shown
        // as an empty field when it is passed to setValues.
        for (int i = 0; i < numDrums; ++i)
            settings.setProductInt (drumKeys[i], drumNotes[(size_t) i]);

        settings.setProductInt ("StartNote", startNote);
        settings.setProductInt ("StopNote", stopNote);
        settings.setProductInt ("StartWithKey", isOn (startWithKeyButton) ? 1 : 0);
        settings.setProductInt ("DetectNoteOff", isOn (detectNoteOffButton) ? 1 : 0);
        settings.setProductInt ("ArpReset", isOn (arpResetButton) ? 1 : 0);
        settings.setProductInt ("Velocity", isOn (velocityButton) ? 1 : 0);
        // The codes match the switch in setValues: 2 is soft, 0 linear and 1 hard. With no curve
        // on, 1 is written too.
        settings.setProductInt ("Dynamic", isOn (softButton) ? 2 : isOn (linearButton) ? 0 : 1);
        settings.setProductInt ("OneShot", isOn (oneShotButton) ? 1 : 0);
    });
}

// Shows the given values without saving them or sending an action message.
void SettingsWindow::setValues (const Values& values)
{
    for (int i = 0; i < numDrums; ++i)
    {
        drumNotes[(size_t) i] = values.drumNotes[(size_t) i];
        updateNoteFields();
    }

    startNote = values.startNote;
    updateNoteFields();
    stopNote = values.stopNote;
    updateNoteFields();

    // These four are set silently, so buttonClicked does not run for them and the stop field has
    // to be updated by hand afterwards.
    setToggle (startWithKeyButton, values.startWithKey, juce::dontSendNotification);
    setToggle (detectNoteOffButton, values.detectNoteOff, juce::dontSendNotification);
    setToggle (arpResetButton, values.arpReset, juce::dontSendNotification);
    setToggle (oneShotButton, values.oneShot, juce::dontSendNotification);
    updateStopFieldEnabled();

    // With notification, so the curve buttons follow "Velocity" and the chosen curve turns the
    // other two off.
    setToggle (velocityButton, values.velocity, juce::sendNotification);

    // Any other mode leaves the curve buttons as they are.
    switch (values.dynamicMode)
    {
        case 2:  setToggle (softButton, true, juce::sendNotification); break;
        case 0:  setToggle (linearButton, true, juce::sendNotification); break;
        case 1:  setToggle (hardButton, true, juce::sendNotification); break;
        default: break;
    }
}

// Changes the dialog alone; buttonClicked saves and announces the result.
void SettingsWindow::setDefaults()
{
    drumNotes = defaultDrumNotes;
    startNote = defaultStartNote;
    stopNote = defaultStopNote;

    setToggle (arpResetButton, true, juce::sendNotification);
    setToggle (detectNoteOffButton, false, juce::sendNotification);
    setToggle (startWithKeyButton, false, juce::sendNotification);
    setToggle (oneShotButton, true, juce::sendNotification);
    setToggle (velocityButton, true, juce::sendNotification);
    // When this turns "Linear" on, buttonClicked turns the other two off. If it is on already no
    // click is sent, and the other two are off from the earlier choice.
    setToggle (linearButton, true, juce::sendNotification);

    // After the toggles, so the stop field is enabled again with "Stop with Note Off" off.
    updateNoteFields();
    updateCurveButtons();
}

// A toggle has already flipped when its click arrives, so the handlers read the new state. A curve
// clicked while on arrives switched off and is put back on; that loop sends no notifications, so
// it does not call this method again.
void SettingsWindow::buttonClicked (juce::Button* button)
{
    if (button == cancelButton.get())
    {
        setVisible (false);
    }
    else if (button == defaultButton.get())
    {
        // The defaults go into the members and toggles first, because saveSettings reads its
        // values from there.
        setDefaults();
        saveSettings();

        // The processor takes the defaults too; otherwise its next settings save would write
        // the old values back over the file.
        sendActionMessage ("SettingsDefaulted");
    }
    else if (button == saveButton.get())
    {
        // Saved before the message goes out, so a receiver that reads the settings finds the new
        // values.
        saveSettings();
        sendActionMessage ("SettingsUpdated");
    }
    else if (button == velocityButton.get())
    {
        updateCurveButtons();
    }
    else if (button == detectNoteOffButton.get())
    {
        updateStopFieldEnabled();
    }
    else if (button == softButton.get() || button == linearButton.get() || button == hardButton.get())
    {
        // One exclusive choice: a click on the curve that is already on leaves it on.
        for (auto* curve : { softButton.get(), linearButton.get(), hardButton.get() })
            curve->setToggleState (curve == button, juce::dontSendNotification);
    }
}

void SettingsWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    // Each setText below posts another change message when it changes the text; the chain ends
    // once the text is a fixed point of these rules.
    const auto typed = editor.getText();
    // At most four characters are kept, enough for the longest names, such as "C#-2". Typing "db3"
    // gives "Db3" here, then "C#3" from the spellings, and so note 61.
    editor.setText (typed.substring (0, 1).toUpperCase() + typed.substring (1, 2).toLowerCase() + typed.substring (2, 4), true);

    // The octave digits stay as typed, so "B#3" becomes "C3", not "C4".
    for (const auto& [from, to] : noteSpellings)
        editor.setText (editor.getText().replace (from, to), true);

    // The whole name has to match, octave included: "C" alone or "C9" gives -1. A half-typed name
    // therefore sets the note to -1 until it is complete.
    const auto note = noteNames.indexOf (editor.getText());

    if (&editor == startNoteEditor.get())
        startNote = note;
    else if (&editor == stopNoteEditor.get())
        stopNote = note;

    for (int i = 0; i < numDrums; ++i)
        if (&editor == drumNoteEditors[(size_t) i].get())
            drumNotes[(size_t) i] = note;
}
