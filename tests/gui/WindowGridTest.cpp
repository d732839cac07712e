// The step grid and the step-count strip inside the main window: what the pointer paints and
// counts reaches the sequencer engine, the play marker follows the engine, and the nine
// built-in rhythms land in the engine's grid.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // Row y inside the grid, in drum order (Kick is the bottom row).
    constexpr std::array<int, 5> rowY { 122, 102, 82, 62, 42 };
    // Indexed by row like rowY, so drumNames[0] is row 0, the Kick. It only labels failure
    // messages, which count steps from 1 while the code counts from 0.
    constexpr std::array<const char*, 5> drumNames { "Kick", "Snare", "Hi Hat 1", "Hi Hat 2", "Cymbal" };

    /** The centre of a step button in window coordinates, from the grid's layout. */
    juce::Point<int> stepCentre (int row, int step)
    {
        // Columns are 20 pixels apart and begin 2 pixels inside the grid; the final 9 goes from a
        // button's corner to its middle. Row 0, step 4 gives x = 2 + 80 + 9 = 91 and y = 122 + 9 =
        // 131, both from the grid's corner.
        return { layout::sequencerGrid.x + 2 + 20 * step + 9, layout::sequencerGrid.y + rowY[(size_t) row] + 9 };
    }

    /** The centre of number n (1-32) of the strip in window coordinates. */
    juce::Point<int> numberCentre (int n)
    {
        // The strip's numbers start at 1, hence n - 1: number 1 lies 13 pixels from the strip's
        // left edge, number 32 lies 4 + 620 + 9 = 633.
        return { layout::stepsStrip.x + 4 + 20 * (n - 1) + 9, layout::stepsStrip.y + 8 };
    }

    // Writes straight to the engine, not through the window's buttons, so GridWindow calls it
    // before it initialises the widgets.
    void clearEngineGrid (QX41AudioProcessor& processor)
    {
        // Clears all 32 steps whatever the current count is, because engineRows also reads the
        // steps beyond the count.
        for (int row = 0; row < 5; ++row)
            for (int step = 0; step < 32; ++step)
                processor.arpeggiator.setStep (row, step, false);
    }

    /** The engine's grid as one text per row, "x" for a step that is on. */
    juce::StringArray engineRows (QX41AudioProcessor& processor)
    {
        juce::StringArray rows;

        for (int row = 0; row < 5; ++row)
        {
            juce::String text;

            for (int step = 0; step < 32; ++step)
                text << (processor.arpeggiator.getStep (row, step) ? "x" : ".");

            rows.add (text);
        }

        return rows;
    }

    juce::String emptyRow()   { return juce::String::repeatedString (".", 32); }

    /** Opens a window on an empty pattern of the given length. */
    struct GridWindow : OpenWindow
    {
        // The count is held in two places, the processor and its engine, and the tests check both,
        // so both are set here. The widgets are initialised last, once the grid and the count are
        // in place.
        explicit GridWindow (int count = 32)
        {
            clearEngineGrid (processor);
            processor.stepCount = count;
            processor.arpeggiator.stepCount = count;
            window().initialiseComponents();
            pumpMessages (20);
        }

        /** Waits until the engine's grid reads as expected; the rows as they then are. */
        juce::StringArray engineAfterPainting (const juce::StringArray& expected)
        {
            // The result of the wait is ignored on purpose: if the grid never matches, the rows
            // are returned as they stand and the caller's comparison shows the difference.
            pumpUntil ([&] { return engineRows (processor) == expected; }, 10000);
            deliverPostedMessages();   // and nothing more follows
            return engineRows (processor);
        }
    };
}

TEST (WindowGrid, ClicksAndDragsPaintTheEngineGridInDrumOrder)
{
    // The path holds the points the pointer visits, a single one for a click. The rows follow drum
    // order, Kick first, so they read upside down compared with the screen.
    struct Stroke { const char* name; std::vector<juce::Point<int>> path; std::array<const char*, 5> rows; };

    // Shorthand for a row with no step on. The loop below expands it to 32 dots before comparing.
    const auto e = ".";
    std::vector<Stroke> strokes {
        { "click on Kick step 1", { stepCentre (0, 0) },
          { "x...............................", e, e, e, e } },
        { "click on Cymbal step 32", { stepCentre (4, 31) },
          { e, e, e, e, "...............................x" } },
        { "drag along Snare from step 3 to 6", { stepCentre (1, 2), stepCentre (1, 3), stepCentre (1, 4), stepCentre (1, 5) },
          { e, "..xxxx..........................", e, e, e } },
        { "drag up step 5 from Kick to Cymbal",
          { stepCentre (0, 4), stepCentre (1, 4), stepCentre (2, 4), stepCentre (3, 4), stepCentre (4, 4) },
          { "....x...........................", "....x...........................", "....x...........................",
            "....x...........................", "....x..........................." } },
        { "drag along Hi Hat 2 and back again", { stepCentre (3, 0), stepCentre (3, 1), stepCentre (3, 2), stepCentre (3, 1), stepCentre (3, 0) },
          { e, e, e, "..x.............................", e } },   // steps 1 and 2 flip twice
    };

    for (const auto& stroke : strokes)
    {
        // A new window for each stroke: painting flips steps, so marks left by an earlier stroke
        // would change the result of the next.
        GridWindow open;
        open.drag (stroke.path);

        juce::StringArray expected;

        for (const auto* row : stroke.rows)
            expected.add (juce::String (row) == e ? emptyRow() : juce::String (row));

        // Joined by line breaks, so a failure prints both grids whole, one drum per line.
        EXPECT_EQ (open.engineAfterPainting (expected).joinIntoString ("\n"), expected.joinIntoString ("\n")) << stroke.name;
    }
}

TEST (WindowGrid, AClickOnAHiddenStepFlipsIt)
{
    // With a count of 8 the steps 0 to 7 are visible, so step 20 is hidden, yet its place in the
    // grid can still be clicked.
    GridWindow open (8);
    ASSERT_FALSE (open.window().sequencerWindow.getStepButton (0, 20)->isVisible());

    open.click (stepCentre (0, 20));
    EXPECT_TRUE (pumpUntil ([&] { return open.processor.arpeggiator.getStep (0, 20); }, 2000));

    // The same click again must switch the step off, which shows a flip and not just a set. The
    // count must still be 8 afterwards.
    open.click (stepCentre (0, 20));
    EXPECT_TRUE (pumpUntil ([&] { return ! open.processor.arpeggiator.getStep (0, 20); }, 2000));
    EXPECT_EQ (open.processor.arpeggiator.getStepCount(), 8);
}

// The last number the pointer reaches decides the count, not the first or the highest: 32, 20, 10,
// 2, 1 ends at 1.
TEST (WindowGrid, TheStripSetsTheCountInTheEngineAndTheGrid)
{
    struct Case { const char* name; std::vector<int> numbers; int count; };

    for (const auto& c : { Case { "click on 1", { 1 }, 1 },
                           Case { "click on 8", { 8 }, 8 },
                           Case { "click on 32", { 32 }, 32 },
                           Case { "drag from 4 to 12", { 4, 5, 6, 7, 8, 9, 10, 11, 12 }, 12 },
                           Case { "drag from 1 to 32", { 1, 8, 16, 24, 32 }, 32 },
                           Case { "drag from 32 back to 1", { 32, 20, 10, 2, 1 }, 1 } })
    {
        // The starting count always differs from the expected one, so the wait below cannot
        // succeed before the strip has done anything.
        GridWindow open (c.count == 16 ? 8 : 16);
        std::vector<juce::Point<int>> path;

        for (auto n : c.numbers)
            path.push_back (numberCentre (n));

        open.drag (path);
        auto& window = open.window();
        // Waits for the engine, the processor and the grid widget together. A timeout is not
        // reported here; the three checks that follow tell which of them is wrong.
        pumpUntil ([&]
        {
            return open.processor.arpeggiator.getStepCount() == c.count && open.processor.stepCount.load() == c.count
                && window.sequencerWindow.getStepCount() == c.count;
        }, 10000);

        EXPECT_EQ (open.processor.arpeggiator.getStepCount(), c.count) << c.name;
        EXPECT_EQ (open.processor.stepCount.load(), c.count) << c.name;
        EXPECT_EQ (window.sequencerWindow.getStepCount(), c.count) << c.name;

        // For a count of 12, indices 0 to 11 (numbers 1 to 12) are lit and their columns visible
        // in every row; from index 12 on, both are off.
        for (int step = 0; step < 32; ++step)
        {
            EXPECT_EQ (window.stepsWindow.getNumberButton (step)->getToggleState(), step < c.count) << c.name << " number " << step + 1;

            for (int row = 0; row < 5; ++row)
                EXPECT_EQ (window.sequencerWindow.getStepButton (row, step)->isVisible(), step < c.count)
                    << c.name << " " << drumNames[(size_t) row] << " step " << step + 1;
        }
    }
}

TEST (WindowGrid, ThePlayMarkerFollowsTheEngineWithinOnePoll)
{
    GridWindow open;
    auto& window = open.window();
    auto& marker = window.stepsWindow.indicator;

    // The order of the cases matters, as they share one window: -1 expects 31 because the case
    // before it left the marker there.
    struct Case { int engineStep; int markerStep; };

    // A negative step (the sequencer before its first step) leaves the marker where it was.
    for (const auto c : { Case { 7, 7 }, Case { 0, 0 }, Case { 31, 31 }, Case { -1, 31 }, Case { 12, 12 } })
    {
        open.processor.arpeggiator.currentStep = c.engineStep;
        // Step 7 puts the marker at x = 20 * 7 + 3 = 143 within the strip.
        const juce::Rectangle<int> expected (20 * c.markerStep + 3, 0, 21, 16);
        // For the -1 case this holds at once, as the marker is already in place; only the polls
        // awaited next could show a wrong move.
        pumpUntil ([&] { return marker.getBounds() == expected; }, 10000);
        ASSERT_TRUE (waitForPolls (window, open.processor));   // and it stays there
        EXPECT_EQ (marker.getBounds(), expected) << "engine step " << c.engineStep;
    }

    // The marker stands over the number it shows.
    EXPECT_TRUE (marker.getBounds().contains (window.stepsWindow.getNumberButton (12)->getBounds().getCentre()));
}

TEST (WindowGrid, TheNineRhythmsFillBothHalvesOfTheEngineGrid)
{
    struct Rhythm { int id; const char* name; std::array<const char*, 5> rows; };

    // The ids run from 310 without a gap, so id - 310 is the rhythm's index for rhythmStep. Each
    // row has 16 characters, half the engine's grid.
    const std::array<Rhythm, 9> rhythms { {
        { 310, "Rumba", { "x.x.x.x.x.x.x.x.", "......xx......xx", "x..x....x..x....", "................", "x..x..x...x.x..." } },
        { 311, "Beguine", { "x...x.x.x...x.x.", "x...x.x.x...x.x.", ".x.x.x.x.x.x.x.x", "................", "x..x..x...x.x..." } },
        { 312, "Samba", { "x.x.x.x.x.x.x.x.", "....x.......x...", "x.x....x.x.x....", "................", "x...x.x.x...x.x." } },
        { 313, "Mambo", { "x...x...x...x...", "......xx......xx", "..x.......x.....", "x.x.x.x.x.x.x.x.", "x...x.x.x...x.x." } },
        { 314, "Chacha", { "x.x.x.x.x.x.x.x.", "x...x.x.x...x.x.", "..xx......xx....", "x.x.xxx.x.x.xxx.", "x..x..x...x.x..." } },
        { 315, "Guaracha", { "x...x.x.x...x.x.", "......xx......xx", "..x.......x.....", "x.x.xx.xx.x.xx.x", "x...x.x.x...x.x." } },
        { 316, "Afro Cuban", { "x..xx..xx..xx..x", "......xx......xx", "..x.......x.....", "x.x.x.xxx.x.x.xx", "x...x.x.x...x.x." } },
        { 317, "Melenge", { "x.x.x.x.x.x.x.x.", ".....x.x.....x.x", "x..x....x..x....", "................", "................" } },
        { 318, "Samba Cansion", { "x.x.x.x.x.x.x.x.", ".....x.x.....x.x", "..xx......xx....", "................", "................" } },
    } };

    GridWindow open (8);
    auto& window = open.window();

    for (const auto& rhythm : rhythms)
    {
        // Start from a full grid at another length, so every step and the count must change.
        for (int row = 0; row < 5; ++row)
            for (int step = 0; step < 32; ++step)
                open.processor.arpeggiator.setStep (row, step, true);

        // No rhythm has this length, so a count left untouched would fail the checks for 32 below.
        open.processor.stepCount = 5;
        open.processor.arpeggiator.stepCount = 5;
        window.initialiseComponents();
        pumpMessages (20);

        // Calls the menu's handler directly, with no menu opened.
        window.patternsMenuItemChosen (rhythm.id);

        juce::StringArray expected;

        for (size_t row = 0; row < 5; ++row)
        {
            // The 16 steps are written twice, so step 17 repeats step 1. The first half must
            // become a juce::String, as two plain character pointers cannot be added.
            expected.add (juce::String (rhythm.rows[row]) + rhythm.rows[row]);

            // Checks the built-in table by itself, apart from the engine, so a failure tells a
            // wrong table from a wrong transfer.
            for (int step = 0; step < 16; ++step)
                EXPECT_EQ (SequencerWindow::rhythmStep (rhythm.id - 310, (int) row, step), rhythm.rows[row][step] == 'x')
                    << rhythm.name << " " << drumNames[row] << " step " << step + 1;
        }

        EXPECT_EQ (open.engineAfterPainting (expected).joinIntoString ("\n"), expected.joinIntoString ("\n")) << rhythm.name;
        EXPECT_EQ (open.processor.arpeggiator.getStepCount(), 32) << rhythm.name;
        EXPECT_EQ (open.processor.stepCount.load(), 32) << rhythm.name;
        EXPECT_EQ (window.sequencerWindow.getStepCount(), 32) << rhythm.name;
        // Index 31 is the last number and the last column, both beyond the 5 steps set before the
        // rhythm was chosen, so the widgets must have followed the new count too.
        EXPECT_TRUE (window.stepsWindow.getNumberButton (31)->getToggleState()) << rhythm.name;
        EXPECT_TRUE (window.sequencerWindow.getStepButton (4, 31)->isVisible()) << rhythm.name;
    }
}
