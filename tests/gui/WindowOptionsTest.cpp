// The options menu of the main window, each item's action run as the menu would run it, and
// the settings dialog's way into the processor.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    /** Rebuilds the options menu, as opening it does, and runs the item at the end of the path. */
    void choose (QX41PluginWindow& window, const juce::StringArray& path)
    {
        // A failed ASSERT leaves only this function. The test is marked as failed, but the caller
        // carries on with its next line.
        ASSERT_TRUE (runOptionsMenuItem (window, path)) << path.joinIntoString (" > ");
    }

    // Rebuilds the menu before looking, so the tick reflects the present state and not that of the
    // last opening. A path that leads to no item also reads as not ticked.
    bool isTicked (QX41PluginWindow& window, const juce::StringArray& path)
    {
        window.showOptionsMenu();
        const auto* item = findMenuItem (window.optionsMenu, path);
        return item != nullptr && item->isTicked;
    }

    // A new store is loaded on each call, so the answer is what has been saved and not what the
    // processor holds in memory. The word "missing" tells an absent key from a stored "0".
    juce::String globalValue (const juce::String& key)
    {
        MarlithSettingsStore store;
        store.loadGlobalSettings();
        return store.getGlobalString (key, "missing");
    }

    // The default of -99 is no value these tests expect, so an absent key fails the comparison. A
    // caller that treats an unwritten key as zero passes 0.0 instead.
    double productValue (const juce::String& key, double missing = -99.0)
    {
        MarlithSettingsStore store;
        store.loadProductSettings();
        return store.getProductDouble (key, missing);
    }
}

TEST (WindowOptionsMenu, EachSwitchAndLinkDoesWhatItSays)
{
    struct Case
    {
        const char* name;
        juce::StringArray path;
        std::function<void (OpenWindow&, int run)> check;   // after the first and the second run
    };

    const std::vector<Case> cases {
        { "Filter", { "Filter" }, [] (OpenWindow& o, int run)
          {
              // The filter must be off after the first run and on after the second, so the item is
              // expected to start ticked.
              EXPECT_EQ (o.processor.filterOn.load(), run == 2);
              EXPECT_EQ (isTicked (o.window(), { "Filter" }), run == 2);
          } },
        { "Notifications", { "Notifications" }, [] (OpenWindow& o, int run)
          {
              EXPECT_EQ (globalValue ("VK-pn1"), run == 1 ? "0" : "1");
              EXPECT_EQ (isTicked (o.window(), { "Notifications" }), run == 2);
          } },
        { "Left-Handed Mouse", { "Left-Handed Mouse" }, [] (OpenWindow& o, int run)
          {
              // Runs the other way round from the filter: the first run turns swapping on and the
              // second turns it off. The processor, the stored setting, the tick and the controls
              // must all agree.
              const auto swapped = run == 1;
              EXPECT_EQ (o.processor.leftHandedMouse, swapped);
              EXPECT_EQ (globalValue ("VK-LHMouse"), swapped ? "1" : "0");
              EXPECT_EQ (isTicked (o.window(), { "Left-Handed Mouse" }), swapped);

              for (auto* knob : o.window().knobList)
                  EXPECT_EQ (knob->swapMouseButtons, swapped) << knob->getName();

              // The loop below would pass without checking anything if the list were empty.
              ASSERT_FALSE (o.window().buttonList.isEmpty());

              for (auto* button : o.window().buttonList)
                  EXPECT_EQ (button->swapMouseButtons, swapped) << button->getTitle();
          } },
        { "Visit Website", { "Visit Website" }, [] (OpenWindow& o, int run)
          {
              // One address is recorded per run, so entry run - 1 is the one just opened.
              EXPECT_EQ (o.dialogs->opened.size(), run);
              EXPECT_EQ (o.dialogs->opened[run - 1], "https://www.veldrimark.example/products/qx-41/manual");
          } },
        { "About", { "About" }, [] (OpenWindow& o, int)
          {
              // Checked after both runs: choosing the item again must leave the window open and
              // not toggle it.
              EXPECT_TRUE (o.window().aboutWindow.isVisible());
          } },
        { "Settings", { "Settings" }, [] (OpenWindow& o, int)
          {
              EXPECT_TRUE (o.window().settingsWindow.isVisible());
          } },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own window, but its two runs share it, so the second run starts from
        // what the first one left behind.
        OpenWindow open;

        for (int run = 1; run <= 2; ++run)
        {
            // Failures inside the check functions carry this text, which tells the case and the
            // run that the line number alone would not.
            SCOPED_TRACE (juce::String (c.name) + ", run " + juce::String (run));
            choose (open.window(), c.path);
            c.check (open, run);
        }
    }
}

TEST (WindowOptionsMenu, ClipboardCopyAndPasteCarryTheSound)
{
    OpenWindow open;
    auto& window = open.window();
    open.processor.params[7]->setValueNotifyingHost (0.25f);
    choose (window, { "Clipboard Options", "Copy to Clipboard" });

    // Moves the parameter away from the copied value, so that only the paste can bring 0.25 back.
    open.processor.params[7]->setValueNotifyingHost (0.75f);
    choose (window, { "Clipboard Options", "Paste from Clipboard" });
    EXPECT_FLOAT_EQ (open.processor.params[7]->getValue(), 0.25f);
}

TEST (WindowOptionsMenu, GuiAccelerationAttachesAndDetachesWithTheWindowOpen)
{
    OpenWindow open;
    auto& window = open.window();
    ASSERT_FALSE (window.openGLContext.isAttached());

    choose (window, { "GUI Acceleration" });
    EXPECT_TRUE (window.openGLContext.isAttached());
    // The context belongs on the top-level component that contains the window, not on the plugin
    // window itself.
    EXPECT_EQ (window.openGLContext.getTargetComponent(), window.getTopLevelComponent());
    EXPECT_EQ (globalValue ("VK-AccelerateGUI"), "1");
    EXPECT_TRUE (isTicked (window, { "GUI Acceleration" }));

    // The window keeps painting and answering while the context runs.
    pumpMessages (200);
    window.tempoMenuItemChosen (107);
    EXPECT_EQ (window.tempoLabel.getText(), "Tempo: 1/16");

    choose (window, { "GUI Acceleration" });
    EXPECT_FALSE (window.openGLContext.isAttached());
    EXPECT_EQ (globalValue ("VK-AccelerateGUI"), "0");
    EXPECT_FALSE (isTicked (window, { "GUI Acceleration" }));
    // Messages still waiting after the detach get their turn while the window exists.
    pumpMessages (100);
}

// The cases share one window and build on each other, so their order matters. Each lists both
// values as they should stand after its step: the contrast steps expect the brightness of +10% to
// remain.
TEST (WindowOptionsMenu, ToneStepsStoreTheValueAndRetoneBehindTheOverlay)
{
    struct Case { juce::StringArray path; float brightness, contrast; const char* tickedBrightness; const char* tickedContrast; };

    OpenWindow open;
    auto& window = open.window();

    for (const auto& c : { Case { { "Brightness/Contrast", "Brightness", "+10%" }, 0.10f, 0.0f, "+10%", "0%" },
                           Case { { "Brightness/Contrast", "Contrast", "-5%" }, 0.10f, -0.05f, "+10%", "-5%" },
                           Case { { "Brightness/Contrast", "Contrast", "-5%" }, 0.10f, -0.05f, "+10%", "-5%" },   // ticked already
                           Case { { "Brightness/Contrast", "Brightness", "-30%" }, -0.30f, -0.05f, "-30%", "-5%" },
                           Case { { "Brightness/Contrast", "Reset" }, 0.0f, 0.0f, "0%", "0%" } })
    {
        const auto name = c.path.joinIntoString (" > ");
        choose (window, c.path);
        EXPECT_FLOAT_EQ (open.processor.brightness, c.brightness) << name;
        EXPECT_FLOAT_EQ (open.processor.contrast, c.contrast) << name;
        // The overlay must be up as soon as the choice returns, while the re-toning finishes
        // later, as messages are pumped. This holds even for a step that was ticked already.
        EXPECT_TRUE (window.loadingOverlay.isVisible()) << name << ": no overlay while the images are re-toned";
        EXPECT_TRUE (pumpUntil ([&] { return ! window.loadingOverlay.isVisible(); }, 10000)) << name;
        // The number of knobs must be the same after every re-toning, with none lost and none
        // listed twice.
        EXPECT_EQ (window.knobList.size(), 26) << name;

        // As the next instance reads them: a step writes its own key only, and a key never
        // written reads as 0.
        EXPECT_NEAR (productValue ("Brightness", 0.0), c.brightness, 1.0e-6) << name;
        EXPECT_NEAR (productValue ("Contrast", 0.0), c.contrast, 1.0e-6) << name;

        // Exactly one step of each submenu is ticked at the next opening.
        window.showOptionsMenu();

        for (const auto& [submenu, ticked] : { std::pair { "Brightness", c.tickedBrightness }, std::pair { "Contrast", c.tickedContrast } })
        {
            const auto* menu = findMenuItem (window.optionsMenu, { "Brightness/Contrast", submenu });
            ASSERT_NE (menu, nullptr);
            juce::StringArray tickedLabels;

            for (juce::PopupMenu::MenuItemIterator it (*menu->subMenu); it.next();)
                if (it.getItem().isTicked)
                    tickedLabels.add (it.getItem().text);

            // Comparing the whole list catches a second tick as well as a missing one.
            EXPECT_EQ (tickedLabels, juce::StringArray (ticked)) << name << ", " << submenu;
        }
    }

    // A stored value between the steps ticks none.
    open.processor.brightness = 0.07f;
    window.showOptionsMenu();
    EXPECT_TRUE (tickedIds (*findMenuItem (window.optionsMenu, { "Brightness/Contrast", "Brightness" })->subMenu).isEmpty());
}

// The sizes are multiples of 912 by 672: 0.75 gives 684 by 504 and 1.25 gives 1140 by 840.
TEST (WindowOptionsMenu, WindowSizesResizeTheEditorInPlaceAndTickOneSize)
{
    struct Size { const char* item; double scale; int width, height; };

    OpenWindow open;
    auto& window = open.window();
    // A position away from the origin shows whether a resize also moves the editor.
    open.editor->setTopLeftPosition (5, 7);

    for (const auto s : { Size { "Small", 0.75, 684, 504 }, Size { "Big", 1.25, 1140, 840 }, Size { "Standard", 1.0, 912, 672 } })
    {
        choose (window, { "Window Size", s.item });
        EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (5, 7, s.width, s.height)) << s.item;
        EXPECT_DOUBLE_EQ (open.processor.windowScale, s.scale) << s.item;
        EXPECT_DOUBLE_EQ (productValue ("WindowSize"), s.scale) << s.item;
        EXPECT_TRUE (isTicked (window, { "Window Size", s.item })) << s.item;
    }

    struct Tick { double scale; const char* ticked; };

    // The scales sit close to both borders. Small still holds at 0.98, Standard covers 0.99 to
    // 1.01 with both ends included, and Big is ticked from 1.0101 on.
    for (const auto t : { Tick { 0.5, "Small" }, Tick { 0.98, "Small" }, Tick { 0.99, "Standard" }, Tick { 1.0, "Standard" },
                          Tick { 1.01, "Standard" }, Tick { 1.0101, "Big" }, Tick { 2.0, "Big" } })
    {
        // Only the stored scale changes, not the editor's size, so the tick has to follow
        // windowScale.
        open.processor.windowScale = t.scale;

        // All three items are asked for every scale, which proves that exactly one is ticked.
        for (const auto* item : { "Small", "Standard", "Big" })
            EXPECT_EQ (isTicked (window, { "Window Size", item }), juce::String (item) == t.ticked) << t.scale << " " << item;
    }
}

//==============================================================================
namespace
{
    // One complete set of the dialog's values, used both to fill the processor and as the expected
    // result. The notes follow the order kick, snare, first hi-hat, second hi-hat, cymbal, and -1
    // stands for a drum without a note. For dynamic, 1 goes with the dialog's hard button and 2
    // with its soft one.
    struct SettingsCase
    {
        std::array<int, 5> notes;
        int start, stop;
        bool startWithKey, detectNoteOff, arpReset, oneShot, velocity;
        int dynamic;
    };

    // Changes the processor only and calls no save, so a test that needs these values on disk has
    // to save them itself.
    void putIntoProcessor (QX41AudioProcessor& processor, const SettingsCase& s)
    {
        for (int d = 0; d < 5; ++d)
            processor.setDrumNote (d, s.notes[(size_t) d]);

        processor.sequencerStartNote = s.start;
        processor.sequencerStopNote = s.stop;
        processor.startWithKey = s.startWithKey;
        processor.detectNoteOff = s.detectNoteOff;
        processor.arpReset = s.arpReset;
        processor.setOneShot (s.oneShot);
        processor.setVelocityEnabled (s.velocity ? 1.0 : 0.0);
        processor.setDynamicMode (s.dynamic);
    }

    /** The processor holds exactly these settings, in every place that plays them. */
    void expectProcessorHolds (QX41AudioProcessor& processor, const SettingsCase& s, const char* when)
    {
        for (int d = 0; d < 5; ++d)
        {
            EXPECT_EQ (processor.noteMap[(size_t) d].load(), s.notes[(size_t) d]) << when << " drum " << d;
            // The notes are kept twice, in the processor's map and in the arpeggiator, and a
            // change that reached only one of them would fail here.
            EXPECT_EQ (processor.arpeggiator.notes[(size_t) d].load(), s.notes[(size_t) d]) << when << " drum " << d;
        }

        EXPECT_EQ (processor.sequencerStartNote.load(), s.start) << when;
        EXPECT_EQ (processor.sequencerStopNote.load(), s.stop) << when;
        EXPECT_EQ (processor.startWithKey.load(), s.startWithKey) << when;
        EXPECT_EQ (processor.detectNoteOff.load(), s.detectNoteOff) << when;
        EXPECT_EQ (processor.arpReset.load(), s.arpReset) << when;
        EXPECT_EQ (processor.oneShot.load(), s.oneShot) << when;
        EXPECT_EQ (processor.velocityEnabled.load(), s.velocity) << when;
        EXPECT_EQ (processor.dynamicMode.load(), s.dynamic) << when;
    }

    // Reads the settings back through a store of its own, so values that were only changed in
    // memory do not pass. It covers the notes, arpReset, oneShot and dynamic, but not
    // startWithKey, detectNoteOff or velocity.
    void expectFileHolds (const SettingsCase& s, const char* when)
    {
        MarlithSettingsStore store;
        store.loadProductSettings();
        const std::array<const char*, 5> keys { "KickNote", "SnareNote", "HiHat1Note", "HiHat2Note", "CymbalNote" };

        // An absent key reads as -99 and not -1, so it cannot be mistaken for a drum whose note
        // was cleared.
        for (size_t d = 0; d < keys.size(); ++d)
            EXPECT_EQ (store.getProductInt (keys[d], -99), s.notes[d]) << when << " " << keys[d];

        EXPECT_EQ (store.getProductInt ("StartNote", -99), s.start) << when;
        EXPECT_EQ (store.getProductInt ("StopNote", -99), s.stop) << when;
        EXPECT_EQ (store.getProductInt ("ArpReset", -99), s.arpReset ? 1 : 0) << when;
        EXPECT_EQ (store.getProductInt ("OneShot", -99), s.oneShot ? 1 : 0) << when;
        EXPECT_EQ (store.getProductInt ("Dynamic", -99), s.dynamic) << when;
    }

    // Differs from the defaults in every field but velocity, so a value that was not carried over
    // shows up in the comparison.
    const SettingsCase custom { { 40, 41, 43, 45, 47 }, 50, 51, true, true, false, false, true, 2 };
    const SettingsCase defaults { { 36, 38, 42, 44, 46 }, 72, 74, false, false, true, true, true, 0 };
}

TEST (WindowSettingsDialog, FillCopiesTheProcessorsValues)
{
    OpenWindow open;
    auto& window = open.window();
    auto& dialog = window.settingsWindow;
    putIntoProcessor (open.processor, custom);

    choose (window, { "Settings" });
    deliverPostedMessages();   // the fields report their texts asynchronously

    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.drumNotes, custom.notes);
    EXPECT_EQ (dialog.startNote, custom.start);
    EXPECT_EQ (dialog.stopNote, custom.stop);
    // Note names count octaves so that 60 is C3. Note 40 is 3 * 12 + 4, the E of octave 3 - 2 = 1,
    // and 50 is 4 * 12 + 2, which gives D2.
    EXPECT_EQ (dialog.drumNoteEditors[0]->getText(), "E1");
    EXPECT_EQ (dialog.startNoteEditor->getText(), "D2");
    EXPECT_TRUE (dialog.startWithKeyButton->getToggleState());
    EXPECT_TRUE (dialog.detectNoteOffButton->getToggleState());
    EXPECT_FALSE (dialog.arpResetButton->getToggleState());
    EXPECT_FALSE (dialog.oneShotButton->getToggleState());
    EXPECT_TRUE (dialog.velocityButton->getToggleState());
    EXPECT_TRUE (dialog.softButton->getToggleState());
    EXPECT_FALSE (dialog.linearButton->getToggleState());
    EXPECT_FALSE (dialog.hardButton->getToggleState());
}

TEST (WindowSettingsDialog, SaveAppliesTheDialogToTheProcessorAndHidesIt)
{
    OpenWindow open;
    auto& window = open.window();
    auto& dialog = window.settingsWindow;
    putIntoProcessor (open.processor, defaults);
    choose (window, { "Settings" });
    deliverPostedMessages();

    // The user types two notes and changes the options.
    dialog.drumNoteEditors[0]->setText ("e1", true);
    dialog.drumNoteEditors[4]->setText ("garbage", true);
    dialog.stopNoteEditor->setText ("D#4", true);
    dialog.arpResetButton->setToggleState (false, juce::sendNotificationSync);
    dialog.oneShotButton->setToggleState (false, juce::sendNotificationSync);
    dialog.hardButton->setToggleState (true, juce::sendNotificationSync);
    // The fields report their new texts through messages, which must arrive before Save reads the
    // notes.
    deliverPostedMessages();

    dialog.saveButton->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! dialog.isVisible(); }, 2000)) << "Save did not close the dialog";

    // Starts from the defaults and changes only what was typed or clicked, so the untouched notes
    // and the start note are checked for staying as they were.
    auto expected = defaults;
    expected.notes = { 40, 38, 42, 44, -1 };
    expected.stop = 75;
    expected.arpReset = false;
    expected.oneShot = false;
    expected.dynamic = 1;
    expectProcessorHolds (open.processor, expected, "after Save");
    expectFileHolds (expected, "after Save");
}

TEST (WindowSettingsDialog, DefaultAppliesTheDefaultsAndALaterSaveKeepsThem)
{
    OpenWindow open;
    auto& window = open.window();
    auto& dialog = window.settingsWindow;
    putIntoProcessor (open.processor, custom);
    // Saves the custom values before the dialog opens, so there are old settings that Default has
    // to replace.
    open.processor.saveGlobalSettings();
    choose (window, { "Settings" });
    deliverPostedMessages();

    dialog.defaultButton->triggerClick();
    deliverPostedMessages();

    EXPECT_TRUE (dialog.isVisible()) << "Default closed the dialog";
    // Default takes effect at once in the processor and in the file, without a press of Save.
    expectProcessorHolds (open.processor, defaults, "after Default");
    expectFileHolds (defaults, "after Default");

    // The editor saves the settings 1.5 s after a resize, and any option saves them at once:
    // neither may bring the old values back.
    const auto scaleInFile = []
    {
        // A new store is loaded for every poll, since the wait is for a change in the file. A
        // missing key reads as 0.0, far from the scale that is waited for.
        MarlithSettingsStore store;
        store.loadProductSettings();
        return store.getProductDouble ("WindowSize", 0.0);
    };

    // A width of 1000 gives a scale of 1000 / 912, about 1.096. The height is worked out in whole
    // numbers, 672000 / 912 = 736, to keep the window's proportions.
    open.editor->setSize (1000, 1000 * 672 / 912);
    // Finding the new scale in the file proves that the delayed save has run, so the next check
    // really looks at its result.
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (scaleInFile() - 1000.0 / 912.0) < 1.0e-3; }, 10000)) << "the editor did not save";
    expectFileHolds (defaults, "after the editor's save");
    // Filter is not among the compared settings, so choosing it causes another save without
    // changing what is expected.
    choose (window, { "Filter" });
    expectFileHolds (defaults, "after an option's save");
    expectProcessorHolds (open.processor, defaults, "at the end");
}
