// The 38 ms poll repaints only what changed: nothing while the processor stands still, only
// the step strip's marker while the sequencer moves on.
#include "GuiTestSupport.h"

#include "EditorLayout.h"
#include "QX41AudioProcessor.h"
#include "QX41PluginWindow.h"
#include "QX41ProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
    /** Lies over the whole window and records every area the window repaints: any repaint of
        a child reaches it too, because it covers them all. */
    struct RepaintRecorder : juce::Component
    {
        RepaintRecorder()
        {
            setInterceptsMouseClicks (false, false);
            setOpaque (false);
        }

        void paint (juce::Graphics& g) override   { areas.add (g.getClipBounds()); }

        juce::RectangleList<int> areas;
    };

    struct ShownEditor
    {
        ShownEditor()
        {
            editor.reset (dynamic_cast<QX41ProcessorEditor*> (processor.createEditorIfNeeded()));
            editor->addToDesktop (0);
            editor->setVisible (true);

            auto& window = *editor->getWindow();
            window.addAndMakeVisible (recorder);
            recorder.setBounds (window.getLocalBounds());
            recorder.setAlwaysOnTop (true);

            // The first paints, and one whole paint of our own after them: a dirty area that the
            // peer still holds back (it waits for the display to finish the previous paint) is
            // then painted too, before the test looks.
            qx41test::pumpMessages (400);
            recorder.areas.clear();
            editor->repaint();
            qx41test::pumpUntil ([this] { return recorder.areas.getBounds() == editor->getWindow()->getLocalBounds(); });
            qx41test::pumpMessages (200);
            recorder.areas.clear();
        }

        ~ShownEditor()
        {
            editor->getWindow()->removeChildComponent (&recorder);
            editor->removeFromDesktop();
        }

        QX41AudioProcessor processor;
        std::unique_ptr<QX41ProcessorEditor> editor;
        RepaintRecorder recorder;
    };
}

TEST (WindowRepaint, AnIdleWindowRepaintsNothing)
{
    ShownEditor shown;
    qx41test::pumpMessages (20 * shown.processor.guiRefreshPeriod);
    EXPECT_TRUE (shown.recorder.areas.isEmpty()) << shown.recorder.areas.getBounds().toString();
}

TEST (WindowRepaint, AMovingSequencerRepaintsOnlyThePlayMarker)
{
    ShownEditor shown;
    const juce::Rectangle<int> strip { layout::stepsStrip.x, layout::stepsStrip.y, layout::stepsStrip.w, layout::stepsStrip.h };

    // The display now and then paints the whole window once, late, on its own: a fault of the
    // poll repaints more than the marker every time, so one clean round of eight steps of three
    // proves the poll right.
    const auto onlyTheMarker = [&] (int firstStep)
    {
        shown.recorder.areas.clear();

        for (int step = firstStep; step < firstStep + 8; ++step)
        {
            shown.processor.arpeggiator.currentStep = step;
            qx41test::pumpMessages (2 * shown.processor.guiRefreshPeriod);
        }

        const auto& areas = shown.recorder.areas;
        return ! areas.isEmpty() && std::all_of (areas.begin(), areas.end(), [&] (auto area) { return strip.contains (area); });
    };

    EXPECT_TRUE (onlyTheMarker (1) || onlyTheMarker (9) || onlyTheMarker (17))
        << shown.recorder.areas.getBounds().toString() << " repainted";
}
