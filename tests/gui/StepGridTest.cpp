// The step grid and the step-count strip on their own, each in a window on the desktop and
// driven by the pointer: which steps a stroke flips (gaps between the buttons included), how
// many change messages a press sends, the silent setters and what they do out of range.
#include "PointerInput.h"
#include "SequencerWindow.h"
#include "StepsWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qx41test;

namespace
{
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++changes; }
        int changes = 0;
    };

    /** A widget in a window on the desktop at its size in the main window, its change
        messages counted. */
    template <typename Widget>
    struct Shown
    {
        Shown (int width, int height) : window (widget, width, height)
        {
            widget.setBounds (0, 0, width, height);
            widget.addChangeListener (&counter);
        }

        ~Shown()
        {
            widget.removeChangeListener (&counter);
        }

        ChangeCounter counter;
        Widget widget;
        DesktopWindow window;
    };

    void postChain (std::shared_ptr<bool> done, int links)
    {
        juce::MessageManager::callAsync ([done, links]
        {
            if (links <= 1)
                *done = true;
            else
                postChain (done, links - 1);
        });
    }

    /** Runs the message loop until every message posted so far has been delivered, and the
        messages those post in turn: a click message, then the change message it sends. After
        this, a change message that was going to come has come. */
    void deliverMessagesAndReplies()
    {
        auto done = std::make_shared<bool> (false);
        postChain (done, 4);
        ASSERT_TRUE (pumpUntil ([done] { return *done; }, 10000));
    }

    /** Press at the first point, move through the others with the button held, release at the last. */
    void stroke (DesktopWindow& window, const std::vector<juce::Point<int>>& path)
    {
        window.pointer (path.front(), true);

        for (const auto& point : path)
            window.pointer (point, true);

        window.pointer (path.back(), false);
    }

    //==============================================================================
    /** Centre of step button i of grid row r, in grid coordinates (Kick, row 0, is the bottom row). */
    juce::Point<int> stepCentre (int row, int step)   { return { 2 + 20 * step + 9, 122 - 20 * row + 9 }; }

    /** The one-pixel column right of a step button, at the height of its centre. */
    juce::Point<int> gapRightOf (int row, int step)   { return { 2 + 20 * step + 19, stepCentre (row, step).y }; }

    /** The one-pixel line above a step button, at the width of its centre. */
    juce::Point<int> gapAbove (int row, int step)     { return { stepCentre (row, step).x, 122 - 20 * row - 1 }; }

    /** The grid as it is built: all 32 steps shown and off. */
    struct ShownGrid : Shown<SequencerWindow>
    {
        ShownGrid() : Shown (645, 145) {}

        /** The toggle states, one text per row in drum order, "x" for a step that is on. */
        juce::StringArray rows() const
        {
            juce::StringArray texts;

            for (int row = 0; row < SequencerWindow::numRows; ++row)
            {
                juce::String text;

                for (int step = 0; step < SequencerWindow::numSteps; ++step)
                    text << (widget.getStepButton (row, step)->getToggleState() ? "x" : ".");

                texts.add (text);
            }

            return texts;
        }
    };

    /** Rows as a table writes them: "" for a row with every step off. */
    juce::StringArray expandRows (const std::array<const char*, 5>& rows)
    {
        juce::StringArray texts;

        for (const auto* row : rows)
            texts.add (juce::String (row).isEmpty() ? juce::String::repeatedString (".", 32) : juce::String (row));

        return texts;
    }
}

//==============================================================================
TEST (StepGrid, AStrokeFlipsEachStepItEntersAndAGapStartsItAfresh)
{
    struct Case { const char* name; std::vector<juce::Point<int>> path; std::array<const char*, 5> rows; int messages; };

    const auto inside = stepCentre (1, 4);
    const std::vector<Case> cases {
        { "a press and release on Kick step 1", { stepCentre (0, 0) },
          { "x...............................", "", "", "", "" }, 1 },
        { "a press that moves inside Snare step 5", { inside, inside + juce::Point<int> (6, 7) },
          { "", "....x...........................", "", "", "" }, 1 },
        { "a press in the gap right of Hi Hat 1 step 4", { gapRightOf (2, 3) },
          { "", "", "", "", "" }, 0 },
        // A return through the gap flips the step again.
        { "Hi Hat 1 step 4, out into the gap on its right and back, then on to step 5",
          { stepCentre (2, 3), gapRightOf (2, 3), stepCentre (2, 3), stepCentre (2, 4) },
          { "", "", "....x...........................", "", "" }, -1 },
        { "Kick step 8, up into the gap below Snare and back, then on to Snare step 8",
          { stepCentre (0, 7), gapAbove (0, 7), stepCentre (0, 7), stepCentre (1, 7) },
          { "", ".......x........................", "", "", "" }, -1 },
        { "a press left of the grid's first column, then a drag onto Cymbal step 1",
          { { 0, stepCentre (4, 0).y }, stepCentre (4, 0) },
          { "", "", "", "", "x..............................." }, -1 },
    };

    for (const auto& c : cases)
    {
        ShownGrid shown;
        stroke (shown.window, c.path);
        deliverMessagesAndReplies();

        EXPECT_EQ (shown.rows().joinIntoString ("\n"), expandRows (c.rows).joinIntoString ("\n")) << c.name;

        // Messages from a drag may merge; a single press sends exactly one.
        if (c.messages >= 0)
            EXPECT_EQ (shown.counter.changes, c.messages) << c.name;
        else
            EXPECT_GE (shown.counter.changes, 1) << c.name;
    }
}

TEST (StepGrid, SetStepNotifiesOnlyWhenAskedAndIgnoresIndicesOutsideTheGrid)
{
    struct Case { const char* name; int row, step; bool startOn, on; juce::NotificationType notification; bool changes; int messages; };

    for (const auto& c : { Case { "silently on", 0, 5, false, true, juce::dontSendNotification, true, 0 },
                           Case { "on with notification", 4, 31, false, true, juce::sendNotification, true, 1 },
                           Case { "off with notification", 1, 3, true, false, juce::sendNotification, true, 1 },
                           Case { "to the state it has, with notification", 2, 10, true, true, juce::sendNotification, false, 0 },
                           Case { "row below Kick", -1, 0, false, true, juce::sendNotification, false, 0 },
                           Case { "row above Cymbal", 5, 0, false, true, juce::sendNotification, false, 0 },
                           Case { "step before the first", 0, -1, false, true, juce::sendNotification, false, 0 },
                           Case { "step after the last", 0, 32, false, true, juce::sendNotification, false, 0 } })
    {
        ShownGrid shown;

        if (c.startOn)
            shown.widget.setStep (c.row, c.step, true, juce::dontSendNotification);

        deliverMessagesAndReplies();
        shown.counter.changes = 0;
        auto expected = shown.rows();

        if (c.changes)
            expected.set (c.row, expected[c.row].replaceSection (c.step, 1, c.on ? "x" : "."));

        shown.widget.setStep (c.row, c.step, c.on, c.notification);
        deliverMessagesAndReplies();

        EXPECT_EQ (shown.rows().joinIntoString ("\n"), expected.joinIntoString ("\n")) << c.name;
        EXPECT_EQ (shown.counter.changes, c.messages) << c.name;
    }

    ShownGrid shown;
    EXPECT_EQ (shown.widget.getStepButton (5, 0), nullptr);
    EXPECT_EQ (shown.widget.getStepButton (0, 32), nullptr);
}

TEST (StepGrid, TheCountShowsAtMostThirtyTwoStepsAndHiddenStepsKeepTheirState)
{
    for (const auto count : { -3, 0, 1, 17, 32, 33, 1000 })
    {
        ShownGrid shown;

        // Every third step on, so that hiding and showing again must keep each state.
        for (int row = 0; row < SequencerWindow::numRows; ++row)
            for (int step = row % 3; step < SequencerWindow::numSteps; step += 3)
                shown.widget.setStep (row, step, true, juce::dontSendNotification);

        const auto before = shown.rows();
        shown.widget.setStepCount (count);
        deliverMessagesAndReplies();

        EXPECT_EQ (shown.widget.getStepCount(), count);
        EXPECT_EQ (shown.counter.changes, 0) << count;

        for (int row = 0; row < SequencerWindow::numRows; ++row)
            for (int step = 0; step < SequencerWindow::numSteps; ++step)
                EXPECT_EQ (shown.widget.getStepButton (row, step)->isVisible(), step < count)
                    << "count " << count << ", row " << row << ", step " << step + 1;

        shown.widget.setStepCount (32);
        EXPECT_EQ (shown.rows(), before) << count;
    }
}

//==============================================================================
namespace
{
    /** Centre of number n (1-32) of the strip, in strip coordinates. */
    juce::Point<int> numberCentre (int n)   { return { 4 + 20 * (n - 1) + 9, 8 }; }

    /** The strip set to 16 steps. */
    struct ShownStrip : Shown<StepsWindow>
    {
        ShownStrip() : Shown (645, 20)
        {
            widget.setStepCount (16);
        }

        /** The lit numbers as one text, "x" for a lit one. */
        juce::String lit() const
        {
            juce::String text;

            for (int i = 0; i < StepsWindow::numSteps; ++i)
                text << (widget.getNumberButton (i)->getToggleState() ? "x" : ".");

            return text;
        }
    };

    juce::String litUpTo (int count)
    {
        const auto n = juce::jlimit (0, StepsWindow::numSteps, count);
        return juce::String::repeatedString ("x", n) + juce::String::repeatedString (".", StepsWindow::numSteps - n);
    }
}

TEST (StepStrip, APressOnANumberSetsTheCountAndSendsOneMessage)
{
    struct Case { const char* name; int markerStep; juce::Point<int> press; int count; int messages; };

    // The poll puts the marker for step p at (20 p + 3, 0), over number p + 1.
    for (const auto& c : { Case { "number 8", -1, numberCentre (8), 8, 1 },
                           Case { "number 16, already the count", -1, numberCentre (16), 16, 1 },
                           Case { "the left edge of number 5", -1, { 4 + 20 * 4, 8 }, 5, 1 },
                           Case { "the bottom row of number 3", -1, { numberCentre (3).x, 15 }, 3, 1 },
                           Case { "the gap right of number 4", -1, { 4 + 20 * 3 + 19, 8 }, 16, 0 },
                           Case { "below number 3", -1, { numberCentre (3).x, 16 }, 16, 0 },
                           Case { "the marker over number 1", 0, numberCentre (1), 1, 1 },
                           Case { "the marker moved over number 13", 12, { 20 * 12 + 3 + 10, 8 }, 13, 1 } })
    {
        ShownStrip shown;

        if (c.markerStep >= 0)
        {
            shown.widget.indicator.setBounds (20 * c.markerStep + 3, 0, 21, 16);
            ASSERT_TRUE (shown.widget.indicator.isVisible() && shown.widget.indicator.getBounds().contains (c.press)) << c.name;
        }

        shown.window.click (c.press);
        deliverMessagesAndReplies();

        EXPECT_EQ (shown.widget.getStepCount(), c.count) << c.name;
        EXPECT_EQ (shown.lit(), litUpTo (c.count)) << c.name;
        EXPECT_EQ (shown.counter.changes, c.messages) << c.name;
    }
}

TEST (StepStrip, SetStepCountLightsAtMostThirtyTwoAndSendsNothing)
{
    for (const auto count : { -5, 0, 1, 8, 31, 32, 40 })
    {
        ShownStrip shown;
        shown.widget.setStepCount (count);
        deliverMessagesAndReplies();

        EXPECT_EQ (shown.widget.getStepCount(), count);
        EXPECT_EQ (shown.lit(), litUpTo (count)) << count;
        EXPECT_EQ (shown.counter.changes, 0) << count;
    }
}
