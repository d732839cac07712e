// The settings dialog against the product settings file: note-name normalisation, the curve
// buttons, Cancel / Save / Default and where clicks land.
#include "GuiTestSupport.h"

#include "MarlithSettingsStore.h"
#include "SettingsWindow.h"

#include <gtest/gtest.h>

namespace
{
    using qx41test::deliverPostedMessages;
    using qx41test::pumpUntil;

    // Keeps every message in arrival order, duplicates included, so comparing the whole array
    // checks the text and the number of messages at once.
    struct MessageLog : public juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override   { messages.add (message); }

        juce::StringArray messages;
    };

    // Asks the store for its path, so the tests delete and inspect the same file that a store
    // reads and writes.
    juce::File productSettingsFile()
    {
        return juce::File (MarlithSettingsStore().getProductSettingsFile());
    }

    // A value no key is ever saved with: a key that was not written reads as this.
    constexpr int missing = -9999;

    // Loads the file into a new store on each call, so the result is what reached the disk and not
    // a value held by the dialog. A key that is absent gives -9999, which stays distinct from -1,
    // the value saved for a field without a valid note.
    int storedInt (const juce::String& key)
    {
        MarlithSettingsStore store;
        store.loadProductSettings();
        return store.getProductInt (key, missing);
    }

    // Every value here differs from what the Default button sets (36, 38, 42, 44, 46, 72, 74 and
    // the opposite switches, with linear as the curve). A field that Default failed to reset would
    // therefore show up.
    const SettingsWindow::Values userValues {
        { 35, 37, 39, 41, 43 }, 48, 50,
        true, true, false, false,   // start with keys, stop with note off, reset at start, one shot
        false, 2,                   // velocity off, soft curve
    };

    // GoogleTest builds a new fixture for each test, so host, dialog and log start fresh, while
    // the settings file on disk is shared and has to be cleared. The dialog lives as a child of a
    // plain host component; tests change it through setValues(), the fields or click(), let the
    // messages arrive, then look at the widgets, the kept notes, the log and the file.
    class SettingsWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Removes what an earlier test saved. The tests that expect no file after Cancel or an
            // outside click depend on this.
            productSettingsFile().deleteFile();
            // The size has to be set before the dialog copies the host's bounds, and boxX and boxY
            // below are computed from the same 912 x 672.
            host.setSize (912, 672);
            // addChildComponent leaves the dialog hidden, so a test about hiding must call
            // setVisible (true) first or it would pass without any effect.
            host.addChildComponent (dialog);
            dialog.setBounds (host.getLocalBounds());
            dialog.addActionListener (&log);
        }

        void TearDown() override
        {
            // The log is declared after the dialog and so is destroyed before it; removing it here
            // keeps the dialog from holding a pointer to a dead listener.
            dialog.removeActionListener (&log);
        }

        /** Lets the asynchronous text-change messages, and what they post in turn, arrive. */
        static void settle()
        {
            deliverPostedMessages();
            deliverPostedMessages();
        }

        /** The click arrives as a message, and the dialog tells its listener with another. */
        void click (juce::Button& button)
        {
            button.triggerClick();
            settle();
        }

        /** The texts of the seven fields: the five drums, then start and stop. */
        juce::StringArray fieldTexts() const
        {
            juce::StringArray texts;

            for (auto& editor : dialog.drumNoteEditors)
                texts.add (editor->getText());

            texts.add (dialog.startNoteEditor->getText());
            texts.add (dialog.stopNoteEditor->getText());
            return texts;
        }

        // Uses the same order as fieldTexts(), five drums, then start and stop. These members
        // follow typed text only once its change message has been handled, so let messages arrive
        // before calling this.
        std::vector<int> notes() const
        {
            std::vector<int> all (dialog.drumNotes.begin(), dialog.drumNotes.end());
            all.push_back (dialog.startNote);
            all.push_back (dialog.stopNote);
            return all;
        }

        // Members are destroyed in reverse order, so the host outlives the dialog that is its
        // child.
        juce::Component host;
        SettingsWindow dialog;
        MessageLog log;
    };

    // Origin of the box in the 912 x 672 dialog.
    constexpr int boxX = (912 - 437) / 2;
    // Integer division drops the half: 409 / 2 gives 204, and likewise boxX is 475 / 2 = 237.
    constexpr int boxY = (672 - 263) / 2;
}

TEST_F (SettingsWindowTest, TypedNamesAreNormalisedAndMappedToNotes)
{
    struct Case { const char* typed; const char* shown; int note; };

    // A note is (octave + 2) * 12 plus the semitone, so "db3" gives 5 * 12 + 1 = 61 and "g#8"
    // gives 128, one past the top, hence -1. The shown spelling is fixed for each black key: C#,
    // Ab and Bb here, whichever way it was typed.
    const Case cases[] {
        { "db3", "C#3", 61 },
        { "cb4", "B4", 83 },      // the octave stays as typed
        { "b#3", "C3", 60 },
        { "e#2", "F2", 53 },
        { "fb0", "E0", 28 },
        { "a#-2", "Bb-2", 10 },
        { "g#8", "Ab8", -1 },     // above G8
        { "C9", "C9", -1 },
        { "C#-10", "C#-1", 13 },  // cut to four characters
        { "G8", "G8", 127 },
        { "c-2", "C-2", 0 },
        { "xyz", "Xyz", -1 },
        { "hello", "Hell", -1 },
        { "", "", -1 },
    };

    auto& editor = *dialog.drumNoteEditors[0];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);

        // Start from a different text and a note the case does not expect.
        editor.setText (juce::String (c.typed).isEmpty() ? "D3" : "", false);
        // 999 is no expected result, so a handler that never ran cannot pass by chance, least of
        // all in the cases that expect -1.
        dialog.drumNotes[0] = 999;

        // Passing true sends the change message that starts the normalising; the reset above
        // passes false to stay silent. TextEditor ignores a text equal to its present one, which
        // is why the empty case starts from "D3".
        editor.setText (c.typed, true);
        // Stops as soon as both results match. If they never do, the checks below still run and
        // report the actual values; settle() then shows whether the result holds after further
        // messages.
        pumpUntil ([&] { return editor.getText() == c.shown && dialog.drumNotes[0] == c.note; });
        settle();

        EXPECT_EQ (editor.getText(), juce::String (c.shown));
        EXPECT_EQ (dialog.drumNotes[0], c.note);
    }
}

TEST_F (SettingsWindowTest, EachFieldSetsItsOwnNote)
{
    std::vector<juce::TextEditor*> editors;

    for (auto& editor : dialog.drumNoteEditors)
        editors.push_back (editor.get());

    // Must be appended in the order notes() uses, since the expected numbers are matched by
    // position.
    editors.push_back (dialog.startNoteEditor.get());
    editors.push_back (dialog.stopNoteEditor.get());

    const char* const typed[] { "c1", "d1", "e1", "f1", "g1", "a1", "b1" };

    // All seven texts are set before any message is delivered, and each maps to a different note,
    // so a field that wrote to another field's note would be noticed.
    for (size_t i = 0; i < editors.size(); ++i)
        editors[i]->setText (typed[i], true);

    pumpUntil ([&] { return notes() == std::vector<int> { 36, 38, 40, 41, 43, 45, 47 }; });
    EXPECT_EQ (notes(), (std::vector<int> { 36, 38, 40, 41, 43, 45, 47 }));
}

TEST_F (SettingsWindowTest, NotesAreShownByNameAndOutOfRangeAsEmpty)
{
    // 0 and 127 are the ends of the valid range; 128, -1, -5 and 1000 lie outside it. The switches
    // not listed keep the defaults of Values.
    dialog.setValues ({ { 0, 60, 127, 128, -1 }, -5, 1000 });
    EXPECT_EQ (fieldTexts(), (juce::StringArray { "C-2", "C3", "G8", "", "", "", "" }));

    // An empty field holds no note.
    settle();
    // The numbers passed in do not survive: 128, -5 and 1000 all become -1, the same as for a
    // field emptied by typing.
    EXPECT_EQ (notes(), (std::vector<int> { 0, 60, 127, -1, -1, -1, -1 }));
}

TEST_F (SettingsWindowTest, StopFieldIsEnabledExactlyWithoutStopOnNoteOff)
{
    auto values = SettingsWindow::Values();
    values.detectNoteOff = true;
    dialog.setValues (values);
    // Checked without settle(), so setValues() has to update the enabled state before it returns.
    EXPECT_FALSE (dialog.stopNoteEditor->isEnabled());

    click (*dialog.detectNoteOffButton);
    EXPECT_TRUE (dialog.stopNoteEditor->isEnabled());

    click (*dialog.detectNoteOffButton);
    EXPECT_FALSE (dialog.stopNoteEditor->isEnabled());
}

TEST_F (SettingsWindowTest, CurveButtonsAreOneChoiceAndFollowVelocity)
{
    // Order is soft, linear, hard. Reading all three together also catches two curves being on at
    // once.
    auto curves = [this]
    {
        return std::vector<bool> { dialog.softButton->getToggleState(), dialog.linearButton->getToggleState(),
                                   dialog.hardButton->getToggleState() };
    };

    dialog.setValues ({});
    EXPECT_EQ (curves(), (std::vector<bool> { false, true, false }));

    click (*dialog.softButton);
    EXPECT_EQ (curves(), (std::vector<bool> { true, false, false }));

    // A plain toggle would switch off on a second click and leave no curve chosen.
    click (*dialog.softButton);
    EXPECT_EQ (curves(), (std::vector<bool> { true, false, false })) << "the chosen curve stays on";

    click (*dialog.hardButton);
    EXPECT_EQ (curves(), (std::vector<bool> { false, false, true }));

    // Velocity is on by default, so the first click turns it off and the second on again. Hard was
    // chosen beforehand because linear is the default, and a reset to the default would otherwise
    // go unnoticed.
    for (const bool velocity : { false, true })
    {
        click (*dialog.velocityButton);
        // The remaining checks compare against this state, so the test stops here if the click did
        // not toggle it.
        ASSERT_EQ (dialog.velocityButton->getToggleState(), velocity);

        for (auto* curve : { dialog.softButton.get(), dialog.linearButton.get(), dialog.hardButton.get() })
        {
            EXPECT_EQ (curve->isEnabled(), velocity);
            EXPECT_EQ (curve->findColour (juce::ToggleButton::textColourId),
                       juce::Colour (velocity ? 0xffc8c8c8 : 0xff9a9a9a));
        }

        EXPECT_EQ (curves(), (std::vector<bool> { false, false, true })) << "velocity keeps the chosen curve";
    }
}

TEST_F (SettingsWindowTest, CancelHidesWithoutWriting)
{
    // Gives the dialog values that differ from the defaults, so there is something Cancel could
    // have written.
    dialog.setValues (userValues);
    dialog.setVisible (true);

    click (*dialog.cancelButton);

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (productSettingsFile().exists());
    EXPECT_TRUE (log.messages.isEmpty());
}

TEST_F (SettingsWindowTest, SaveWritesTheFieldsAndTellsTheWindowOnce)
{
    // A key the dialog does not own, written by someone else after the dialog last saved,
    // must survive its next save.
    dialog.saveSettings();
    {
        // A separate store stands for the other writer. The dialog has already saved once, so if
        // it wrote back only the keys it knew from then, WindowSize would be lost.
        MarlithSettingsStore store;
        store.setProductDouble ("WindowSize", 1.5);
        ASSERT_TRUE (store.saveProductSettings());
    }

    dialog.setValues (userValues);
    // "zz" is no note name, so -1 must be stored and not the 37 set just before. settle() lets the
    // field's handler run before Save reads the note.
    dialog.drumNoteEditors[1]->setText ("zz", true);
    settle();

    click (*dialog.saveButton);
    pumpUntil ([this] { return ! log.messages.isEmpty(); });
    // One more round after the first message, so that a second one would be in the log when it is
    // compared.
    deliverPostedMessages();

    EXPECT_EQ (log.messages, juce::StringArray { "SettingsUpdated" });

    // Dynamic is 2 although Velocity is 0: switching velocity off does not discard the curve.
    const std::pair<const char*, int> expected[] {
        { "KickNote", 35 }, { "SnareNote", -1 }, { "HiHat1Note", 39 }, { "HiHat2Note", 41 }, { "CymbalNote", 43 },
        { "StartNote", 48 }, { "StopNote", 50 }, { "StartWithKey", 1 }, { "DetectNoteOff", 1 }, { "ArpReset", 0 },
        { "Velocity", 0 }, { "Dynamic", 2 }, { "OneShot", 0 },
    };

    for (const auto& [key, value] : expected)
        EXPECT_EQ (storedInt (key), value) << key;

    MarlithSettingsStore store;
    // The fallback 0.0 differs from 1.5, so a lost key fails here.
    EXPECT_EQ (store.getProductDouble ("WindowSize", 0.0), 1.5);
}

TEST_F (SettingsWindowTest, SaveStoresTheChosenCurve)
{
    // The stored numbers are 0 for linear, 1 for hard and 2 for soft.
    struct Case { int dynamicMode; bool velocity; int stored; };

    // 7 selects no curve in a dialog that never had one on: stored as hard.
    const Case cases[] { { 2, true, 2 }, { 0, true, 0 }, { 1, true, 1 }, { 2, false, 2 }, { 7, true, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dynamicMode);

        // The shared dialog would still have the curve of the previous case switched on, and the
        // case with 7 needs one where none was. Leaving the loop body destroys it, which also
        // takes it out of the host.
        SettingsWindow fresh;
        host.addChildComponent (fresh);
        fresh.setBounds (host.getLocalBounds());

        auto values = SettingsWindow::Values();
        values.dynamicMode = c.dynamicMode;
        values.velocity = c.velocity;
        fresh.setValues (values);
        settle();

        fresh.saveSettings();
        EXPECT_EQ (storedInt ("Dynamic"), c.stored);
    }
}

TEST_F (SettingsWindowTest, DefaultResetsFieldsAndFileAndTellsTheWindow)
{
    dialog.setValues (userValues);
    dialog.setVisible (true);
    settle();

    click (*dialog.defaultButton);
    pumpUntil ([this] { return ! log.messages.isEmpty(); });
    // The message may arrive before the change messages of the refilled fields, and notes() is
    // read below.
    settle();

    EXPECT_EQ (log.messages, juce::StringArray { "SettingsDefaulted" });
    // Unlike Cancel, Default leaves the dialog open.
    EXPECT_TRUE (dialog.isVisible());

    EXPECT_EQ (fieldTexts(), (juce::StringArray { "C1", "D1", "F#1", "Ab1", "Bb1", "C4", "D4" }));
    EXPECT_EQ (notes(), (std::vector<int> { 36, 38, 42, 44, 46, 72, 74 }));
    // userValues had stop on note off switched on, which disables this field, so Default has to
    // enable it again.
    EXPECT_TRUE (dialog.stopNoteEditor->isEnabled());

    const std::pair<juce::ToggleButton*, bool> toggles[] {
        { dialog.arpResetButton.get(), true }, { dialog.detectNoteOffButton.get(), false },
        { dialog.startWithKeyButton.get(), false }, { dialog.oneShotButton.get(), true },
        { dialog.velocityButton.get(), true }, { dialog.softButton.get(), false },
        { dialog.linearButton.get(), true }, { dialog.hardButton.get(), false },
    };

    for (const auto& [button, on] : toggles)
        EXPECT_EQ (button->getToggleState(), on) << button->getButtonText();

    EXPECT_TRUE (dialog.softButton->isEnabled()) << "velocity is on again";

    // The file holds the defaults without a click on Save.
    const std::pair<const char*, int> expected[] {
        { "KickNote", 36 }, { "SnareNote", 38 }, { "HiHat1Note", 42 }, { "HiHat2Note", 44 }, { "CymbalNote", 46 },
        { "StartNote", 72 }, { "StopNote", 74 }, { "StartWithKey", 0 }, { "DetectNoteOff", 0 }, { "ArpReset", 1 },
        { "Velocity", 1 }, { "Dynamic", 0 }, { "OneShot", 1 },
    };

    for (const auto& [key, value] : expected)
        EXPECT_EQ (storedInt (key), value) << key;
}

TEST_F (SettingsWindowTest, BoxIsCentredAndRebuiltOnResize)
{
    // With boxX 237 and boxY 204 this is (488, 432).
    EXPECT_EQ (dialog.cancelButton->getBounds(), juce::Rectangle<int> (boxX + 251, boxY + 228, 55, 24));
    EXPECT_EQ (dialog.drumNoteEditors[4]->getBounds(), juce::Rectangle<int> (boxX + 90, boxY + 57 + 128, 32, 24));
    EXPECT_EQ (dialog.hardButton->getBounds(), juce::Rectangle<int> (boxX + 352, boxY + 159, 120, 24));

    dialog.setValues (userValues);
    // Lets the field handlers finish, so the notes the rebuild will show are the ones from
    // userValues.
    settle();

    // An odd size: the half is truncated. The new fields show the kept notes; new toggles start off.
    dialog.setBounds (0, 0, 600, 401);
    // x is 163 / 2 = 81, plus 371 = 452; y is 138 / 2 = 69, plus 228 = 297. The button is read
    // from the dialog again because the resize replaced the earlier one.
    EXPECT_EQ (dialog.saveButton->getBounds(), juce::Rectangle<int> ((600 - 437) / 2 + 371, (401 - 263) / 2 + 228, 55, 24));
    EXPECT_EQ (fieldTexts(), (juce::StringArray { "B0", "C#1", "Eb1", "F1", "G1", "C2", "D2" }));
    // This switch was on in userValues. Notes survive a resize, switch states do not, so a caller
    // that resizes has to set the values again.
    EXPECT_FALSE (dialog.startWithKeyButton->getToggleState());
}

TEST_F (SettingsWindowTest, AClickOutsideTheBoxHidesItAndInsideDoesNot)
{
    // getComponentAt() finds nothing in a component that is not visible.
    host.setVisible (true);

    struct Case { int x, y; bool staysVisible; };

    // The box's empty corners and the dimmed area just beside them.
    const Case cases[] {
        { boxX + 1, boxY + 240, true },   { boxX - 1, boxY + 240, false },
        { boxX + 436, boxY + 1, true },   { boxX + 437, boxY + 1, false },
        { boxX + 20, boxY + 262, true },  { boxX + 20, boxY + 263, false },
        { 5, 5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // An earlier case may have hidden the dialog, so each one starts by showing it.
        dialog.setVisible (true);

        // The press goes where JUCE's pointer handling sends it: the deepest component that
        // takes clicks at that point.
        auto* target = host.getComponentAt (juce::Point<int> (c.x, c.y));
        ASSERT_NE (target, nullptr);

        // A mouse event carries coordinates relative to its component, while the cases are given
        // in the host's.
        const auto position = target->getLocalPoint (&host, juce::Point<int> (c.x, c.y)).toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), position,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, target, target, now, position, now, 1, false);
        // Calls the handler directly, since the host is not in a desktop window that would receive
        // real input. Mouse listeners attached to the target are not told this way.
        target->mouseDown (press);
        settle();

        EXPECT_EQ (dialog.isVisible(), c.staysVisible);
    }

    EXPECT_FALSE (productSettingsFile().exists()) << "hiding does not save";
    EXPECT_TRUE (log.messages.isEmpty());
}
