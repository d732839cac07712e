// Preset browser figures over 2,000 presets in 100 folders (10 folders of 9 sub-folders each,
// 20 presets per folder): the full build that every selection runs, a step with Next, and
// opening the menu on screen when there is a display. Target: under 200 ms.
#include "ComboboxSubmenu.h"
#include "XDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    /** Median of the runs, in milliseconds. */
    double medianMs (int runs, const std::function<void()>& action)
    {
        // At least one run is needed, or the final index has nothing to point at. With 21 runs the
        // result is index 10, the exact middle; an even number would give the upper of the two
        // middle times.
        std::vector<double> times;

        for (int i = 0; i < runs; ++i)
        {
            const auto start = Clock::now();
            action();
            times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        }

        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    juce::File makePresetTree (const juce::File& parent)
    {
        // mkdtemp replaces the six X characters in place, hence the modifiable std::string. When
        // it fails, the empty File returned here is what the caller tests for.
        auto pattern = parent.getChildFile ("preset-tree-XXXXXX").getFullPathName().toStdString();

        if (mkdtemp (pattern.data()) == nullptr)
            return {};

        const juce::File root (pattern);

        for (int group = 1; group <= 10; ++group)
            for (int kit = 0; kit <= 9; ++kit)
            {
                // kit 0 is the group folder itself.
                auto folder = root.getChildFile ("Group " + juce::String (group));

                if (kit > 0)
                    folder = folder.getChildFile ("Kit " + juce::String (kit));

                folder.createDirectory();

                for (int preset = 1; preset <= 20; ++preset)
                    folder.getChildFile ("Preset " + juce::String (preset) + ".vkp").replaceWithText ("<?xml version=\"1.0\"?><P/>");
            }

        return root;
    }
}

void runPresetMenuBenchmark()
{
    const auto tree = makePresetTree (juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    if (tree == juce::File())
    {
        std::printf ("preset menu: could not create the preset tree\n");
        return;
    }

    marlith::ComboboxSubmenu browser;
    browser.presetsFolder = tree.getFullPathName();
    browser.setExcludedFolders ({ "Patterns" });
    std::printf ("preset menu over %d presets in 100 folders\n", browser.getNextId() - 1);

    std::printf ("  full build: %.2f ms\n", medianMs (21, [&] { browser.rebuildMenu (false); }));

    // Index 999 is the thousandth preset, halfway through a full tree of 2,000. This first call is
    // not timed, so the timed runs start with that preset already selected.
    browser.setCurrentPreset (browser.getItemPaths()[999], false, true);
    std::printf ("  setCurrentPreset with rebuild: %.2f ms\n",
                 medianMs (21, [&] { browser.setCurrentPreset (browser.getItemPaths()[999], false, true); }));
    std::printf ("  Next (build, lookup, change message): %.2f ms\n", medianMs (21, [&] { browser.selectNext(); }));

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::printf ("  opening the menu: no display (run under xvfb-run for this figure)\n");
    }
    else
    {
        qx41::host::prepareBareDisplay();
        juce::Component window;
        window.setBounds (100, 100, 400, 60);
        browser.setBounds (100, 20, 202, 25);
        window.addAndMakeVisible (browser);
        window.addToDesktop (0);
        window.setVisible (true);

        // The event is built by hand and passed straight to mouseDown, so no pointer has to move
        // on the display.
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &browser, &browser, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);

        // As a click does it: a fresh build (the menu reflects the folder), then the menu window.
        const auto openMs = medianMs (11, [&]
        {
            // The figure includes up to one millisecond of message dispatching, which lets the
            // menu window appear, and the dismissal, which leaves no menu open for the next run.
            browser.rebuildMenu (false);
            browser.mouseDown (click);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            juce::PopupMenu::dismissAllActiveMenus();
        });

        std::printf ("  build + open the menu: %.2f ms (target under 200 ms)\n", openMs);
        // The window leaves the desktop before it goes out of scope. The browser is declared
        // outside this block and outlives it; being a child does not hand over its ownership.
        window.removeFromDesktop();
    }

    // The tree lies in the home folder, so it has to be removed here. The early return above is
    // taken only when no folder was made.
    tree.deleteRecursively();
}
