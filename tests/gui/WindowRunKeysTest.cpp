// The main window's sequencer keys and what it restores from the processor: the run and power
// keys, the Bypass switch's gesture, solo switched off, the lock display of a reopened project
// and a host state load.
#include "ParameterLog.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // The first two are indices into the processor's params, whereas bypassButton is a position in
    // window.topBarButtons. The Bypass parameter itself is reached through
    // QX41AudioProcessor::bypassIndex.
    constexpr int kickVolume = 0, cymbalMute = 24, bypassButton = 8;

    // getBounds() is relative to the component's parent, so the point is right in the window's
    // coordinates only for a direct child of the window.
    juce::Point<int> centreOf (const juce::Component& component)
    {
        return component.getBounds().getCentre();
    }

    /** Runs the window's poll once, as its 38 ms timer does. */
    void poll (QX41PluginWindow& window)
    {
        // Calls the timer callback directly, so a test sees the result of a poll without waiting
        // for the timer, and the window's other timers stay untouched.
        window.timerCallback (QX41PluginWindow::pollTimer);
    }

    juce::StringArray muteFlags (QX41AudioProcessor& processor)
    {
        juce::StringArray flags;

        for (const auto& flag : processor.mute)
            flags.add (flag.load() ? "muted" : "-");

        return flags;
    }

    // Uses the same words as muteFlags(), so one expected string can be compared with both the
    // processor's flags and the buttons.
    juce::StringArray muteButtonStates (QX41PluginWindow& window)
    {
        juce::StringArray states;

        for (const auto& button : window.muteButtons)
            states.add (button.getToggleState() ? "muted" : "-");

        return states;
    }

    /** The grid's step buttons as one text per row, "x" for a lit step. */
    juce::StringArray gridButtonRows (QX41PluginWindow& window)
    {
        // Reads all 32 steps of the five rows whatever the step count is, so the text also covers
        // steps beyond the end of a shorter pattern.
        juce::StringArray rows;

        for (int row = 0; row < 5; ++row)
        {
            juce::String text;

            for (int step = 0; step < 32; ++step)
                text << (window.sequencerWindow.getStepButton (row, step)->getToggleState() ? "x" : ".");

            rows.add (text);
        }

        return rows;
    }
}

//==============================================================================
TEST (WindowRunKeys, RunStartsOnTheWindowsClockJustBeforeStepZeroAndSwitchesThePowerOn)
{
    struct Case { const char* name; bool arpReset; int steps; int stepAfterStart; bool counterAtOneStep; };

    // With reset, the engine is put on the last step with a full step already counted: 32 steps
    // give step 31 and a counter of 5512.5, so the next step to fall due is step 0. Without reset,
    // step 7 and counter 123 stay as they were.
    for (const auto c : { Case { "reset, 32 steps", true, 32, 31, true },
                          Case { "reset, 16 steps", true, 16, 15, true },
                          Case { "no reset", false, 32, 7, false } })
    {
        SCOPED_TRACE (c.name);
        OpenWindow open;
        auto& window = open.window();
        auto& processor = open.processor;
        auto& engine = processor.arpeggiator;

        processor.arpReset = c.arpReset;
        // The step count is held by both the processor and the engine, so the test sets the two
        // alike.
        processor.stepCount = c.steps;
        engine.stepCount = c.steps;
        engine.samplesPerStep = 5512.5;
        engine.sampleCounter = 123.0;
        engine.currentStep = 7;
        // From here on each flag gets the opposite of the value expected after the click, so none
        // of those checks can pass unless the click changed it.
        processor.sequencerPower = false;
        processor.sequencerRunning = false;
        processor.startedByKey = true;
        processor.hostIndependent = false;
        // Brings the run button in line with the stopped sequencer, so that the click below starts
        // it rather than stops it.
        poll (window);
        ASSERT_FALSE (window.runButton.getToggleState());

        open.click (centreOf (window.runButton));

        EXPECT_TRUE (processor.sequencerRunning.load());
        EXPECT_TRUE (processor.sequencerPower.load());
        EXPECT_TRUE (processor.hostIndependent.load());
        EXPECT_FALSE (processor.startedByKey.load());
        EXPECT_EQ (static_cast<int> (engine.currentStep), c.stepAfterStart);
        EXPECT_DOUBLE_EQ (static_cast<double> (engine.sampleCounter),
                          c.counterAtOneStep ? static_cast<double> (engine.samplesPerStep) : 123.0);

        poll (window);
        EXPECT_TRUE (window.runButton.getToggleState());
        EXPECT_TRUE (window.powerButton.getToggleState());

        // Stopping leaves the power on; the power key alone switches it.
        open.click (centreOf (window.runButton));
        EXPECT_FALSE (processor.sequencerRunning.load());
        EXPECT_TRUE (processor.sequencerPower.load());

        open.click (centreOf (window.powerButton));
        EXPECT_FALSE (processor.sequencerPower.load());
        EXPECT_FALSE (processor.sequencerRunning.load());
        open.click (centreOf (window.powerButton));
        EXPECT_TRUE (processor.sequencerPower.load());
    }
}

TEST (WindowBypass, EachClickIsOneGestureAroundTheNewValue)
{
    OpenWindow open;
    auto& window = open.window();
    auto& bypass = *open.processor.params[QX41AudioProcessor::bypassIndex];
    ASSERT_EQ (window.buttonList.size(), 1);
    // The Bypass switch is the only entry of buttonList, and it is the same object as the top
    // bar's button, not a second one.
    ASSERT_EQ (window.buttonList[0], &window.topBarButtons[bypassButton]);
    ASSERT_FLOAT_EQ (bypass.getValue(), 0.0f);

    ParameterLog host (bypass);
    const auto at = centreOf (window.topBarButtons[bypassButton]);

    open.click (at);
    // The order matters to a host: the value has to change between begin and end, and exactly
    // once, for the click to count as one edit.
    EXPECT_EQ (host.text(), juce::String ("begin|value 1.0|end"));
    EXPECT_FLOAT_EQ (bypass.getValue(), 1.0f);

    poll (window);
    EXPECT_TRUE (window.topBarButtons[bypassButton].getToggleState());

    // Drops the first click's events, so the second gesture is compared on its own.
    host.events.clear();
    open.click (at);
    EXPECT_EQ (host.text(), juce::String ("begin|value 0.0|end"));
    EXPECT_FLOAT_EQ (bypass.getValue(), 0.0f);
}

TEST (WindowSolo, SoloOffRecomputesTheMuteFlagsFromTheSolosStillOn)
{
    struct Case { const char* name; std::vector<int> soloClicks; const char* flags; };

    // Each number is a click that toggles one drum's solo. In 1, 0, 1 drum 1 goes on, drum 0 goes
    // on and drum 1 goes off; only drum 0 is still solo, so the other four are muted.
    for (const auto& c : { Case { "the only solo off", { 1, 1 }, "-|-|-|-|-" },
                           Case { "one of two solos off", { 1, 0, 1 }, "-|muted|muted|muted|muted" } })
    {
        SCOPED_TRACE (c.name);
        OpenWindow open;
        auto& window = open.window();
        auto& processor = open.processor;

        // The Cymbal's own Mute parameter is on: the solo logic writes over its flag all the same.
        processor.params[(size_t) cymbalMute]->setValueNotifyingHost (1.0f);
        ASSERT_TRUE (processor.mute[4].load());

        for (auto drum : c.soloClicks)
            open.click (centreOf (window.soloButtons[(size_t) drum]));

        EXPECT_EQ (muteFlags (processor).joinIntoString ("|"), juce::String (c.flags));
        EXPECT_EQ (muteButtonStates (window).joinIntoString ("|"), juce::String (c.flags));
        // The solo logic touches the flags only: the parameter keeps its 1.0 even in the first
        // case, where the Cymbal's flag ends up off.
        EXPECT_FLOAT_EQ (processor.params[(size_t) cymbalMute]->getValue(), 1.0f);

        // A poll must not bring the parameter's value back into the mute buttons, so they are
        // compared once more after it.
        poll (window);
        EXPECT_EQ (muteButtonStates (window).joinIntoString ("|"), juce::String (c.flags));
    }
}

TEST (WindowLocks, AReopenedProjectLocksItsStoredParametersOneSecondAfterTheWindowIsBuilt)
{
    OpenWindow open;
    auto& processor = open.processor;
    const juce::StringArray stored { "Kick Volume", "Reverb", "Bypass" };

    // The host closes the window, reloads the project and opens the window again.
    open.desktop.reset();
    open.editor.reset();
    processor.parameterLockText = stored.joinIntoString ("|");
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Emptied after the state was taken, so the list checked below can only have come out of that
    // state.
    processor.lockedParameters.clear();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor.lockedParameters, stored);

    open.editor.reset (dynamic_cast<QX41ProcessorEditor*> (processor.createEditorIfNeeded()));
    auto& window = open.window();
    auto& bypass = window.topBarButtons[bypassButton];

    // No message has run yet: the lock display waits on its timer.
    EXPECT_TRUE (window.isTimerRunning (QX41PluginWindow::lockDisplayTimer));
    EXPECT_EQ (window.getTimerInterval (QX41PluginWindow::lockDisplayTimer), 1000);

    // Checked before messages are pumped, while the timer cannot have fired: the processor already
    // knows the locks, but the knobs do not show them yet.
    for (auto* knob : window.knobList)
    {
        EXPECT_FALSE (knob->locked) << knob->parameter->getName (50);
        EXPECT_FALSE (knob->lockIcon.isVisible()) << knob->parameter->getName (50);
    }

    // knobList is not in parameter order: entry 3 is the knob of Kick Volume, one of the stored
    // names. The limit of five seconds leaves room above the timer's one second.
    ASSERT_TRUE (pumpUntil ([&] { return window.knobList[3]->locked; }, 5000));
    EXPECT_FALSE (window.isTimerRunning (QX41PluginWindow::lockDisplayTimer));

    for (auto* knob : window.knobList)
    {
        const auto name = knob->parameter->getName (50);
        const auto shouldLock = stored.contains (name);
        EXPECT_EQ (knob->locked, shouldLock) << name;
        EXPECT_EQ (knob->lockIcon.isVisible(), shouldLock) << name;
    }

    // Bypass counts as locked and never shows the padlock.
    EXPECT_TRUE (bypass.locked);
    EXPECT_FALSE (bypass.lockIcon.isVisible());
}

TEST (WindowHostState, AStateLoadRedrawsTheGridAtOnceAndTheKnobsStripAndTempoAtThePoll)
{
    OpenWindow open;
    auto& window = open.window();
    ASSERT_EQ (window.stepsWindow.getStepCount(), 32);
    const auto tempoShown = window.tempoLabel.getText();

    // The project's state comes from another instance: a diagonal pattern of 16 steps at 1/32T.
    juce::MemoryBlock state;
    // Filled row by row in the format of gridButtonRows(), so the two can be compared directly.
    juce::StringArray pattern;
    {
        // Lives only in this block: the memory block is all that passes from this instance to the
        // one with the window.
        QX41AudioProcessor project;

        for (int row = 0; row < 5; ++row)
        {
            juce::String text;

            for (int step = 0; step < 32; ++step)
            {
                // Lights every third step, shifted by one from row to row: row 0 starts "x..x",
                // row 1 "..x." and row 2 ".x..", so swapped rows or shifted steps are noticed.
                const auto on = (step + row) % 3 == 0;
                project.arpeggiator.setStep (row, step, on);
                text << (on ? "x" : ".");
            }

            pattern.add (text);
        }

        project.stepCount = 16;
        project.arpeggiator.stepCount = 16;
        project.rateIndex = 5;
        project.triplet = true;
        project.sequencerPower = false;
        project.params[(size_t) kickVolume]->setValueNotifyingHost (0.25f);
        // Has to come after all the settings above, since the state holds what the processor has
        // at this moment.
        project.getStateInformation (state);
    }

    // Makes sure the grid shows something else beforehand; otherwise the wait below would succeed
    // without any redraw.
    ASSERT_NE (gridButtonRows (window), pattern);
    open.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (open.processor.stepCount.load(), 16);

    EXPECT_TRUE (pumpUntil ([&] { return gridButtonRows (window) == pattern; }));

    // Run by hand, so the checks below do not depend on whether the window's own timer fired
    // during the wait.
    poll (window);
    EXPECT_DOUBLE_EQ (window.knobList[3]->getValue(), 0.25);
    EXPECT_FALSE (window.powerButton.getToggleState());

    // The loaded step count and rate show at the same poll.
    EXPECT_EQ (window.stepsWindow.getStepCount(), 16);
    // The strip and the grid each keep their own step count, so both have to follow the loaded 16.
    EXPECT_EQ (window.sequencerWindow.getStepCount(), 16);
    EXPECT_NE (window.tempoLabel.getText(), tempoShown);
    EXPECT_EQ (window.tempoLabel.getText(), "Tempo: 1/32T");
}
