#pragma once

#include "MarlithSettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The settings dialog: a dimmed layer over the whole main window with a box in the middle
    where the user maps the drums to MIDI notes and sets the sequencer keys, the start options
    and the velocity options. It edits its own copies of the values and writes them to the
    product settings file; its action listener (the main window) applies them to the processor
    on "SettingsUpdated" (Save, then hide) and "SettingsDefaulted" (Default, stays open).
    The child components exist from the first resize on. Message thread only. */
class SettingsWindow : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ActionBroadcaster
{
public:
    static constexpr int numDrums = 5;
    static constexpr int boxWidth = 437;
    static constexpr int boxHeight = 263;

    /** The values the dialog shows, as the processor holds them. */
    struct Values
    {
        std::array<int, numDrums> drumNotes { 60, 62, 64, 65, 67 };
        int startNote = 72;
        int stopNote = 74;
        bool startWithKey = false;
        bool detectNoteOff = false;
        bool arpReset = true;
        bool oneShot = true;
        bool velocity = true;
        int dynamicMode = 0;   // 0 linear, 1 hard, 2 soft; anything else selects no curve
    };

    SettingsWindow();
    ~SettingsWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A click on the dimmed area outside the box hides the dialog (clicks inside the box land on
        the box area behind the controls and never get here). */
    void mouseDown (const juce::MouseEvent&) override;

    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}

    /** Shows the notes in the seven fields (a number outside 0..127 as an empty field) and
        enables the stop field exactly when "Stop with Note Off" is off. */
    void updateNoteFields();

    /** Enables and greys the curve buttons with the "Velocity" toggle. */
    void updateCurveButtons();

    /** Writes the dialog's values to the product settings file; the result of the save. */
    bool saveSettings();

    /** Fills the fields and toggles from the processor's values, the way the "Settings" menu item
        does before it shows the dialog; does not show it. */
    void setValues (const Values&);

    /** The 128 note names, index = MIDI note number: "C-2" .. "G8". */
    juce::StringArray noteNames;

    // -1 means no valid note; "Save" stores it as it is.
    std::array<int, numDrums> drumNotes { 60, 62, 64, 65, 67 };
    int startNote = 72;
    int stopNote = 74;

private:
    /** The stock look-and-feel with the tick box drawn as a glass sphere with a white tick. */
    struct lAndF : public juce::LookAndFeel_V3
    {
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                          bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    MarlithSettingsStore settings;

    // Declared before the children so that they are gone before the look-and-feels they use.
    juce::LookAndFeel_V3 componentLookAndFeel;
    lAndF toggleLookAndFeel;

public:
    // Created by rebuildComponents (every resize); null until the first one.
    std::unique_ptr<juce::GroupComponent> noteMappingGroup, sequencerGroup, optionsGroup;
    std::array<std::unique_ptr<juce::Label>, numDrums> drumLabels;
    std::array<std::unique_ptr<juce::TextEditor>, numDrums> drumNoteEditors;
    std::unique_ptr<juce::TextButton> cancelButton, defaultButton, saveButton;
    std::unique_ptr<juce::Label> startLabel;
    std::unique_ptr<juce::TextEditor> startNoteEditor;
    std::unique_ptr<juce::Label> stopLabel;
    std::unique_ptr<juce::TextEditor> stopNoteEditor;
    std::unique_ptr<juce::ToggleButton> arpResetButton;       // "Reset at every start"
    std::unique_ptr<juce::ToggleButton> startWithKeyButton;   // "Start/Stop with Keys"
    std::unique_ptr<juce::ToggleButton> detectNoteOffButton;  // "Stop with Note Off"
    std::unique_ptr<juce::ToggleButton> oneShotButton;
    std::unique_ptr<juce::ToggleButton> velocityButton;
    std::unique_ptr<juce::ToggleButton> softButton, linearButton, hardButton;

private:
    void rebuildComponents();
    void updateStopFieldEnabled();
    void setDefaults();

    juce::Label title;
    int boxX = 1, boxY = 1;

    // Covers the box behind the controls, so a click in the box's empty parts does not hide it.
    juce::Component boxArea;

    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
