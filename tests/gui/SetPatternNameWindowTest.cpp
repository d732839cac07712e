// The pattern name dialog, driven as a user would: presses and keys through the window's
// peer. It sends "SavePatternButtonClicked" once per accepted name and refuses, in the box,
// any name that would not make a file inside the Patterns folder.
#include "PointerInput.h"
#include "SetPatternNameWindow.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    struct MessageLog : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override   { messages.add (message); }
        juce::StringArray messages;
    };

    /** The dialog as the main window holds it: a hidden child over the whole window. */
    struct DialogRig
    {
        // Building the window member has already made the dialog visible, so hiding it has to wait
        // for this body.
        DialogRig()
        {
            dialog.setBounds (0, 0, 912, 672);
            dialog.addActionListener (&log);
            dialog.setVisible (false);
        }

        // The log is declared last and so destroyed first; it must leave the dialog's listeners
        // before that.
        ~DialogRig()   { dialog.removeActionListener (&log); }

        /** Shown as "Save Pattern" shows it: an empty field with the focus. */
        void open()
        {
            // Clears the field only: the name confirmed earlier stays, as the Cancel and Escape
            // checks rely on.
            dialog.setPatternName ({});
            dialog.showWindow();
            pumpMessages();
        }

        // Turns a point relative to the box into one in the dialog, which fills the window, so the
        // result also serves for clicks: (100, 50) becomes (441, 332).
        juce::Point<int> inBox (int x, int y) const   { return dialog.getBox().getPosition().translated (x, y); }

        // Finds a control by where it is drawn, so a hidden or misplaced one is not found; null
        // also means that another type lies there. The dialog must be visible, as getComponentAt()
        // finds nothing in a hidden component.
        template <typename Type>
        Type* childAt (int x, int y)   { return dynamic_cast<Type*> (dialog.getComponentAt (inBox (x, y))); }

        // The offsets are the button's corner plus half its 82 by 22 size, which is its centre.
        juce::TextButton& save()   { return *childAt<juce::TextButton> (135 + 41, 72 + 11); }
        juce::TextEditor& field()  { return *childAt<juce::TextEditor> (15 + 5, 38 + 5); }

        void key (int keyCode)                 { pressKey (field(), keyCode); }
        void type (const juce::String& text)   { typeText (field(), text); }

        // The order matters: the window refers to the dialog from its constructor on, so the
        // dialog has to be built before it and destroyed after it.
        SetPatternNameWindow dialog;
        DesktopWindow window { dialog };
        MessageLog log;
    };
}

TEST (SetPatternNameWindow, LaysItsBoxOutInTheCentreOfTheWindow)
{
    DialogRig rig;
    EXPECT_FALSE (rig.dialog.isVisible());
    EXPECT_TRUE (rig.dialog.isAlwaysOnTop());
    // The box is 230 by 108 and centred: (912 - 230) / 2 = 341 and (672 - 108) / 2 = 282.
    EXPECT_EQ (rig.dialog.getBox(), juce::Rectangle<int> (341, 282, 230, 108));
    rig.open();

    auto* label = rig.childAt<juce::Label> (12 + 5, 12 + 5);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Set a name for this preset:");
    // The controls are placed in the dialog's coordinates rather than the box's, hence the added
    // 341 and 282.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (341 + 12, 282 + 12, 172, 22));

    auto* field = rig.childAt<juce::TextEditor> (15 + 5, 38 + 5);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (341 + 15, 282 + 38, 200, 24));
    EXPECT_FALSE (field->isMultiLine());

    auto* cancel = rig.childAt<juce::TextButton> (14 + 5, 72 + 5);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (341 + 14, 282 + 72, 82, 22));
    EXPECT_EQ (rig.save().getButtonText(), "Save");
    EXPECT_EQ (rig.save().getBounds(), juce::Rectangle<int> (341 + 135, 282 + 72, 82, 22));

    // The overlay is translucent grey, the box nearly black.
    const auto image = rig.dialog.createComponentSnapshot (rig.dialog.getLocalBounds(), false);
    const auto overlay = image.getPixelAt (10, 10);   // premultiplied in the image: allow rounding
    EXPECT_EQ (overlay.getAlpha(), 0x80);
    EXPECT_NEAR (overlay.getRed(), 0x5f, 3);
    EXPECT_NEAR (overlay.getBlue(), 0x5f, 3);
    // This point is right of the field, which ends at 215, and above the buttons, which start at
    // 72, so it shows bare box.
    EXPECT_EQ (image.getPixelAt (341 + 224, 282 + 54), juce::Colour (0xff20201f));
}

TEST (SetPatternNameWindow, SaveFollowsTheFieldAndEachConfirmationSendsOneMessage)
{
    DialogRig rig;
    rig.open();

    // The field takes the focus whenever the window has the system's focus (another test
    // process's window may hold it).
    if (rig.window.peer().isFocused())
    {
        EXPECT_TRUE (rig.field().hasKeyboardFocus (false));
    }

    EXPECT_FALSE (rig.save().isEnabled());

    // Return on an empty field sends nothing.
    rig.key (juce::KeyPress::returnKey);
    // Delivering what is queued gives a wrongly sent message the chance to arrive before the log
    // is found empty.
    deliverPostedMessages();
    EXPECT_TRUE (rig.log.messages.isEmpty());
    EXPECT_TRUE (rig.dialog.getPatternName().isEmpty());

    rig.type ("G");
    deliverPostedMessages();
    EXPECT_TRUE (rig.save().isEnabled());
    rig.key (juce::KeyPress::backspaceKey);
    deliverPostedMessages();
    EXPECT_FALSE (rig.save().isEnabled());

    rig.type ("Groove");
    deliverPostedMessages();
    EXPECT_TRUE (rig.dialog.getPatternName().isEmpty()) << "typing confirms nothing";
    rig.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.log.messages.isEmpty(); }));
    // The wait ends at the first message; delivering the rest lets a duplicate show up in the
    // exact comparison.
    deliverPostedMessages();
    EXPECT_EQ (rig.log.messages, juce::StringArray ("SavePatternButtonClicked"));
    EXPECT_EQ (rig.dialog.getPatternName(), "Groove");
    EXPECT_TRUE (rig.dialog.isVisible()) << "the window hides the dialog once it has saved";

    // The Save button, pressed where it is drawn.
    rig.type (" 2");
    // Saving left "Groove" in the field, so typing " 2" made it "Groove 2".
    rig.window.click (rig.save().getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return rig.log.messages.size() == 2; }));
    deliverPostedMessages();
    EXPECT_EQ (rig.log.messages.size(), 2);
    EXPECT_EQ (rig.dialog.getPatternName(), "Groove 2");

    // setPatternName notifies like typing, so Save follows it too.
    rig.dialog.setPatternName ({});
    deliverPostedMessages();
    EXPECT_FALSE (rig.save().isEnabled());
}

TEST (SetPatternNameWindow, PressesOutsideTheBoxCancelAndEscapeHide)
{
    DialogRig rig;

    struct Press { const char* where; juce::Point<int> point; bool hides; };
    // The first two points touch no control: (205, 20) is right of the prompt, which ends at 184,
    // and (3, 104) is below the buttons, which end at 94. Four pixels above the box already counts
    // as outside.
    const Press presses[] {
        { "on the box, clear of the controls", rig.inBox (205, 20), false },
        { "on the box's bottom-left corner", rig.inBox (3, 104), false },
        { "on the prompt", rig.inBox (40, 20), false },
        { "in the name field", rig.inBox (100, 50), false },
        { "on the overlay above the box", rig.inBox (100, -4), true },
        { "in the window's corner", { 5, 5 }, true },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.where);
        rig.open();
        rig.window.click (press.point);
        EXPECT_EQ (rig.dialog.isVisible(), ! press.hides);
    }

    // Cancel after typing keeps the name confirmed before.
    rig.open();
    rig.type ("Kept");
    rig.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([&] { return rig.log.messages.size() == 1; }));

    rig.open();
    rig.type ("Dropped");
    rig.window.click (rig.inBox (14 + 41, 72 + 11));
    EXPECT_FALSE (rig.dialog.isVisible());
    // open() emptied the field and "Dropped" was typed since, so getPatternName() gives the last
    // confirmed name and not the field's text.
    EXPECT_EQ (rig.dialog.getPatternName(), "Kept");

    rig.open();
    rig.type ("Dropped too");
    rig.key (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.dialog.isVisible(); }));
    EXPECT_EQ (rig.dialog.getPatternName(), "Kept");
    // Still the one message from "Kept": neither way out sends anything.
    EXPECT_EQ (rig.log.messages.size(), 1);
}

TEST (SetPatternNameWindow, RefusesNamesThatWouldNotMakeAFileInThePatternsFolder)
{
    struct Name { juce::String text; bool legal; juce::String mentions; };
    // Length is not counted in characters: 128 letters pass and 129 fail, but 100 euro signs fail
    // too, being 300 bytes in UTF-8. Three dots pass because only one or two dots alone name a
    // folder.
    const Name names[] {
        { "Groove", true, {} },
        { "Groove 2 (half time)", true, {} },
        { juce::CharPointer_UTF8 ("F\xc3\xbc\xc3\x9f\x65 & \xe2\x82\xac"), true, {} },
        { "a.b", true, {} },
        { "...", true, {} },
        { juce::String::repeatedString ("a", 128), true, {} },
        { "", false, {} },
        { ".", false, "." },
        { "..", false, ".." },
        { "../../x", false, {} },
        { "a/b", false, "/" },
        { "a\\b", false, "\\" },
        { "line\nbreak", false, "control" },
        { "tab\tstop", false, "control" },
        { juce::String::charToString (0x7f), false, "control" },
        { juce::String::charToString (0x85), false, "control" },
        { "a:b", false, ":" },
        { "why?", false, "?" },
        { "x*y", false, "*" },
        { "<b>", false, "<" },
        { "a|b", false, "|" },
        { "#1", false, "#" },
        { "me@home", false, "@" },
        { "one, two", false, "," },
        { "quote\"d", false, "\"" },
        { juce::String::repeatedString ("a", 129), false, "long" },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), 100), false, "long" },
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.text.toStdString());
        const auto message = SetPatternNameWindow::checkPatternName (name.text);
        EXPECT_EQ (message.isEmpty(), name.legal) << message;
        EXPECT_TRUE (message.contains (name.mentions)) << message;

        // A legal name stays one file, directly inside the folder, under its own name.
        if (name.legal)
        {
            // getChildFile() resolves separators and parent steps, so a name that led elsewhere
            // would change the parent. Only the last extension is stripped afterwards: "a.b"
            // becomes "a.b.ptr" and reads back as "a.b".
            const juce::File folder ("/patterns");
            const auto file = folder.getChildFile (name.text + ".ptr");
            EXPECT_EQ (file.getParentDirectory(), folder);
            EXPECT_EQ (file.getFileNameWithoutExtension(), name.text);
        }
    }
}

TEST (SetPatternNameWindow, ARefusedNameIsExplainedInTheBoxAndNotSent)
{
    DialogRig rig;
    rig.open();

    rig.type ("../../x");
    rig.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([&] { return rig.dialog.getMessage().isNotEmpty(); }));
    deliverPostedMessages();
    EXPECT_TRUE (rig.log.messages.isEmpty());
    EXPECT_TRUE (rig.dialog.isVisible());

    // The message sits in the box, and typing again clears it.
    auto* shown = rig.childAt<juce::Label> (20, 100);
    // y 100 lies below the buttons, which end at 94.
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getText(), rig.dialog.getMessage());
    EXPECT_TRUE (rig.dialog.getBox().contains (shown->getBounds()));

    // One character less leaves "../../", still not a legal name, so it is the edit itself that
    // clears the message and not a fresh check.
    rig.key (juce::KeyPress::backspaceKey);
    deliverPostedMessages();
    EXPECT_TRUE (rig.dialog.getMessage().isEmpty());

    // The Save button refuses the same way.
    rig.dialog.setPatternName ("a:b");
    // Save is enabled for "a:b" as for other text; the refusal comes when it is pressed.
    deliverPostedMessages();
    rig.window.click (rig.save().getBounds().getCentre());
    deliverPostedMessages();
    EXPECT_TRUE (rig.log.messages.isEmpty());
    EXPECT_TRUE (rig.dialog.getMessage().contains (":"));

    // And a legal name goes out.
    rig.dialog.setPatternName ("a-b");
    deliverPostedMessages();
    rig.window.click (rig.save().getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return rig.log.messages.size() == 1; }));
    EXPECT_EQ (rig.dialog.getPatternName(), "a-b");
}
