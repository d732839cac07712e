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
    /** Records every area the window asks to repaint (its own requests and its children's,
        which pass through it), in the window's coordinates, and paints it as usual. Paints
        that the display sends on its own (exposures) never ask the components, so they are
        not counted: what is recorded is what the code asked for. */
    struct RepaintRequests : juce::CachedComponentImage
    {
        explicit RepaintRequests (juce::Component& c) : owner (c) {}

        void paint (juce::Graphics& g) override               { owner.paintEntireComponent (g, false); }
        bool invalidateAll() override                          { areas.add (owner.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override   { areas.add (area); return true; }
        void releaseResources() override                       {}

        juce::Component& owner;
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
            requests = new RepaintRequests (window);
            window.setCachedComponentImage (requests);   // the window owns it

            // The window has settled once its delayed lock display has run and the poll has
            // placed the play marker where the engine stands.
            processor.arpeggiator.currentStep = 0;
            settled = qx41test::pumpUntil ([&]
            {
                return ! window.isTimerRunning (QX41PluginWindow::lockDisplayTimer)
                    && window.stepsWindow.lastPlayPosition == 0;
            }, 10000);

            requests->areas.clear();
        }

        ~ShownEditor()
        {
            editor->getWindow()->setCachedComponentImage (nullptr);
            editor->removeFromDesktop();
        }

        QX41AudioProcessor processor;
        std::unique_ptr<QX41ProcessorEditor> editor;
        RepaintRequests* requests = nullptr;
        bool settled = false;
    };
}

TEST (WindowRepaint, AnIdleWindowRepaintsNothing)
{
    ShownEditor shown;
    ASSERT_TRUE (shown.settled);

    // Nothing happens that could be waited for: twenty polls of a processor standing still.
    qx41test::pumpMessages (20 * shown.processor.guiRefreshPeriod);
    EXPECT_TRUE (shown.requests->areas.isEmpty()) << shown.requests->areas.getBounds().toString();
}

TEST (WindowRepaint, AMovingSequencerRepaintsOnlyThePlayMarker)
{
    ShownEditor shown;
    ASSERT_TRUE (shown.settled);
    const juce::Rectangle<int> strip { layout::stepsStrip.x, layout::stepsStrip.y, layout::stepsStrip.w, layout::stepsStrip.h };
    auto& steps = shown.editor->getWindow()->stepsWindow;

    for (int step = 1; step < 9; ++step)
    {
        shown.processor.arpeggiator.currentStep = step;
        ASSERT_TRUE (qx41test::pumpUntil ([&] { return steps.lastPlayPosition == step; })) << "step " << step;
    }

    // And one more poll after the last step, which must ask for nothing.
    qx41test::pumpMessages (2 * shown.processor.guiRefreshPeriod);

    const auto& areas = shown.requests->areas;
    EXPECT_FALSE (areas.isEmpty());
    EXPECT_TRUE (std::all_of (areas.begin(), areas.end(), [&] (auto area) { return strip.contains (area); }))
        << areas.getBounds().toString() << " repainted";
}
