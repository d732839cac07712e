// Two instances share the settings files: what one instance saves survives whatever the other
// saves afterwards from its own memory, and a new instance starts from it.
#include "EngineFixtures.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    /** One instance as a host holds it: the processor for the whole test, its window opened and
        closed at will, its news feed pointed at a port that nothing answers. */
    struct Instance
    {
        ~Instance()   { close(); }

        void open()
        {
            editor.reset (dynamic_cast<QX41ProcessorEditor*> (processor.createEditorIfNeeded()));
            desktop = std::make_unique<DesktopWindow> (*editor);
        }

        /** Closing drops the window's pending save. The editor goes before the desktop window,
            as a host closes it: an OpenGL context is attached to the desktop window. */
        void close()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            editor.reset();
            desktop.reset();
        }

        QX41PluginWindow& window() const   { return *editor->getWindow(); }

        /** Runs the window's delayed save now, when one is pending, as its timer would. */
        void runPendingSave()
        {
            if (auto& timer = editor->getSaveTimer(); timer.isTimerRunning())
                timer.timerCallback();
        }

        marlith::PluginNotifications::ScopedServiceAddress localFeed { unansweredLocalAddress() };
        QX41AudioProcessor processor;
        std::unique_ptr<QX41ProcessorEditor> editor;
        std::unique_ptr<DesktopWindow> desktop;
    };

    void choose (Instance& instance, const juce::StringArray& path)
    {
        ASSERT_TRUE (runOptionsMenuItem (instance.window(), path)) << path.joinIntoString (" > ");
    }

    /** A tone step or "Reset": the action, then the re-tone behind the overlay. */
    void chooseTone (Instance& instance, const juce::StringArray& path)
    {
        choose (instance, path);
        EXPECT_TRUE (pumpUntil ([&] { return ! instance.window().loadingOverlay.isVisible(); }, 20000));
    }

    /** Opens the settings dialog from the menu, types a note name into a drum's field and saves. */
    void saveInSettingsDialog (Instance& instance, int drum, const juce::String& noteName, int note)
    {
        choose (instance, { "Settings" });
        auto& dialog = instance.window().settingsWindow;
        dialog.drumNoteEditors[(size_t) drum]->setText (noteName, true);
        ASSERT_TRUE (pumpUntil ([&] { return dialog.drumNotes[(size_t) drum] == note; }));

        dialog.saveButton->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! dialog.isVisible() && instance.processor.noteMap[(size_t) drum].load() == note; }));
    }

    /** Opens the settings dialog from the menu and presses Default (the Kick's default is 36). */
    void defaultInSettingsDialog (Instance& instance)
    {
        choose (instance, { "Settings" });
        instance.window().settingsWindow.defaultButton->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return instance.processor.noteMap[0].load() == 36; }));
    }

    struct StoredKey
    {
        bool companyWide;
        juce::String key;
        double value;
    };

    double storedValue (const StoredKey& stored)
    {
        MarlithSettingsStore store;

        if (stored.companyWide)
        {
            store.loadGlobalSettings();
            return store.getGlobalString (stored.key, "-99").getDoubleValue();
        }

        store.loadProductSettings();
        return store.getProductDouble (stored.key, -99.0);
    }

    bool kickPlaysOn (QX41AudioProcessor& processor, int note)
    {
        prepare (processor, 44100.0, 512);
        renderProcessor (processor, notesOn ({ note }), 2048);

        bool playing = false;
        processor.synths[0]->forEachVoice<VeldrimarkMarlith::ClapVoice> ([&] (auto& voice) { playing = playing || voice.isVoiceActive(); });
        return playing;
    }

    /** What instance B changes and saves through its window. */
    struct Change
    {
        const char* name;
        std::function<void (Instance&)> make;
        StoredKey stored;
        std::function<void (QX41AudioProcessor&)> expectInNewInstance;
    };

    void PrintTo (const Change& change, std::ostream* out)   { *out << change.name; }

    /** What instance A does afterwards, with its own stale copy of every setting in memory. */
    struct Action
    {
        const char* name;
        juce::StringArray keysItWrites;   // a change of one of these is the action's to overwrite
        bool opensTheWindow;
        std::function<void (Instance&)> run;
    };

    const juce::StringArray settingsDialogKeys { "KickNote", "SnareNote", "HiHat1Note", "HiHat2Note", "CymbalNote", "StartNote",
                                                 "StopNote", "StartWithKey", "DetectNoteOff", "ArpReset", "Velocity", "Dynamic", "OneShot" };

    const std::vector<Change> changes {
        { "KickNote", [] (Instance& b) { saveInSettingsDialog (b, 0, "c1", 36); },
          { false, "KickNote", 36.0 },
          [] (QX41AudioProcessor& p)
          {
              EXPECT_EQ (p.noteMap[0].load(), 36);
              EXPECT_TRUE (kickPlaysOn (p, 36)) << "a new instance does not play the Kick on 36";
          } },
        { "Brightness", [] (Instance& b) { chooseTone (b, { "Brightness/Contrast", "Brightness", "+10%" }); },
          { false, "Brightness", 0.10 },
          [] (QX41AudioProcessor& p) { EXPECT_FLOAT_EQ (p.brightness, 0.10f); } },
        { "Contrast", [] (Instance& b) { chooseTone (b, { "Brightness/Contrast", "Contrast", "-20%" }); },
          { false, "Contrast", -0.20 },
          [] (QX41AudioProcessor& p) { EXPECT_FLOAT_EQ (p.contrast, -0.20f); } },
        { "WindowSize", [] (Instance& b) { choose (b, { "Window Size", "Big" }); b.runPendingSave(); },
          { false, "WindowSize", 1.25 },
          [] (QX41AudioProcessor& p) { EXPECT_DOUBLE_EQ (p.windowScale, 1.25); } },
        { "LeftHandedMouse", [] (Instance& b) { choose (b, { "Left-Handed Mouse" }); },
          { true, "VK-LHMouse", 1.0 },
          [] (QX41AudioProcessor& p) { EXPECT_TRUE (p.leftHandedMouse); } },
    };

    const std::vector<Action> actions {
        { "its window opens and saves after the delay", { "WindowSize" }, true, [] (Instance& a)
          {
              a.open();
              auto& timer = a.editor->getSaveTimer();
              ASSERT_TRUE (timer.isTimerRunning());
              EXPECT_EQ (timer.getTimerInterval(), QX41ProcessorEditor::saveDelayMilliseconds);
              ASSERT_TRUE (pumpUntil ([&] { return ! timer.isTimerRunning(); }, 20000)) << "the delayed save never ran";
          } },
        { "Filter", {}, false, [] (Instance& a) { choose (a, { "Filter" }); } },
        { "a brightness step", { "Brightness" }, false, [] (Instance& a) { chooseTone (a, { "Brightness/Contrast", "Brightness", "-5%" }); } },
        { "a contrast step", { "Contrast" }, false, [] (Instance& a) { chooseTone (a, { "Brightness/Contrast", "Contrast", "+25%" }); } },
        { "tone Reset", { "Brightness", "Contrast" }, false, [] (Instance& a) { chooseTone (a, { "Brightness/Contrast", "Reset" }); } },
        { "a window size", { "WindowSize" }, false, [] (Instance& a) { choose (a, { "Window Size", "Small" }); } },
        { "settings Save", settingsDialogKeys, false, [] (Instance& a) { saveInSettingsDialog (a, 1, "d1", 38); } },
        { "settings Default", settingsDialogKeys, false, [] (Instance& a) { defaultInSettingsDialog (a); } },
        { "GUI acceleration", { "VK-AccelerateGUI" }, false, [] (Instance& a) { choose (a, { "GUI Acceleration" }); } },
        { "the notifications switch", { "VK-pn1" }, false, [] (Instance& a) { choose (a, { "Notifications" }); } },
        { "left-handed mouse", { "VK-LHMouse" }, false, [] (Instance& a) { choose (a, { "Left-Handed Mouse" }); } },
    };

    class SettingsBetweenInstances : public ::testing::TestWithParam<Change> {};
}

TEST_P (SettingsBetweenInstances, AChangeSavedByOneInstanceSurvivesEveryOtherSaveOfAnother)
{
    const auto& change = GetParam();

    for (const auto& action : actions)
    {
        if (action.keysItWrites.contains (change.stored.key))
            continue;

        SCOPED_TRACE (juce::String ("B changes ") + change.name + ", then A: " + action.name);
        const ScopedSettingsFiles clean;

        // A starts first and holds the defaults; its window's opening save has run when it is open.
        Instance a;

        if (! action.opensTheWindow)
        {
            a.open();
            a.runPendingSave();
        }

        {
            Instance b;
            b.open();
            change.make (b);
            b.close();
        }

        ASSERT_NEAR (storedValue (change.stored), change.stored.value, 1.0e-6) << "B did not save its change";

        action.run (a);

        if (a.editor != nullptr)
            a.runPendingSave();

        EXPECT_NEAR (storedValue (change.stored), change.stored.value, 1.0e-6) << "A wrote back its own " << change.stored.key;

        Instance next;
        change.expectInNewInstance (next.processor);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryKey, SettingsBetweenInstances, ::testing::ValuesIn (changes),
                          [] (const auto& info) { return std::string (info.param.name); });
