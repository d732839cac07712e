#include "EditorBench.h"

#include "QX41AudioProcessor.h"
#include "QX41PluginWindow.h"
#include "QX41ProcessorEditor.h"
#include "XDisplay.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** Processor time of the whole process so far, user and system, in seconds. */
    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
             + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
    }

    /** The editor in a window on the desktop, the way a host shows it, painted once. */
    struct ShownEditor
    {
        explicit ShownEditor (QX41AudioProcessor& processor)
            : editor (dynamic_cast<QX41ProcessorEditor*> (processor.createEditorIfNeeded()))
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            paint();
        }

        ~ShownEditor()
        {
            editor->removeFromDesktop();
            editor.reset();
        }

        /** Paints what is dirty now, synchronously. */
        void paint()
        {
            if (auto* peer = editor->getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        std::unique_ptr<QX41ProcessorEditor> editor;
    };
}

void printEditorFigures()
{
    if (! qx41::host::prepareBareDisplay())
    {
        std::printf ("editor: no display (run under xvfb-run)\n");
        return;
    }

    auto processor = std::make_unique<QX41AudioProcessor>();

    {
        const auto start = Clock::now();
        ShownEditor shown (*processor);
        std::printf ("editor open and first paint, first in process (images decoded): %.1f ms\n", millisecondsSince (start));
    }

    {
        constexpr int runs = 10;
        double total = 0.0;

        for (int i = 0; i < runs; ++i)
        {
            const auto start = Clock::now();
            ShownEditor shown (*processor);
            total += millisecondsSince (start);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        std::printf ("editor open and first paint, warm: %.1f ms\n", total / runs);
    }

    // Idle: the 38 ms poll runs, nothing changes, nothing should be repainted. The message loop
    // that the benchmark runs polls on its own, so its share without a window is taken off.
    const auto cpuShareOfMessageLoop = []
    {
        const auto cpuBefore = processCpuSeconds();
        const auto start = Clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
        return (processCpuSeconds() - cpuBefore) / (millisecondsSince (start) / 1000.0) * 100.0;
    };

    const auto withoutWindow = cpuShareOfMessageLoop();
    ShownEditor shown (*processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const auto withWindow = cpuShareOfMessageLoop();
    std::printf ("idle open editor: %.2f %% of one core (message loop alone %.2f %%, with the window %.2f %%)\n",
                 withWindow - withoutWindow, withoutWindow, withWindow);
}
