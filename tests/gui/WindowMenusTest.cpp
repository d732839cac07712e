// The tempo and patterns menus of the main window, the pattern name dialog's way into the
// pattern files, and the MIDI drag-out through the window.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // Looks at direct children only, in child order, and returns the first of the wanted type. A
    // given text must equal the component's name or, for a button, its label; an empty text
    // accepts the first child of the type. The result is nullptr when nothing matches.
    template <typename Type>
    Type* childOfType (juce::Component& parent, const juce::String& text = {})
    {
        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<Type*> (child))
                if (text.isEmpty() || child->getName() == text || (dynamic_cast<juce::Button*> (child) != nullptr
                                                                   && dynamic_cast<juce::Button*> (child)->getButtonText() == text))
                    return typed;

        return nullptr;
    }

    // Reads all 32 steps whatever the step count is, so a test also sees the steps that lie beyond
    // the count.
    juce::String engineRow (QX41AudioProcessor& processor, int row)
    {
        juce::String text;

        for (int step = 0; step < 32; ++step)
            text << (processor.arpeggiator.getStep (row, step) ? "x" : ".");

        return text;
    }

    // Turns a step on for an x and off for any other character. The loop indexes the string from 0
    // to 31, so it needs 32 characters. Only the engine is written; a test that needs the window's
    // grid to match calls initialiseComponents afterwards.
    void setEngineRow (QX41AudioProcessor& processor, int row, const juce::String& steps)
    {
        for (int step = 0; step < 32; ++step)
            processor.arpeggiator.setStep (row, step, steps[step] == 'x');
    }

    /** A window whose grid and count start from the given engine state. */
    struct PatternWindow : OpenWindow
    {
        // The same 32-character string goes into all five rows, and an empty one stands for five
        // silent rows. The engine has to be filled before initialiseComponents, which is where the
        // window picks its state up.
        explicit PatternWindow (int count = 32, const juce::String& rows = {})
        {
            // A pattern left by an earlier test would appear in the menu and upset the tests that
            // compare the whole list or count files.
            emptyFolder (patternsFolder());

            for (int row = 0; row < 5; ++row)
                setEngineRow (processor, row, rows.isEmpty() ? juce::String::repeatedString (".", 32) : rows);

            // The count is held twice, by the processor and by the engine. Both are set, so that
            // window and engine start from the same number.
            processor.stepCount = count;
            processor.arpeggiator.stepCount = count;
            window().initialiseComponents();
            pumpMessages (20);
        }

        /** Types a name into the pattern dialog and presses its Save button. */
        void saveAs (const juce::String& name)
        {
            auto& dialog = window().patternNameWindow;
            // The button passed along decides which menu an id belongs to: 101 opens the name
            // dialog here, but means 1/2 under the tempo button.
            window().menuItemChosen (101, &window().patternsButton);
            EXPECT_TRUE (dialog.isVisible());

            auto* field = childOfType<juce::TextEditor> (dialog);
            EXPECT_EQ (field->getText(), juce::String()) << "the dialog opens with an empty name";
            dialog.setPatternName (name);   // the field's text, control characters included
            // Anything the text change has posted must land before the click, so that Save works
            // with the name just typed.
            deliverPostedMessages();
            childOfType<juce::TextButton> (dialog, "Save")->triggerClick();

            // The click arrives as a message, and the dialog tells the window with another.
            deliverPostedMessages();
            deliverPostedMessages();
        }

        // Reads the menu as it was last built and does not rebuild it, so a test can tell whether
        // saving refreshed it. The list is empty if the item or its submenu is absent.
        juce::StringArray listedPatterns() const
        {
            juce::StringArray names;

            if (const auto* load = findMenuItem (window().patternsMenu, { "Load Pattern" }); load != nullptr && load->subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator it (*load->subMenu); it.next();)
                    names.add (it.getItem().text);

            return names;
        }
    };

    /** Every pattern file under the documents folder, wherever it went. */
    juce::Array<juce::File> allPatternFiles()
    {
        // The search is recursive and starts above the patterns folder, so a name such as
        // "../../escape" cannot put a file elsewhere under the documents folder unnoticed.
        return documentsFolder().findChildFiles (juce::File::findFiles, true, "*.ptr");
    }
}

//==============================================================================
TEST (WindowTempoMenu, EachItemSetsRateTripletAndLabel)
{
    // The ids run in pairs of plain and triplet after BAR, which has no triplet. The rate is (id -
    // 99) / 2 in whole numbers, so 108 gives 9 / 2 = 4 and, being the even id of its pair, the
    // triplet: 1/16T.
    struct Case { int id; int rate; bool triplet; const char* label; };

    PatternWindow open;
    auto& window = open.window();

    for (const auto c : { Case { 100, 0, false, "Tempo: BAR" }, Case { 101, 1, false, "Tempo: 1/2" }, Case { 102, 1, true, "Tempo: 1/2T" },
                          Case { 103, 2, false, "Tempo: 1/4" }, Case { 104, 2, true, "Tempo: 1/4T" }, Case { 105, 3, false, "Tempo: 1/8" },
                          Case { 106, 3, true, "Tempo: 1/8T" }, Case { 107, 4, false, "Tempo: 1/16" }, Case { 108, 4, true, "Tempo: 1/16T" },
                          Case { 109, 5, false, "Tempo: 1/32" }, Case { 110, 5, true, "Tempo: 1/32T" } })
    {
        window.menuItemChosen (c.id, &window.tempoButton);
        EXPECT_EQ (open.processor.rateIndex.load(), c.rate) << c.label;
        EXPECT_EQ (open.processor.triplet.load(), c.triplet) << c.label;
        EXPECT_EQ (window.tempoLabel.getText(), c.label);
        // Comparing the whole list of ticked ids also proves that the tick of the previous round
        // is gone.
        EXPECT_EQ (tickedIds (window.tempoMenu), juce::Array<int> { c.id }) << c.label;

        // The label read back from the processor (a preset pick) says the same.
        window.tempoLabel.setText ({}, juce::dontSendNotification);
        // The label was blanked just before, so the text checked next can come only from this
        // call, which has to work from rateIndex and triplet alone.
        window.updateTempoLabel();
        EXPECT_EQ (window.tempoLabel.getText(), c.label);
        EXPECT_EQ (tickedIds (window.tempoMenu), juce::Array<int> { c.id }) << c.label;
    }

    // A dismissed menu changes nothing.
    window.menuItemChosen (0, &window.tempoButton);
    // These are the values of 110, the last case of the loop. Id 0 is what a JUCE popup menu
    // reports when it closes without a choice.
    EXPECT_EQ (open.processor.rateIndex.load(), 5);
    EXPECT_TRUE (open.processor.triplet.load());
}

// No menu item stands for rate 0 with triplet on, so there is neither a label to show nor an item
// to tick. The old text stays, but the old tick must go.
TEST (WindowTempoMenu, RateZeroWithTripletLeavesTheLabelAndTicksNothing)
{
    PatternWindow open;
    auto& window = open.window();
    // Gives the label and the ticks a known state, so the checks can tell a label left alone from
    // one that was written again.
    window.tempoMenuItemChosen (103);

    // Both values are set directly because no choice in the tempo menu leads to this combination.
    open.processor.rateIndex = 0;
    open.processor.triplet = true;
    window.updateTempoLabel();
    EXPECT_EQ (window.tempoLabel.getText(), "Tempo: 1/4");
    EXPECT_TRUE (tickedIds (window.tempoMenu).isEmpty());
}

//==============================================================================
TEST (WindowPatternsMenu, SaveThroughTheNameDialogWritesTheFileAndListsIt)
{
    PatternWindow open (12, "x...x...x...x...x...x...x...x...");
    auto& window = open.window();
    open.saveAs ("Four On The Floor");

    const auto file = open.patternsFolder().getChildFile ("Four On The Floor.ptr");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (window.patternNameWindow.isVisible());
    EXPECT_TRUE (open.listedPatterns().contains ("Four On The Floor"));
    EXPECT_TRUE (open.dialogs->notes.empty());

    // The file holds the pattern: reading it back restores the rows and the count.
    setEngineRow (open.processor, 0, juce::String::repeatedString (".", 32));
    // Row 0 and the count are both changed before the read, so a read that did nothing would fail
    // the two checks below.
    open.processor.stepCount = 3;
    open.processor.readPatternFile (file.getFullPathName());
    // All 32 steps return although the count is 12: the file keeps the steps beyond the count as
    // well.
    EXPECT_EQ (engineRow (open.processor, 0), "x...x...x...x...x...x...x...x...");
    EXPECT_EQ (open.processor.stepCount.load(), 12);
}

// A legal name must add exactly one file, close the dialog and appear in the menu. An illegal one
// must add no file and leave the dialog open with a message.
TEST (WindowPatternsMenu, TheNameTableDecidesWhatIsWritten)
{
    struct Case { const char* name; bool legal; };

    PatternWindow open;
    auto& window = open.window();

    for (const auto c : { Case { "Groove", true }, Case { "My Beat 2", true }, Case { "a/b", false }, Case { "a\\b", false },
                          Case { "..", false }, Case { ".", false }, Case { "../../escape", false }, Case { "a:b", false },
                          Case { "tab\tname", false }, Case { "x?", false } })
    {
        // Taken afresh in each round, because the legal names earlier in the table have already
        // added files.
        const auto before = allPatternFiles().size();
        open.saveAs (c.name);

        const auto file = open.patternsFolder().getChildFile (juce::String (c.name) + ".ptr");

        if (c.legal)
        {
            EXPECT_TRUE (file.existsAsFile()) << c.name;
            EXPECT_EQ (allPatternFiles().size(), before + 1) << c.name;
            EXPECT_FALSE (window.patternNameWindow.isVisible()) << c.name;
            EXPECT_TRUE (open.listedPatterns().contains (c.name)) << c.name;
        }
        else
        {
            EXPECT_EQ (allPatternFiles().size(), before) << c.name;
            EXPECT_FALSE (documentsFolder().getChildFile ("Veldrimark/Presets/escape.ptr").exists()) << c.name;
            EXPECT_TRUE (window.patternNameWindow.isVisible()) << c.name << ": the dialog stays to say why";
            EXPECT_TRUE (window.patternNameWindow.getMessage().isNotEmpty()) << c.name;
            // A refused name leaves the dialog open. It is hidden by hand so that the next saveAs
            // really has to open it, with an empty field.
            window.patternNameWindow.setVisible (false);
        }
    }

    // No name occurs twice in the table, so nothing is there to overwrite, and an illegal name
    // must be refused without a question.
    EXPECT_TRUE (open.dialogs->questions.empty());
}

TEST (WindowPatternsMenu, AnExistingPatternIsOverwrittenOnlyAfterOk)
{
    PatternWindow open (16, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.");
    auto& window = open.window();
    open.saveAs ("Groove");
    const auto file = open.patternsFolder().getChildFile ("Groove.ptr");
    const auto original = file.loadFileAsString();
    ASSERT_TRUE (original.isNotEmpty());

    // The engine must differ from the saved file. Otherwise a second save would write the same
    // text and the comparison could not tell OK from Cancel.
    setEngineRow (open.processor, 0, juce::String::repeatedString ("x", 32));

    // Cancel has to come first: it leaves the original text in place for the OK round to replace.
    for (const auto ok : { false, true })
    {
        // Drops the question of the previous round, so that entry 0 belongs to this save.
        open.dialogs->questions.clear();
        open.saveAs ("Groove");
        ASSERT_EQ (open.dialogs->questions.size(), 1u);
        EXPECT_EQ (open.dialogs->questions[0].title, "Overwrite");
        EXPECT_EQ (open.dialogs->questions[0].message, "Are you sure you want to overwrite Groove?");

        // The dialog is closed and the menu rebuilt before the answer.
        EXPECT_FALSE (window.patternNameWindow.isVisible());
        // The question does not block. The save has returned to the test, yet nothing may be
        // written until the answer arrives.
        EXPECT_EQ (file.loadFileAsString(), original);
        open.dialogs->answer (ok);
        // The file must still equal the original after Cancel and must differ from it after OK.
        EXPECT_EQ (file.loadFileAsString() == original, ! ok) << (ok ? "OK" : "Cancel");
    }

    EXPECT_EQ (open.listedPatterns(), juce::StringArray ("Groove"));
}

TEST (WindowPatternsMenu, LoadingASixteenStepFileLightsOneToSixteen)
{
    PatternWindow open (16, "x..x..x..x..x..x..x..x..x..x..x.");
    auto& window = open.window();
    // Rate and triplet are set before the file is written, so the 1/16T label at the end shows
    // that they travelled through the file.
    open.processor.rateIndex = 4;
    open.processor.triplet = true;
    // Step 5 is off in the shared row string, whose x marks fall on 0, 3, 6 and so on. This extra
    // step sets row 3 apart and shows that a row gets its own data back.
    open.processor.arpeggiator.setStep (3, 5, true);
    open.processor.writePatternFile (open.patternsFolder().getChildFile ("Sixteen.ptr").getFullPathName());

    // Another pattern, length and rate in the processor before the load.
    for (int row = 0; row < 5; ++row)
        setEngineRow (open.processor, row, juce::String::repeatedString (".", 32));

    // Leaves the tempo at 1/2, so that a load which ignored the rate would show in the label.
    window.tempoMenuItemChosen (101);
    open.processor.stepCount = 32;
    open.processor.arpeggiator.stepCount = 32;
    window.initialiseComponents();
    window.showPatternsMenu();

    // Menu ids of files are list positions counted from 1. A name not found gives -1 + 1 = 0, the
    // id of a dismissed menu, so the assertion stops the test before it is used.
    const auto id = window.patternNames.indexOf ("Sixteen") + 1;
    ASSERT_GT (id, 0);
    window.menuItemChosen (id, &window.patternsButton);
    // Engine and grid may reach the new count at different moments, so the wait covers both. Its
    // result is not checked here; the two expectations that follow name the side that lags.
    pumpUntil ([&] { return open.processor.arpeggiator.getStepCount() == 16 && window.sequencerWindow.getStepCount() == 16; }, 10000);

    EXPECT_EQ (open.processor.arpeggiator.getStepCount(), 16);
    EXPECT_EQ (window.sequencerWindow.getStepCount(), 16);

    for (int step = 0; step < 32; ++step)
    {
        // With a count of 16, indices 0 to 15 are lit and their grid buttons shown, while 16 to 31
        // are dark and hidden.
        EXPECT_EQ (window.stepsWindow.getNumberButton (step)->getToggleState(), step < 16) << "number " << step + 1;
        EXPECT_EQ (window.sequencerWindow.getStepButton (0, step)->isVisible(), step < 16) << "step " << step + 1;
    }

    EXPECT_EQ (engineRow (open.processor, 0), "x..x..x..x..x..x..x..x..x..x..x.");
    EXPECT_TRUE (window.sequencerWindow.getStepButton (3, 5)->getToggleState());
    EXPECT_TRUE (open.processor.arpeggiator.getStep (3, 5));
    EXPECT_EQ (window.tempoLabel.getText(), "Tempo: 1/16T");
}

TEST (WindowPatternsMenu, RandomPatternKeepsTheCountAndTheLabel)
{
    PatternWindow open (12);
    auto& window = open.window();
    window.tempoMenuItemChosen (105);

    window.menuItemChosen (102, &window.patternsButton);
    // All rows start silent, so a single x in any row shows that the random pattern has reached
    // the engine.
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (int row = 0; row < 5; ++row)
            if (engineRow (open.processor, row).contains ("x"))
                return true;

        return false;
    }, 2000));

    EXPECT_EQ (open.processor.arpeggiator.getStepCount(), 12);
    EXPECT_EQ (open.processor.stepCount.load(), 12);
    EXPECT_EQ (window.sequencerWindow.getStepCount(), 12);
    // Index 11 is the twelfth number and the last one lit; index 12 is the first one dark.
    EXPECT_TRUE (window.stepsWindow.getNumberButton (11)->getToggleState());
    EXPECT_FALSE (window.stepsWindow.getNumberButton (12)->getToggleState());
    EXPECT_EQ (window.tempoLabel.getText(), "Tempo: 1/8");
}

// The patterns menu copies row r with id 110 + r and pastes into row r with 210 + r, so 211 goes
// to row 1 and 214 to row 4.
TEST (WindowPatternsMenu, CopyFromAndPasteToMoveWholeRows)
{
    const juce::String kick = "x..x................x..........x";   // steps beyond the count of 8 too

    {
        // The enclosing block ends this window before the second one opens, so the paste at the
        // end of the test meets a window that has copied nothing.
        PatternWindow open (8, juce::String::repeatedString ("x", 32));
        auto& window = open.window();
        setEngineRow (open.processor, 0, kick);
        // Row 0 was changed in the engine only; this brings the grid in line before the copy is
        // taken.
        window.initialiseComponents();

        window.menuItemChosen (110, &window.patternsButton);   // Copy From Kick
        window.menuItemChosen (211, &window.patternsButton);   // Paste To Snare
        EXPECT_TRUE (pumpUntil ([&] { return engineRow (open.processor, 1) == kick; }, 2000)) << engineRow (open.processor, 1);

        // Copying must leave its source as it was, and the paste must touch no row but its target.
        for (int row : { 0, 2, 3, 4 })
            EXPECT_EQ (engineRow (open.processor, row), row == 0 ? kick : juce::String::repeatedString ("x", 32)) << row;

        window.menuItemChosen (214, &window.patternsButton);   // the copy stays for further pastes
        EXPECT_TRUE (pumpUntil ([&] { return engineRow (open.processor, 4) == kick; }, 2000));
    }

    // A paste before any copy clears the row.
    PatternWindow open (32, juce::String::repeatedString ("x", 32));
    open.window().menuItemChosen (212, &open.window().patternsButton);
    EXPECT_TRUE (pumpUntil ([&] { return engineRow (open.processor, 2) == juce::String::repeatedString (".", 32); }, 2000));
    EXPECT_EQ (engineRow (open.processor, 1), juce::String::repeatedString ("x", 32));
}

// The menu lists at most fifty files. The test does not assume which of the 51 is left out or how
// they are sorted: it reads the number from the fiftieth name and works out the expected pattern
// from that.
TEST (WindowPatternsMenu, FiftyOneFilesListFiftyAndTheFiftiethLoads)
{
    PatternWindow open;
    auto& window = open.window();

    // File k holds a single Kick step k mod 32 and Snare step k / 32, with length 1 + k mod 32.
    for (int k = 0; k < 51; ++k)
    {
        for (int row = 0; row < 5; ++row)
            setEngineRow (open.processor, row, juce::String::repeatedString (".", 32));

        // For k = 37 the Kick step is 37 % 32 = 5, the Snare step is 37 / 32 = 1 and the length is
        // 6. The two steps together identify the file.
        open.processor.arpeggiator.setStep (0, k % 32, true);
        open.processor.arpeggiator.setStep (1, k / 32, true);
        open.processor.stepCount = 1 + k % 32;
        open.processor.arpeggiator.stepCount = 1 + k % 32;
        open.processor.writePatternFile (open.patternsFolder().getChildFile ("Pattern " + juce::String (k)).getFullPathName() + ".ptr");
    }

    window.showPatternsMenu();
    ASSERT_EQ (window.patternNames.size(), 50);
    EXPECT_EQ (open.listedPatterns(), window.patternNames);

    // Index 49 is the fiftieth name, which the menu offers under id 50.
    const auto fiftieth = window.patternNames[49];
    const auto k = fiftieth.fromLastOccurrenceOf (" ", false, false).getIntValue();

    // Every step is turned on, so a load has to clear the unused ones as well as set its own two.
    for (int row = 0; row < 5; ++row)
        setEngineRow (open.processor, row, juce::String::repeatedString ("x", 32));

    window.menuItemChosen (50, &window.patternsButton);
    pumpUntil ([&]
    {
        return open.processor.arpeggiator.getStepCount() == 1 + k % 32 && window.sequencerWindow.getStepCount() == 1 + k % 32;
    }, 10000);

    for (int step = 0; step < 32; ++step)
    {
        EXPECT_EQ (open.processor.arpeggiator.getStep (0, step), step == k % 32) << fiftieth << " step " << step;
        EXPECT_EQ (open.processor.arpeggiator.getStep (1, step), step == k / 32) << fiftieth << " step " << step;
    }

    EXPECT_EQ (open.processor.arpeggiator.getStepCount(), 1 + k % 32);
    EXPECT_EQ (window.sequencerWindow.getStepCount(), 1 + k % 32);
}

//==============================================================================
TEST (WindowMidiDragOut, APressExportsThePatternAndTheDragCarriesThatFile)
{
    PatternWindow open (4);
    auto& window = open.window();
    open.processor.arpeggiator.setStep (0, 0, true);
    open.processor.arpeggiator.setStep (1, 2, true);
    open.processor.arpeggiator.setStep (4, 6, true);   // beyond the count: not exported
    window.tempoMenuItemChosen (105);
    // The sequencer has to be on, and the button has to show it, before the export; otherwise the
    // switch-off checked at the end would prove nothing.
    open.processor.sequencerPower = true;
    pumpUntil ([&] { return window.powerButton.getToggleState(); }, 10000);
    ASSERT_TRUE (window.powerButton.getToggleState());

    // The expected notes are read from the processor's own map, so the test does not depend on
    // particular note numbers.
    const auto kickNote = open.processor.noteMap[0].load();
    const auto snareNote = open.processor.noteMap[1].load();
    const auto exported = documentsFolder().getChildFile ("Veldrimark/Temp/QX41.mid");

    struct Event { int tick; bool on; int note; };
    std::vector<juce::StringArray> drags;
    std::vector<Event> events;
    short timeFormat = 0;

    // Takes the place of the external drag and reads the file at the moment the drag begins, which
    // proves that the export is complete by then.
    window.dragDropMidi.startExternalDrag = [&] (const juce::StringArray& files)
    {
        drags.push_back (files);
        juce::FileInputStream stream { juce::File (files[0]) };
        juce::MidiFile midi;

        // A file that cannot be read or does not have exactly one track leaves the events empty,
        // and the size check after the drag fails.
        if (stream.openedOk() && midi.readFrom (stream) && midi.getNumTracks() == 1)
        {
            timeFormat = midi.getTimeFormat();

            // Other events in the track are skipped, so only the notes and their times are
            // compared.
            for (const auto* holder : *midi.getTrack (0))
                if (holder->message.isNoteOnOrOff())
                    events.push_back ({ (int) holder->message.getTimeStamp(), holder->message.isNoteOn(), holder->message.getNoteNumber() });
        }

        return true;
    };

    // Press on the drag area, as the window lays it out, and drag off it.
    const auto centre = juce::Point<int> (layout::dragDropMidi.x + layout::dragDropMidi.w / 2, layout::dragDropMidi.y + layout::dragDropMidi.h / 2);
    // The first point is the press and the other two are moves; both moves together may start only
    // one drag.
    open.drag ({ centre, centre.translated (6, 0), centre.translated (30, 10) });

    ASSERT_EQ (drags.size(), 1u);
    EXPECT_EQ (drags[0], juce::StringArray (exported.getFullPathName()));
    EXPECT_EQ (timeFormat, 192);

    ASSERT_EQ (events.size(), 4u);
    // At 192 ticks to the quarter note an 1/8 step lasts 96 ticks. Step 0 therefore sounds from 0
    // to 96 and step 2 from 192 to 288. The step at index 6 lies beyond the count of 4 and would
    // have added two more events.
    const std::array<Event, 4> expected { { { 0, true, kickNote }, { 96, false, kickNote }, { 192, true, snareNote }, { 288, false, snareNote } } };

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (events[i].tick, expected[i].tick) << i;
        EXPECT_EQ (events[i].on, expected[i].on) << i;
        EXPECT_EQ (events[i].note, expected[i].note) << i;
    }

    // The export switched the sequencer off, and the poll shows it.
    EXPECT_FALSE (open.processor.sequencerPower.load());
    pumpUntil ([&] { return ! window.powerButton.getToggleState(); }, 10000);
    EXPECT_FALSE (window.powerButton.getToggleState());
}
