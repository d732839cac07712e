/*
 * Asks for a pattern name in a box centred on a translucent overlay and checks that the name can
 * serve as a file name. The Save button and the Return key both lead to savePatternName, which
 * stores the field's text, shows any refusal under the buttons and sends the action message for an
 * accepted name. Listeners then fetch the stored name. Cancel, Escape and a press outside the box
 * hide the window without a message; an accepted name does not hide it here.
 */
#include "SetPatternNameWindow.h"

namespace
{
    bool isControlCharacter (juce::juce_wchar c) noexcept
    {
        // Covers 0x00 to 0x1f, delete at 0x7f and 0x80 to 0x9f; the no-break space at 0xa0 passes.
        return c < 0x20 || (c >= 0x7f && c < 0xa0);
    }

    // The window saves name + ".ptr" through a temporary file that adds "_temp" and up to
    // eight hex digits; file names end at 255 bytes.
    constexpr int maxNameBytes = 255 - 4 - 13;
}

SetPatternNameWindow::SetPatternNameWindow()
{
    saveButton.addListener (this);
    cancelButton.addListener (this);
    nameField.addListener (this);
    nameField.setMultiLine (false);

    layoutComponents();
    repaint();
    setAlwaysOnTop (true);
}

SetPatternNameWindow::~SetPatternNameWindow()
{
    nameField.removeListener (this);
    cancelButton.removeListener (this);
    saveButton.removeListener (this);
}

juce::String SetPatternNameWindow::checkPatternName (const juce::String& name)
{
    // The result is the text to show the user, and an empty string means the name is accepted. The
    // checks run from the specific to the general, so the first one that fails gives the clearest
    // message.
    if (name.isEmpty())
        return "Type a name for the pattern.";

    if (name == "." || name == "..")
        return "\".\" and \"..\" cannot be names.";

    // Tested before the check that quotes the offending character, so a message does not hold an
    // unprintable one.
    for (auto c : name)
        if (isControlCharacter (c))
            return "A name cannot hold control characters.";

    if (name.containsAnyOf ("/\\"))
        return "A name cannot hold / or \\.";

    // What createLegalFileName would remove: name the first such character.
    for (auto c : name)
    {
        const auto character = juce::String::charToString (c);

        // A character that createLegalFileName drops leaves an empty string. For "a:b" the colon
        // is the first to do so and is the one named.
        if (juce::File::createLegalFileName (character).isEmpty())
            return "A name cannot hold \"" + character + "\".";
    }

    // Every single character has passed by now, so a difference here means that the whole name was
    // shortened. The byte limit is 238 and counts UTF-8: 79 characters of three bytes make 237 and
    // fit, 80 make 240 and do not.
    if (juce::File::createLegalFileName (name) != name || (int) name.getNumBytesAsUTF8() > maxNameBytes)
        return "The name is too long.";

    return {};
}

void SetPatternNameWindow::showWindow()
{
    messageLabel.setText ({}, juce::dontSendNotification);
    setVisible (true);
    // Focus can only go to a component that is showing, so this must follow setVisible.
    nameField.grabKeyboardFocus();
}

void SetPatternNameWindow::setPatternName (const juce::String& name)
{
    nameField.setText (name, true);
}

void SetPatternNameWindow::mouseDown (const juce::MouseEvent&)
{
    // Only presses on the overlay get here: the click guard takes those inside the box.
    setVisible (false);
}

void SetPatternNameWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x805f5f5f));
    g.setColour (juce::Colour (0xff20201f));
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    updateSaveButton();
}

void SetPatternNameWindow::resized()
{
    box.setPosition ((getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2);
    // The children are placed relative to the box, so they have to be laid out again once it has
    // moved.
    layoutComponents();
}

void SetPatternNameWindow::layoutComponents()
{
    const auto bx = box.getX();
    const auto by = box.getY();

    // Added first in the list below, the guard lies under the controls and leaves them clickable.
    // Running the layout again keeps that order, as adding an existing child does not restack it.
    clickGuard.setBounds (bx, by, boxWidth, boxHeight);

    promptLabel.setBounds (bx + 12, by + 12, 172, 22);
    promptLabel.setFont (juce::Font ("Arial", "Bold", 16.0f));
    promptLabel.setText ("Set a name for this preset:", juce::dontSendNotification);
    promptLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d3d4));

    nameField.setBounds (bx + 15, by + 38, 200, 24);
    nameField.applyFontToAllText (juce::Font ("Arial", 15.0f, juce::Font::plain));
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff46494c));
    nameField.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd9dde4));
    nameField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa0a7ac));
    nameField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff55585a));
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffa0a7ac));

    cancelButton.setBounds (bx + 14, by + 72, 82, 22);
    saveButton.setBounds (bx + 135, by + 72, 82, 22);

    for (auto* button : { &cancelButton, &saveButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xb2ffffff));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    }

    // The refusal of a name, in the strip under the buttons.
    messageLabel.setBounds (bx + 12, by + 94, 206, 13);
    messageLabel.setFont (juce::Font ("Arial", 11.0f, juce::Font::plain));
    // A long refusal is squeezed to 70 percent of its width before it is cut, and without a border
    // the text gets the full 13 pixels of height.
    messageLabel.setMinimumHorizontalScale (0.7f);
    messageLabel.setBorderSize ({});
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe8a25a));

    for (auto* child : std::initializer_list<juce::Component*> { &clickGuard, &promptLabel, &nameField, &cancelButton, &saveButton, &messageLabel })
        addAndMakeVisible (child);
}

void SetPatternNameWindow::updateSaveButton()
{
    // Runs on text changes and also from paint, so Save is already off when the window first shows
    // an empty field.
    saveButton.setEnabled (nameField.getText().isNotEmpty());
}

void SetPatternNameWindow::savePatternName()
{
    // The stored name follows the field even when it is refused, as the window reads it
    // only on the message, which goes out for an accepted name alone.
    patternName = nameField.getText();

    const auto refusal = checkPatternName (patternName);
    messageLabel.setText (refusal, juce::dontSendNotification);

    if (refusal.isEmpty())
        sendActionMessage ("SavePatternButtonClicked");
}

void SetPatternNameWindow::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        savePatternName();
    else if (button == &cancelButton)
        setVisible (false);
}

void SetPatternNameWindow::textEditorTextChanged (juce::TextEditor&)
{
    messageLabel.setText ({}, juce::dontSendNotification);
    updateSaveButton();
}

void SetPatternNameWindow::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return works even while Save is disabled; an empty field then gets the "Type a name"
    // refusal.
    savePatternName();
}

void SetPatternNameWindow::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    setVisible (false);
}
