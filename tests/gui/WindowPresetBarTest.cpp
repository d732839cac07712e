// The preset bar of the main window on a preset tree in the temporary HOME: stepping loads the
// preset into the processor, "Init" names the root Init preset or nothing, Delete moves a file
// into the desktop's trash only after OK, Save writes ".vkp" files, and neither touches a file
// outside the presets folder.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // Index into the processor's params. The same number is handed to knobOf(), which matches it
    // against getParameterIndex(), so the two have to agree.
    constexpr int kickVolume = 0;

    juce::File dataFolder()
    {
        return documentsFolder().getChildFile ("Veldrimark/Presets/QX-41");
    }

    /** Writes presets whose Kick Volume tells them apart. */
    struct PresetWriter
    {
        // The parameter is set before the file is written, so the file carries the given value.
        // ASSERT_EQ leaves only this function: a failed write marks the test as failed, but the
        // calling test runs on.
        void write (const juce::File& file, float kickVolumeValue)
        {
            file.getParentDirectory().createDirectory();
            processor.params[kickVolume]->setValueNotifyingHost (kickVolumeValue);
            ASSERT_EQ (processor.writePresetFile (file.getFullPathName()), juce::String()) << file.getFullPathName();
        }

        // Members are built in declaration order and destroyed in reverse, so the replaced service
        // address is in place before the processor's constructor runs and until its destructor has
        // finished.
        marlith::PluginNotifications::ScopedServiceAddress localFeed { unansweredLocalAddress() };
        // Not the processor behind the window under test: OpenWindow has its own, so a value
        // written here can reach that one only through the preset file.
        QX41AudioProcessor processor;
    };

    // Linear search over the window's knobs, skipping those without a parameter. Returns nullptr
    // when no knob matches; the caller here dereferences the result unchecked, so the index has to
    // belong to a knob on the window.
    marlith::MarlithKnob* knobOf (QX41PluginWindow& window, int parameterIndex)
    {
        for (auto* knob : window.knobList)
            if (knob->parameter != nullptr && knob->parameter->getParameterIndex() == parameterIndex)
                return knob;

        return nullptr;
    }

    juce::File trashFolder()
    {
        // The trash is looked up through XDG_DATA_HOME, so that variable has to be set when the
        // tests run. Below it lie "files" with the deleted files and "info" with one .trashinfo
        // for each.
        return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Trash");
    }

    /** Clicks a top bar button (its action runs on the click message). */
    void press (QX41PluginWindow& window, int entry)
    {
        // triggerClick() only posts a message. Without delivering it here, the callers would check
        // the window before the button had done anything.
        window.topBarButtons[(size_t) entry].triggerClick();
        deliverPostedMessages();
    }

    // Positions in window.topBarButtons, as press() expects them; they have to follow the order of
    // that array.
    constexpr int prevButton = 1, nextButton = 2, saveButton = 3, deleteButton = 4;
}

TEST (WindowPresetBar, PrevAndNextWrapAndLoadThePresetIntoTheProcessor)
{
    PresetWriter writer;
    // Each preset has its own value, and all four are binary fractions that a float holds exactly,
    // so a wrongly loaded preset shows up and the comparisons below do not suffer from rounding.
    const std::map<juce::String, float> values { { "Alpha.vkp", 0.25f }, { "Beta.vkp", 0.5f }, { "Kits/Gamma.vkp", 0.75f },
                                                 { "Kits/Delta.vkp", 0.125f } };

    for (const auto& [name, value] : values)
        writer.write (dataFolder().getChildFile (name), value);

    OpenWindow open;
    auto& window = open.window();
    auto& box = window.presetBox;
    const auto items = box.getItemPaths();
    ASSERT_EQ (items.size(), 4);

    // Turns a full path back into the key of the map, such as "Kits/Gamma.vkp". The lookup goes by
    // path, so the test does not depend on the order in which the browser lists the files. at()
    // throws on an unknown path instead of adding a zero.
    const auto valueOf = [&] (const juce::String& path)
    {
        return values.at (juce::File (path).getRelativePathFrom (dataFolder()));
    };

    // From the first item: back to the last, forward to the first, then on through every item.
    box.selectItem (1);
    deliverPostedMessages();

    // The item is a zero-based index into items, whereas selectItem() above counts from one.
    struct Step { int button; int item; };

    // Starting at item 0, Prev wraps to 3 and Next wraps back to 0; four more Nexts give 1, 2, 3
    // and 0 again, and two Prevs give 3 and 2. Both ends are thus crossed, and the middle is
    // walked in both directions.
    for (const auto s : { Step { prevButton, 3 }, Step { nextButton, 0 }, Step { nextButton, 1 }, Step { nextButton, 2 },
                          Step { nextButton, 3 }, Step { nextButton, 0 }, Step { prevButton, 3 }, Step { prevButton, 2 } })
    {
        press (window, s.button);
        const auto& path = items[s.item];
        EXPECT_EQ (box.getCurrentPresetPath(), path);
        EXPECT_EQ (box.getPresetLabelText(), juce::File (path).getFileNameWithoutExtension());
        EXPECT_EQ (open.processor.getCurrentPreset(), path);
        EXPECT_FLOAT_EQ (open.processor.params[kickVolume]->getValue(), valueOf (path)) << path;
        // The knob is checked as well as the parameter: a preset that reached the processor
        // without refreshing the window would pass the line above and fail here.
        EXPECT_DOUBLE_EQ (knobOf (window, kickVolume)->getValue(), (double) valueOf (path)) << path;
    }
}

TEST (WindowPresetBar, InitNamesTheRootInitPresetOrNothing)
{
    // The current member is a path relative to the presets folder; an empty one means that no
    // preset is expected to be current.
    struct Case { const char* name; juce::StringArray files; const char* current; };

    for (const auto& c : { Case { "root Init and one in a folder", { "Init.vkp", "Kits/Init.vkp", "Alpha.vkp" }, "Init.vkp" },
                           Case { "only a folder's Init", { "Kits/Init.vkp", "Alpha.vkp" }, "Kits/Init.vkp" },
                           Case { "no Init at all", { "Alpha.vkp", "Beta.vkp" }, "" } })
    {
        // The cases share one presets folder, so an Init left by the previous case would decide
        // the outcome of the next one.
        emptyFolder (dataFolder());
        PresetWriter writer;

        for (const auto& file : c.files)
            writer.write (dataFolder().getChildFile (file), 0.5f);

        // Opened only after the files exist, because the test selects nothing itself: the current
        // preset is the one the window finds on opening.
        OpenWindow open;
        auto& window = open.window();
        auto& box = window.presetBox;
        const auto expected = juce::String (c.current).isEmpty() ? juce::String() : dataFolder().getChildFile (c.current).getFullPathName();
        EXPECT_EQ (box.getCurrentPresetPath(), expected) << c.name;

        press (window, deleteButton);

        if (expected.isEmpty())
        {
            // Nothing is current: Delete has nothing to delete, Next starts at the first item.
            EXPECT_TRUE (open.dialogs->questions.empty()) << c.name;
            // With no current preset, Delete answers with a single note and asks no question.
            EXPECT_EQ (open.dialogs->notes.size(), 1u) << c.name;
            press (window, nextButton);
            EXPECT_EQ (box.getCurrentPresetPath(), box.getItemPaths()[0]) << c.name;

            // The list holds no "Init" in this case, so this leaves nothing current again after
            // Next had picked an item. Prev from there goes to the last item, index 1 of the two
            // files.
            box.setCurrentPreset ("Init", false, true);
            press (window, prevButton);
            EXPECT_EQ (box.getCurrentPresetPath(), box.getItemPaths()[box.getItemPaths().size() - 1]) << c.name;
        }
        else
        {
            // Delete names the preset the label shows, and OK removes that one only.
            ASSERT_EQ (open.dialogs->questions.size(), 1u) << c.name;
            EXPECT_EQ (open.dialogs->questions[0].message, "Are you sure you want to delete Init?") << c.name;
            open.dialogs->answer (true);
            EXPECT_FALSE (juce::File (expected).exists()) << c.name;

            // In the first case Kits/Init.vkp carries the same label as the deleted root Init.vkp,
            // so deleting by label instead of by path would be caught here.
            for (const auto& file : c.files)
            {
                if (dataFolder().getChildFile (file).getFullPathName() != expected)
                {
                    EXPECT_TRUE (dataFolder().getChildFile (file).existsAsFile()) << c.name << ": " << file;
                }
            }
        }
    }
}

TEST (WindowPresetBar, DeleteMovesThePresetIntoTheTrashOnlyAfterOk)
{
    PresetWriter writer;
    const auto doomed = dataFolder().getChildFile ("Kits/Doomed.vkp");
    writer.write (doomed, 0.25f);
    writer.write (dataFolder().getChildFile ("Kept.vkp"), 0.5f);

    OpenWindow open;
    auto& window = open.window();
    auto& box = window.presetBox;
    box.setCurrentPreset (doomed.getFullPathName(), false, true);
    ASSERT_EQ (box.getCurrentPresetPath(), doomed.getFullPathName());
    // Read while the file is still in place, to be compared with the copy in the trash later.
    const auto doomedContent = doomed.loadFileAsString();

    // Cancel: the file stays and nothing reaches the trash.
    press (window, deleteButton);
    ASSERT_EQ (open.dialogs->questions.size(), 1u);
    EXPECT_EQ (open.dialogs->questions[0].title, "Delete Preset");
    EXPECT_EQ (open.dialogs->questions[0].message, "Are you sure you want to delete Doomed?");
    EXPECT_TRUE (doomed.existsAsFile()) << "deleted before the answer";
    open.dialogs->answer (false);
    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_FALSE (trashFolder().getChildFile ("files/Doomed.vkp").exists());

    // OK, given after another preset became current: the one named in the question goes.
    press (window, deleteButton);
    // Changes the current preset while the question is still open. The answer has to act on the
    // path the question was asked about; reading the current preset only at that point would
    // delete Kept.vkp.
    box.setCurrentPreset (dataFolder().getChildFile ("Kept.vkp").getFullPathName(), false, true);
    open.dialogs->answer (true);

    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (dataFolder().getChildFile ("Kept.vkp").existsAsFile());
    const auto trashed = trashFolder().getChildFile ("files/Doomed.vkp");
    EXPECT_TRUE (trashed.existsAsFile());
    EXPECT_EQ (trashed.loadFileAsString(), doomedContent);

    const auto info = trashFolder().getChildFile ("info/Doomed.vkp.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]")) << info;
    EXPECT_TRUE (info.contains ("Path=") && info.contains ("Doomed.vkp")) << info;
    EXPECT_TRUE (info.contains ("DeletionDate=")) << info;
    EXPECT_TRUE (open.dialogs->notes.empty());

    // The browser forgets the file once it rebuilds.
    EXPECT_EQ (box.getCurrentPresetPath(), juce::String());
    // The list is rebuilt some time after the deletion, so the test pumps messages for up to three
    // seconds instead of checking at once.
    EXPECT_TRUE (pumpUntil ([&] { return ! box.getItemPaths().contains (doomed.getFullPathName()); }, 3000));
}

TEST (WindowPresetBar, APresetOutsideTheDataFolderIsRefusedAndNoFileChanges)
{
    const ScratchFolder outside ("qx41-outside-presets-");
    PresetWriter writer;
    const auto foreign = outside / "Foreign.vkp";
    writer.write (foreign, 0.25f);
    const auto before = foreign.loadFileAsString();

    OpenWindow open;
    auto& window = open.window();
    auto& box = window.presetBox;

    // Another root lists it (the product never sets one, a test can).
    box.extraRoots = { outside.folder.getFullPathName() };
    // The extra root takes effect only when the menu is rebuilt, so this has to come before the
    // foreign preset is made current.
    box.rebuildMenu (false);
    box.setCurrentPreset (foreign.getFullPathName(), false, true);
    // Guards the rest of the test: with nothing current, Delete would also show one note and ask
    // nothing, and the refusal would seem to work without having been tried.
    ASSERT_EQ (box.getCurrentPresetPath(), foreign.getFullPathName());

    press (window, deleteButton);
    EXPECT_TRUE (open.dialogs->questions.empty()) << "asked to delete a file outside the presets folder";
    ASSERT_EQ (open.dialogs->notes.size(), 1u);
    // The note has to name the presets folder, which tells this refusal apart from other notes.
    EXPECT_TRUE (open.dialogs->notes[0].message.contains (dataFolder().getFullPathName())) << open.dialogs->notes[0].message;
    EXPECT_TRUE (foreign.existsAsFile());

    // Saving there, or out of the folder through "..", is refused the same way.
    for (const auto& chosen : { foreign, outside / "New", juce::File (dataFolder().getFullPathName() + "/Kits/../../Escape") })
    {
        // Cleared for each attempt, so that a count of one means this very attempt was refused.
        open.dialogs->notes.clear();
        press (window, saveButton);
        ASSERT_TRUE (open.dialogs->choose (chosen));
        EXPECT_EQ (open.dialogs->notes.size(), 1u) << chosen.getFullPathName();
    }

    EXPECT_EQ (foreign.loadFileAsString(), before);
    EXPECT_FALSE ((outside / "New.vkp").exists());
    EXPECT_FALSE ((outside / "New").exists());
    // Presets/Escape.vkp, the place the path with ".." resolves to once the extension is added;
    // the next line looks one level higher.
    EXPECT_FALSE (dataFolder().getSiblingFile ("Escape.vkp").exists());
    EXPECT_FALSE (documentsFolder().getChildFile ("Veldrimark/Escape.vkp").exists());
}

TEST (WindowPresetBar, SaveWritesAVkpFileThatTheBrowserListsAndShows)
{
    struct Case { const char* chosen; const char* written; };

    OpenWindow open;
    auto& window = open.window();
    auto& box = window.presetBox;
    dataFolder().getChildFile ("Kits").createDirectory();

    // A bare name gains the extension, one that already has it stays as it is ("Beat.vkp" does not
    // become "Beat.vkp.vkp"), and a subfolder is kept.
    for (const auto c : { Case { "Groove", "Groove.vkp" }, Case { "Beat.vkp", "Beat.vkp" }, Case { "Kits/Deep", "Kits/Deep.vkp" } })
    {
        open.processor.params[kickVolume]->setValueNotifyingHost (0.75f);
        press (window, saveButton);
        ASSERT_TRUE (open.dialogs->choose (dataFolder().getChildFile (c.chosen))) << c.chosen;

        const auto file = dataFolder().getChildFile (c.written);
        const auto path = file.getFullPathName();
        EXPECT_TRUE (file.existsAsFile()) << c.chosen;
        // The first half is false for "Beat.vkp", where chosen and written are the same file, so
        // only the bare names are checked for a stray file without extension.
        EXPECT_FALSE (dataFolder().getChildFile (c.chosen).getFullPathName() != path
                      && dataFolder().getChildFile (c.chosen).exists()) << c.chosen << ": written without its extension";
        EXPECT_TRUE (box.getItemPaths().contains (path)) << c.chosen;
        EXPECT_EQ (box.getCurrentPresetPath(), path) << c.chosen;
        EXPECT_EQ (box.getPresetLabelText(), file.getFileNameWithoutExtension()) << c.chosen;
        EXPECT_EQ (open.processor.getCurrentPreset(), path) << c.chosen;
        EXPECT_TRUE (open.dialogs->notes.empty()) << c.chosen;

        // The file holds the sound: reading it back restores the knob.
        open.processor.params[kickVolume]->setValueNotifyingHost (0.125f);
        // The parameter was just moved to 0.125, so the 0.75 expected next can only come from the
        // file.
        open.processor.readPresetFile (path);
        EXPECT_FLOAT_EQ (open.processor.params[kickVolume]->getValue(), 0.75f) << c.chosen;
    }

    // A cancelled dialog changes nothing.
    const auto current = box.getCurrentPresetPath();
    press (window, saveButton);
    ASSERT_TRUE (open.dialogs->choose (juce::File()));
    EXPECT_EQ (box.getCurrentPresetPath(), current);
    EXPECT_EQ (open.processor.getCurrentPreset(), current);
}

TEST (WindowPresetBar, SavingABareNameOverAnExistingPresetAsksFirst)
{
    // The system dialog asked about "Groove"; the file written is "Groove.vkp", which it never saw.
    PresetWriter writer;
    const auto existing = dataFolder().getChildFile ("Groove.vkp");
    writer.write (existing, 0.25f);
    const auto before = existing.loadFileAsString();

    OpenWindow open;
    auto& window = open.window();
    // Differs from the 0.25 stored in the file, so an overwrite would change the file's text and
    // show in the comparisons with before.
    open.processor.params[kickVolume]->setValueNotifyingHost (0.75f);

    // Refusal comes first: it has to leave the file untouched, which also keeps before valid for
    // the second round, where OK really overwrites it.
    for (const auto ok : { false, true })
    {
        open.dialogs->questions.clear();
        press (window, saveButton);
        ASSERT_TRUE (open.dialogs->choose (dataFolder().getChildFile ("Groove")));
        ASSERT_EQ (open.dialogs->questions.size(), 1u) << "overwrote Groove.vkp without asking";
        EXPECT_TRUE (open.dialogs->questions[0].message.contains ("Groove"));
        // Checked between the choice and the answer, so a save that writes first and asks
        // afterwards fails here.
        EXPECT_EQ (existing.loadFileAsString(), before) << "written before the answer";
        open.dialogs->answer (ok);

        if (! ok)
        {
            EXPECT_EQ (existing.loadFileAsString(), before);
            continue;
        }

        open.processor.params[kickVolume]->setValueNotifyingHost (0.125f);
        open.processor.readPresetFile (existing.getFullPathName());
        EXPECT_FLOAT_EQ (open.processor.params[kickVolume]->getValue(), 0.75f);
        EXPECT_EQ (window.presetBox.getCurrentPresetPath(), existing.getFullPathName());
    }
}

TEST (WindowPresetBar, TheSaveDialogStartsWhereTheRulesSay)
{
    PresetWriter writer;

    // Kit exists in both Factory and User, Solo in Factory only. Alpha lies in the root and in
    // User, to show that a preset outside Factory starts at itself even when User holds one of the
    // same name.
    for (const auto* name : { "Alpha.vkp", "User/Alpha.vkp", "Factory/Kit.vkp", "User/Kit.vkp", "Factory/Solo.vkp" })
        writer.write (dataFolder().getChildFile (name), 0.5f);

    OpenWindow open;
    auto& window = open.window();
    auto& box = window.presetBox;

    struct Case { const char* name; const char* current; const char* start; };

    for (const auto c : { Case { "a preset of the user's own", "Alpha.vkp", "Alpha.vkp" },
                          Case { "a factory preset with a user copy", "Factory/Kit.vkp", "User/Kit.vkp" },
                          Case { "a factory preset without one", "Factory/Solo.vkp", "Factory/Solo.vkp" },
                          Case { "no current preset", "", "" } })
    {
        if (juce::String (c.current).isEmpty())
            box.setCurrentPreset ("No Such Preset", false, true);
        else
            box.setCurrentPreset (dataFolder().getChildFile (c.current).getFullPathName(), false, true);

        press (window, saveButton);
        ASSERT_FALSE (open.dialogs->saveRequests.empty()) << c.name;
        // Copied before the dialog is answered, so the checks below do not depend on what
        // answering does to the list of requests.
        const auto request = open.dialogs->saveRequests.back();
        // An empty File stands for a cancelled dialog: it closes this round's request without
        // saving, so the presets on disk stay the same for the next case.
        open.dialogs->choose (juce::File());

        const auto expected = juce::String (c.start).isEmpty() ? juce::File() : dataFolder().getChildFile (c.start);
        EXPECT_EQ (request.initialFile, expected) << c.name;
        EXPECT_EQ (request.title, "Save Preset") << c.name;
        EXPECT_EQ (request.filePattern, "*.vkp") << c.name;
    }
}
