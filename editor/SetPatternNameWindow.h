#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialog in which the user names the pattern to save: a translucent overlay over the
    whole window with a small box in its centre. It sends "SavePatternButtonClicked" for a
    name it accepts and never writes files itself. Message thread. */
class SetPatternNameWindow : public juce::Component,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener,
                             public juce::ActionBroadcaster
{
public:
    static constexpr int boxWidth = 230;
    static constexpr int boxHeight = 108;

    SetPatternNameWindow();
    ~SetPatternNameWindow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    /** Shows the dialog with the keyboard focus in the name field. */
    void showWindow();

    /** Sets the field's text, notifying as typing would, so the Save button follows. */
    void setPatternName (const juce::String& name);

    /** The last name confirmed with Save or Return, not the field's current text. */
    juce::String getPatternName() const   { return patternName; }

    /** Empty for a name that can be a pattern file's name inside the Patterns folder as it
        stands; otherwise what is wrong with it, for the user. */
    static juce::String checkPatternName (const juce::String& name);

    /** The refusal shown in the box; empty while there is none. */
    juce::String getMessage() const   { return messageLabel.getText(); }

    /** The box, in the dialog's coordinates. */
    juce::Rectangle<int> getBox() const   { return box; }

private:
    void layoutComponents();
    void updateSaveButton();
    void savePatternName();

    juce::TextButton saveButton { "Save" };
    juce::TextButton cancelButton { "Cancel" };
    juce::Label promptLabel;
    juce::TextEditor nameField;

    // Takes the presses inside the box that miss the controls, which would otherwise
    // reach the overlay and close the dialog.
    juce::Component clickGuard;
    juce::Label messageLabel;

    juce::String patternName;
    juce::Rectangle<int> box { 1, 1, boxWidth, boxHeight };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetPatternNameWindow)
};
