// The editor shell and the main window: scale and its save, the knobs' parameter gestures,
// the poll, the row controls.
#include "GuiTestSupport.h"
#include "PointerInput.h"
#include "WindowTestSupport.h"

#include "EditorLayout.h"
#include "QX41AudioProcessor.h"
#include "QX41PluginWindow.h"
#include "QX41ProcessorEditor.h"
#include "SharedData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
    /** A processor with its editor open, as a host shows it. */
    struct OpenEditor
    {
        // The scale is stored before the editor is created, because the editor takes its opening
        // size from it; setting it afterwards would not test the opening.
        explicit OpenEditor (double storedScale = 1.0)
        {
            processor.windowScale = storedScale;
            editor.reset (dynamic_cast<QX41ProcessorEditor*> (processor.createEditorIfNeeded()));
        }

        // The editor is closed before the processor it belongs to goes away, as a JUCE host has to
        // do. Tests may have closed it already; a second reset does nothing.
        ~OpenEditor()
        {
            editor.reset();
        }

        QX41PluginWindow& window() const   { return *editor->getWindow(); }

        QX41AudioProcessor processor;
        std::unique_ptr<QX41ProcessorEditor> editor;
    };

    /** Counts the change gestures each parameter sees. */
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        // Create the counter after the OpenEditor in a test: it is then destroyed first and can
        // still unregister from living parameters.
        explicit GestureCounter (QX41AudioProcessor& p) : processor (p)
        {
            for (auto* parameter : processor.params)
                parameter->addListener (this);
        }

        ~GestureCounter() override
        {
            for (auto* parameter : processor.params)
                parameter->removeListener (this);
        }

        void parameterValueChanged (int, float) override {}

        void parameterGestureChanged (int index, bool starting) override
        {
            // The first gesture of a parameter inserts its entry, so the size of the map is the
            // number of parameters touched. The linked-drag tests rely on that.
            auto& count = counts[index];
            (starting ? count.first : count.second)++;
        }

        /** True when every parameter saw as many ends as begins. */
        bool balanced() const
        {
            // An empty map counts as balanced, so the tests check the number of entries too;
            // otherwise a drag that began no gesture would pass.
            for (const auto& [index, count] : counts)
                if (count.first != count.second)
                    return false;

            return true;
        }

        QX41AudioProcessor& processor;
        std::map<int, std::pair<int, int>> counts;   // parameter index -> begins, ends
    };

    juce::ModifierKeys shiftHeld()     { return juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    juce::ModifierKeys shiftReleased() { return {}; }

    juce::File productSettingsFile (QX41AudioProcessor& processor)
    {
        return juce::File (processor.settingsStore.getProductSettingsFile());
    }

    /** Calls back from the message thread's timer queue, the queue the editor's save timer is
        in: a call started after the editor's timer with the same or a longer period runs after
        that timer would have, however late a busy machine delivers them. */
    struct QueuedCalls : juce::Timer
    {
        QueuedCalls (int periodMilliseconds, std::function<void()> callback) : call (std::move (callback))
        {
            startTimer (periodMilliseconds);
        }

        ~QueuedCalls() override   { stopTimer(); }

        void timerCallback() override
        {
            ++calls;
            call();
        }

        std::function<void()> call;
        int calls = 0;
    };
}

//==============================================================================
TEST (EditorShell, OpensAtTheStoredScaleWithTheFixedAspect)
{
    struct Case { double scale; int width, height; };

    // The sizes are the 912 x 672 design size times the scale, for example 912 * 1.25 = 1140 and
    // 672 * 1.25 = 840.
    for (const auto c : { Case { 0.5, 456, 336 }, Case { 0.75, 684, 504 }, Case { 1.25, 1140, 840 }, Case { 2.0, 1824, 1344 } })
    {
        OpenEditor open (c.scale);
        EXPECT_EQ (open.editor->getWidth(), c.width) << c.scale;
        EXPECT_EQ (open.editor->getHeight(), c.height) << c.scale;

        // The window keeps its design size and is drawn scaled.
        EXPECT_EQ (open.window().getWidth(), layout::designWidth);
        EXPECT_EQ (open.window().getTransform(), juce::AffineTransform::scale ((float) c.scale));
    }
}

TEST (EditorShell, AHostResizeStoresTheUnroundedScaleAndClampsForcedSizes)
{
    OpenEditor open;
    // The height comes out as 736 after rounding down. The expected scale is 1000 / 912, from the
    // width; 736 / 672 would be slightly smaller and fail the comparison.
    open.editor->setSize (1000, 1000 * layout::designHeight / layout::designWidth);
    EXPECT_DOUBLE_EQ (open.processor.windowScale, 1000.0 / 912.0);

    // A host that forces a size beyond the limits still gets a scale within 0.5..2.0.
    open.editor->getConstrainer()->setMinimumSize (10, 10);
    open.editor->getConstrainer()->setMaximumSize (5000, 5000);
    // 4000 / 912 is about 4.39 and has to be stored as 2.0; the 100 wide case further down gives
    // about 0.11 and has to be stored as 0.5. With the constrainer widened, its own limits cannot
    // account for either result.
    open.editor->setBounds (0, 0, 4000, 2947);
    EXPECT_DOUBLE_EQ (open.processor.windowScale, 2.0);
    open.editor->setBounds (0, 0, 100, 74);
    EXPECT_DOUBLE_EQ (open.processor.windowScale, 0.5);
}

TEST (EditorShell, SavesTheSettingsOnceAboutOneAndAHalfSecondsAfterOpening)
{
    // A timer never fires early, however busy the machine: the save cannot come before its
    // delay after this point.
    const auto opening = juce::Time::getMillisecondCounter();
    OpenEditor open;
    const auto file = productSettingsFile (open.processor);
    file.deleteFile();

    ASSERT_TRUE (qx41test::pumpUntil ([&] { return file.existsAsFile(); }, 10000));
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - opening), QX41ProcessorEditor::saveDelayMilliseconds - 20)
        << "saved too early";
    const auto written = file.getLastModificationTime();
    file.deleteFile();

    // Saved once: no second save follows within another delay.
    EXPECT_FALSE (open.editor->getSaveTimer().isTimerRunning()) << "another save is pending";
    qx41test::pumpMessages (QX41ProcessorEditor::saveDelayMilliseconds + 300);
    EXPECT_FALSE (file.existsAsFile()) << "saved a second time without a resize (" << written.toString (true, true) << ")";
}

TEST (EditorShell, AContinuousResizeSavesOnceAfterItsLastChange)
{
    OpenEditor open;
    auto& saveTimer = open.editor->getSaveTimer();
    const auto file = productSettingsFile (open.processor);

    // The opening's save first, so that only the resizes are left to save.
    ASSERT_TRUE (saveTimer.isTimerRunning());
    saveTimer.timerCallback();
    ASSERT_FALSE (saveTimer.isTimerRunning());
    ASSERT_TRUE (file.deleteFile());

    // A drag of the corner twice as long as the delay, one size change every 100 ms. Each
    // step comes from the timer queue, so a save timer restarted by one step is due after the
    // next step, however busy the machine.
    constexpr int steps = 2 * QX41ProcessorEditor::saveDelayMilliseconds / 100;
    int step = 0;
    bool savedDuringTheDrag = false;

    QueuedCalls drag (100, [&]
    {
        savedDuringTheDrag = savedDuringTheDrag || file.exists();

        if (step == steps)
            return;

        ++step;
        const auto width = layout::designWidth + 4 * step;
        open.editor->setSize (width, width * layout::designHeight / layout::designWidth);
        EXPECT_TRUE (saveTimer.isTimerRunning());
        EXPECT_EQ (saveTimer.getTimerInterval(), QX41ProcessorEditor::saveDelayMilliseconds);
    });

    ASSERT_TRUE (qx41test::pumpUntil ([&] { return drag.calls > steps; }, 60000));
    drag.stopTimer();
    EXPECT_FALSE (savedDuringTheDrag) << "saved while the resize went on";
    ASSERT_TRUE (saveTimer.isTimerRunning()) << "no save pending after the last change";

    ASSERT_TRUE (qx41test::pumpUntil ([&] { return file.existsAsFile(); }, 20000)) << "the last change was never saved";
    MarlithSettingsStore stored;
    EXPECT_DOUBLE_EQ (stored.getProductDouble ("WindowSize", 0.0), (layout::designWidth + 4 * steps) / (double) layout::designWidth);
    EXPECT_FALSE (saveTimer.isTimerRunning()) << "another save is pending without a resize";
}

TEST (EditorShell, ClosingWithinTheDelayDropsThePendingSave)
{
    OpenEditor open;
    const auto file = productSettingsFile (open.processor);
    open.editor->getSaveTimer().timerCallback();
    ASSERT_TRUE (file.deleteFile());

    open.editor->setSize (1140, 840);
    ASSERT_TRUE (open.editor->getSaveTimer().isTimerRunning());

    // Queued behind the pending save: once this has run, the save would have run too.
    QueuedCalls afterTheSave (QX41ProcessorEditor::saveDelayMilliseconds, [] {});
    open.editor.reset();
    EXPECT_FALSE (file.exists()) << "closing saved";

    ASSERT_TRUE (qx41test::pumpUntil ([&] { return afterTheSave.calls > 0; }, 20000));
    EXPECT_FALSE (file.exists()) << "the dropped save ran after the editor closed";

    // The scale lives on in the processor: the next editor opens at the new size.
    open.editor.reset (dynamic_cast<QX41ProcessorEditor*> (open.processor.createEditorIfNeeded()));
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 1140, 840));
}

//==============================================================================
TEST (MainWindow, PlacesEveryControlFromTheLayoutTable)
{
    OpenEditor open;
    auto& window = open.window();

    // Fatal on purpose: the loop below indexes the knob list by table position.
    ASSERT_EQ (window.knobList.size(), (int) layout::knobs.size());

    for (size_t i = 0; i < layout::knobs.size(); ++i)
    {
        const auto& spec = layout::knobs[i];
        auto* knob = window.knobList[(int) i];
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (spec.bounds.x, spec.bounds.y, spec.bounds.w, spec.bounds.h));
        ASSERT_NE (knob->parameter, nullptr);
        EXPECT_EQ (knob->parameter->getParameterIndex(), spec.parameterIndex);
        EXPECT_EQ (knob->frameHeight, spec.bounds.h) << "strip of slot " << spec.cacheSlot;
    }

    // The order must match layout::rowControls, because the same index picks the button row here
    // and its specification there.
    const std::array<std::array<marlith::MarlithButton, 5>*, 5> rows { &window.muteButtons, &window.soloButtons,
                                                                      &window.randomCycleButtons, &window.randomizeButtons,
                                                                      &window.clearButtons };

    for (size_t kind = 0; kind < rows.size(); ++kind)
    {
        const auto& spec = layout::rowControls[kind];

        for (int drum = 0; drum < 5; ++drum)
            EXPECT_EQ ((*rows[kind])[(size_t) drum].getBounds(),
                       juce::Rectangle<int> (spec.x, layout::rowY (drum), spec.width, spec.height)) << spec.tooltip;
    }

    EXPECT_EQ (window.powerButton.getBounds(), juce::Rectangle<int> (15, 459, 75, 52));
    EXPECT_EQ (window.runButton.getBounds(), juce::Rectangle<int> (91, 460, 50, 50));
}

TEST (MainWindow, ShiftLinkedDragsEndExactlyTheGesturesTheyBegan)
{
    // Shift at the press, and Shift at each later step of the drag.
    struct Case { const char* name; bool atPress; bool duringDrag; bool atRelease; int linked; };

    for (const auto c : { Case { "plain drag", false, false, false, 1 },
                          Case { "Shift held throughout", true, true, true, 5 },
                          Case { "Shift released mid-drag", true, false, false, 5 },
                          Case { "Shift pressed mid-drag", false, true, true, 1 },
                          Case { "Shift pressed only at release", false, false, true, 1 } })
    {
        OpenEditor open;
        qx41test::DesktopWindow desktop { *open.editor };
        auto& window = open.window();
        GestureCounter gestures (open.processor);
        auto* kickVolume = window.knobList[3];

        // The knob reads Shift at the press, the window at each of its knob callbacks.
        const auto setShift = [&] (bool held)
        {
            window.readModifiers = kickVolume->readModifiers = held ? shiftHeld : shiftReleased;
        };

        // Downwards from the knob's centre: Volume starts at its top.
        const auto press = kickVolume->getBounds().getCentre();
        setShift (c.atPress);
        desktop.pointer (press, true);
        setShift (c.duringDrag);
        desktop.pointer (press.translated (0, 30), true);
        desktop.pointer (press.translated (0, 60), true);
        setShift (c.atRelease);
        desktop.pointer (press.translated (0, 60), false);

        EXPECT_TRUE (gestures.balanced()) << c.name;
        EXPECT_EQ ((int) gestures.counts.size(), c.linked) << c.name;

        const auto dragged = (float) kickVolume->getValue();
        EXPECT_LT (dragged, 0.9f) << c.name;

        // The value went to the drag's linked set, whatever Shift did during it.
        for (int drum = 0; drum < 5; ++drum)
        {
            const auto expected = drum == 0 || c.linked == 5 ? dragged : 1.0f;
            EXPECT_FLOAT_EQ (open.processor.params[(size_t) (drum * 5)]->getValue(), expected) << c.name << " drum " << drum;
        }
    }
}

TEST (MainWindow, ShiftLinksOnlyTheDrumKnobGroups)
{
    OpenEditor open;
    auto& window = open.window();
    window.readModifiers = shiftHeld;
    GestureCounter gestures (open.processor);

    // This knob is outside the drum groups, so even with Shift held one parameter sees a gesture.
    auto* cutoff = window.knobList[20];
    window.sliderDragStarted (cutoff);
    cutoff->setValue (0.3, juce::sendNotificationSync);
    window.sliderDragEnded (cutoff);

    EXPECT_EQ (gestures.counts.size(), 1u);
    EXPECT_FLOAT_EQ (open.processor.params[QX41AudioProcessor::filterCutoffIndex]->getValue(), 0.3f);
}

TEST (MainWindow, ThePollShowsAProcessorChangeWithinOnePeriod)
{
    OpenEditor open;
    auto& window = open.window();

    open.processor.params[7]->setValueNotifyingHost (0.125f);   // Snare Pitch, from the host
    open.processor.sequencerPower = false;
    open.processor.mute[2] = true;
    open.processor.arpeggiator.randomRow[4] = true;

    EXPECT_TRUE (qx41test::pumpUntil ([&]
    {
        return window.knobList[6]->getValue() == 0.125 && ! window.powerButton.getToggleState()
            && window.muteButtons[2].getToggleState() && window.randomCycleButtons[4].getToggleState();
    }, 10000));
    EXPECT_DOUBLE_EQ (window.knobList[6]->getValue(), 0.125);
    EXPECT_FALSE (window.powerButton.getToggleState());
    EXPECT_TRUE (window.muteButtons[2].getToggleState());
    EXPECT_TRUE (window.randomCycleButtons[4].getToggleState());

    // A knob held by the mouse is left alone until it is released.
    window.knobList[6]->mouseIsDown = true;
    open.processor.params[7]->setValueNotifyingHost (0.75f);
    ASSERT_TRUE (qx41test::waitForPolls (window, open.processor));
    EXPECT_DOUBLE_EQ (window.knobList[6]->getValue(), 0.125);
    window.knobList[6]->mouseIsDown = false;
    EXPECT_TRUE (qx41test::pumpUntil ([&] { return window.knobList[6]->getValue() == 0.75; }, 10000));
}

TEST (MainWindow, RowControlsActOnTheirOwnDrum)
{
    OpenEditor open;
    auto& window = open.window();
    auto& engine = open.processor.arpeggiator;
    // The handlers run inside this call, so results can be checked on the next line. triggerClick,
    // used further down, posts its click, which is why those checks wait.
    const auto click = [] (juce::Button& button) { button.setToggleState (! button.getToggleState(), juce::sendNotificationSync); };

    // Solo Snare: every other drum is muted by flag, their Mute parameters untouched.
    click (window.soloButtons[1]);

    for (int drum = 0; drum < 5; ++drum)
    {
        EXPECT_EQ (open.processor.mute[(size_t) drum].load(), drum != 1) << drum;
        EXPECT_EQ (window.muteButtons[(size_t) drum].getToggleState(), drum != 1) << drum;
        // Parameters come in groups of five per drum with Mute at offset 4, so Snare's is 1 * 5 +
        // 4 = 9. Solo leaves these at 0 and works through the processor's flags alone.
        EXPECT_EQ (open.processor.params[(size_t) (drum * 5 + 4)]->getValue(), 0.0f) << drum;
    }

    // Muting Snare switches its solo off and sets its Mute parameter.
    click (window.muteButtons[1]);
    EXPECT_FALSE (window.soloButtons[1].getToggleState());
    EXPECT_EQ (open.processor.params[9]->getValue(), 1.0f);

    // Randomize at every cycle: the engine's flag of that drum only.
    click (window.randomCycleButtons[3]);
    EXPECT_TRUE (engine.randomRow[3].load());
    EXPECT_FALSE (engine.randomRow[2].load());

    // Clear Hi Hat 1: its row empties in the engine, the other rows stay.
    for (int step = 0; step < 32; ++step)
        for (int row = 0; row < 5; ++row)
            engine.setStep (row, step, true);

    window.initialiseComponents();
    window.clearButtons[2].triggerClick();
    ASSERT_TRUE (qx41test::pumpUntil ([&] { return ! engine.getStep (2, 0); }));

    for (int step = 0; step < 32; ++step)
    {
        EXPECT_FALSE (engine.getStep (2, step));
        EXPECT_TRUE (engine.getStep (1, step));
        EXPECT_TRUE (engine.getStep (3, step));
    }

    // Randomize Cymbal: that row is re-rolled, Kick stays full.
    window.randomizeButtons[4].triggerClick();
    // The row started with all 32 steps on, so one step that is off proves the roll happened.
    ASSERT_TRUE (qx41test::pumpUntil ([&]
    {
        for (int step = 0; step < 32; ++step)
            if (! engine.getStep (4, step))
                return true;

        return false;
    }));

    for (int step = 0; step < 32; ++step)
        EXPECT_TRUE (engine.getStep (0, step));
}

TEST (MainWindow, LockAllListsTheKnobParametersThenBypass)
{
    OpenEditor open;
    auto& window = open.window();
    window.actionListenerCallback ("LockParameterAll");

    // The comparison includes the order: knobs as the layout table lists them, then the window's
    // buttons. The names joined with "|" must equal the processor's lock text.
    juce::StringArray expected;

    for (const auto& spec : layout::knobs)
        expected.add (open.processor.params[(size_t) spec.parameterIndex]->getName (50));

    // The Bypass switch of the top bar joins once the top bar is built.
    for (auto* button : window.buttonList)
        expected.add (button->parameter->getName (50));

    EXPECT_EQ (open.processor.lockedParameters, expected);
    EXPECT_EQ (open.processor.parameterLockText, expected.joinIntoString ("|"));

    window.actionListenerCallback ("unLockParameterAll");
    // Unlocking removes the knob names but leaves as many entries as there are buttons, so the
    // result is empty when the window has none.
    EXPECT_EQ (open.processor.lockedParameters.size(), window.buttonList.size());
}

TEST (MainWindow, ARetoneRebuildsTheWidgetsOnceAndHidesTheOverlay)
{
    OpenEditor open;
    auto& window = open.window();
    open.processor.brightness = 0.1f;
    window.applyBrightnessAndContrast();
    EXPECT_TRUE (window.loadingOverlay.isVisible());

    // The overlay appears during the call, while the rebuild finishes later on the message loop;
    // its disappearance is the sign that the widgets can be inspected.
    ASSERT_TRUE (qx41test::pumpUntil ([&] { return ! window.loadingOverlay.isVisible(); }, 10000));
    // A rebuild that added new knobs without dropping the old ones would give more than 26.
    EXPECT_EQ (window.knobList.size(), 26);

    // Listeners are registered once: one click, one change of the engine's flag.
    window.randomCycleButtons[0].setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (open.processor.arpeggiator.randomRow[0].load());
}

TEST (MainWindow, ClosingDuringARetoneLeavesNothingBehind)
{
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();
    auto open = std::make_unique<OpenEditor>();
    auto& processor = open->processor;
    const auto images = processor.sharedImages;
    const auto untoned = images->getImage (0);
    ASSERT_TRUE (untoned.isValid());

    processor.contrast = 0.2f;
    open->window().applyBrightnessAndContrast();
    const auto request = open->window().getRetoneRequest();
    ASSERT_NE (request, 0u);

    // Closed while the cache still decodes: the window takes its completion back, so the cache
    // never calls into it (one the cache has already begun waits for the message lock, and
    // finds the window gone once it has it).
    open->editor.reset();
    EXPECT_FALSE (images->withdrawCompletion (request)) << "the completion outlived the window";
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);

    // The cache finishes its pass (nothing it waits for is held) and its thread ends.
    ASSERT_TRUE (qx41test::pumpUntil ([&] { return ! images->isThreadRunning(); }, 20000));
    const auto retoned = images->getImage (0);
    const auto expected = SharedData::retoneImage (untoned, 0.0f, 0.2f);
    ASSERT_EQ (retoned.getBounds(), expected.getBounds());
    int differing = 0;

    for (int y = 0; y < expected.getHeight(); y += 3)
        for (int x = 0; x < expected.getWidth(); x += 3)
            differing += retoned.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0) << "the images do not carry the new contrast";
    EXPECT_EQ (images.use_count(), 2) << "something else holds the cache";
    open.reset();
}
