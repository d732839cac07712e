// The preset browser over real folder trees in the temporary home: menu order and ids, links,
// "Init", stepping with next and previous, the deferred rebuild and the current-preset lookup.
#include "ComboboxSubmenu.h"
#include "GuiTestSupport.h"
#include "MarlithSettingsStore.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace
{
    using marlith::ComboboxSubmenu;

    juce::File makeTemporaryFolder (const juce::File& parent, const char* prefix)
    {
        // mkdtemp replaces the six X characters in the buffer it is given, so the pattern is a
        // writable string and the folder's real name is read back from it. The unique name keeps
        // trees with the same prefix apart.
        auto pattern = parent.getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();

        if (mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed in " << parent.getFullPathName();

        return juce::File (pattern);
    }

    /** A folder tree made fresh for one test and removed after it (links are removed, not followed). */
    struct PresetTree
    {
        // The temporary home is set up while the root is being initialised, so no tree can be made
        // in the real user folders.
        explicit PresetTree (const char* prefix = "presets")
            : root (makeTemporaryFolder (qx41test::useTemporaryHome(), prefix)) {}

        // Some tests link to their own root or into a second tree. Following those links here
        // would delete files that belong to another tree.
        ~PresetTree() { root.deleteRecursively (false); }

        juce::File add (const juce::String& relativePath) const
        {
            // Parent folders are created first, so a test can name a deeply nested preset in one
            // call. The file itself stays empty, because the browser tests look only at names and
            // paths.
            const auto file = root.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (file.create().wasOk()) << relativePath;
            return file;
        }

        juce::File folder (const juce::String& relativePath) const
        {
            const auto made = root.getChildFile (relativePath);
            made.createDirectory();
            return made;
        }

        // The target is stored as given and need not exist, which allows broken links. A relative
        // target such as ".." is resolved from the folder that holds the link.
        void link (const juce::String& relativePath, const juce::String& target) const
        {
            const auto at = root.getChildFile (relativePath);
            at.getParentDirectory().createDirectory();
            EXPECT_EQ (0, ::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8())) << relativePath;
        }

        juce::String path (const juce::String& relativePath) const { return root.getChildFile (relativePath).getFullPathName(); }

        const juce::File root;
    };

    /** The menu as text: "name {children}" for a folder, "name#id" for an item, "---" for a separator. */
    juce::String outline (const juce::PopupMenu& menu)
    {
        juce::StringArray parts;

        // The iterator stays on one level and submenus are handled by the recursive call, so
        // nesting shows up as braces. A folder Drums with one preset A, followed by a preset r,
        // reads "Drums {A#1}, r#2".
        for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
        {
            const auto& item = iterator.getItem();

            if (item.isSeparator)
                parts.add ("---");
            else if (item.subMenu != nullptr)
                parts.add (item.text + " {" + outline (*item.subMenu) + "}");
            else
                parts.add (item.text + "#" + juce::String (item.itemID));
        }

        return parts.joinIntoString (", ");
    }

    /** Desktop windows other than the test's own: the open menus. */
    juce::Array<juce::Component*> shownMenus (const juce::Component& ownWindow)
    {
        juce::Array<juce::Component*> shown;
        auto& desktop = juce::Desktop::getInstance();

        // An open popup menu is a desktop component of its own, so any visible one that is not the
        // test's window is taken for a menu.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* component = desktop.getComponent (i); component != &ownWindow && component->isVisible())
                shown.add (component);

        return shown;
    }

    // The end of each menu that lists something. It starts with a comma so it can be appended to
    // the expected items; an empty menu has no separator and is compared with the bare item
    // instead.
    const juce::String openFolderItem = ", ---, Open presets folder#99999";

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    /** A browser over the tree, as the top bar sets it up. */
    struct Browser : ComboboxSubmenu
    {
        explicit Browser (const PresetTree& tree)
        {
            presetsFolder = tree.root.getFullPathName();
            // Folders to be revealed are recorded in a list, so a test can check the request
            // without a file manager opening.
            revealFolder = [this] (const juce::File& folder) { revealed.add (folder.getFullPathName()); };
            addChangeListener (&changes);
        }

        // The counter is a member and is destroyed before the ComboboxSubmenu base, so it has to
        // be removed as a listener while both still exist.
        ~Browser() override { removeChangeListener (&changes); }

        /** Lets the asynchronous change messages arrive; the number that arrived since the last call. */
        int takeChanges()
        {
            // A JUCE ChangeBroadcaster merges messages that are sent before the loop runs, so
            // several sends between two calls count as one. Tests that expect one message per step
            // therefore call this after each step.
            qx41test::deliverPostedMessages();
            return std::exchange (changes.count, 0);
        }

        ChangeCounter changes;
        juce::StringArray revealed;
    };
}

TEST (ComboboxSubmenu, ListsFoldersDepthFirstInNaturalOrderWithDisplayNames)
{
    PresetTree tree;

    // The names are chosen for the sorting and naming rules: numbers compared by value (2 before
    // 10), mixed upper and lower case, a file that is nothing but an extension, a second dot, and
    // a text file that must not be listed.
    for (auto* name : { "Kick 10.vkp", "kick 2.vkp", "Bass.vkp", ".vkp", "a.b.vkp", "_x.vkp", "notes.txt",
                        "Drums/A.vkp", "Drums/Deep/B.vkp", "Drums/Deep/Deeper/C.vkp",
                        "bass 10/x.vkp", "Bass 9/y.vkp" })
        tree.add (name);

    // Both stay visible as empty submenus. The folder whose name ends like a preset must not
    // become an item.
    tree.folder ("Empty");
    tree.folder ("Folder.vkp");

    Browser browser (tree);
    browser.rebuildMenu (false);

    // Within a folder the subfolders come before its own files, and ids are given in that order: C
    // in the deepest folder gets 3, B gets 4 and A, directly in Drums, gets 5.
    EXPECT_EQ ("Bass 9 {y#1}, bass 10 {x#2}, Drums {Deep {Deeper {C#3}, B#4}, A#5}, Empty {}, Folder.vkp {}, "
               ".vkp#6, _x#7, a.b#8, Bass#9, kick 2#10, Kick 10#11" + openFolderItem,
               outline (browser.getMenu()));

    // Ids start at 1 and the paths at index 0, so item n has its path at n - 1. With 11 presets
    // the next free id is 12.
    EXPECT_EQ (12, browser.getNextId());
    ASSERT_EQ (11, browser.getItemPaths().size());
    EXPECT_EQ (tree.path ("Bass 9/y.vkp"), browser.getItemPaths()[0]);
    EXPECT_EQ (tree.path ("Drums/Deep/Deeper/C.vkp"), browser.getItemPaths()[2]);
    EXPECT_EQ (tree.path ("Kick 10.vkp"), browser.getItemPaths()[10]);

    // An empty or missing root leaves only the folder item.
    PresetTree empty;
    Browser emptyBrowser (empty);
    emptyBrowser.rebuildMenu (false);
    EXPECT_EQ ("Open presets folder#99999", outline (emptyBrowser.getMenu()));
    EXPECT_EQ (1, emptyBrowser.getNextId());
}

TEST (ComboboxSubmenu, DisplayNames)
{
    const juce::String separator = juce::File::getSeparatorString();

    // Only the last extension of the file name is cut: "a.b.vkp" becomes "a.b", the dot in the
    // folder "p.d" is ignored, and ".vkp" stays whole because nothing would be left of it.
    const struct { juce::String path, name; } cases[] = {
        { separator + "p" + separator + "Kick 10.vkp", "Kick 10" },
        { separator + "p" + separator + ".vkp", ".vkp" },
        { separator + "p" + separator + "a.b.vkp", "a.b" },
        { separator + "p.d" + separator + "plain", "plain" },
        { "Init", "Init" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.name, ComboboxSubmenu::getDisplayName (c.path)) << c.path;
}

// A link is skipped when it leads back to a folder that the walk is already inside. Without that
// rule Back, Up, Self and Loop would each nest the tree inside itself again.
TEST (ComboboxSubmenu, LinksToAncestorsAreSkippedAndOtherLinksFollowed)
{
    PresetTree tree;
    PresetTree elsewhere ("elsewhere");
    const auto far = elsewhere.add ("Far.vkp");

    tree.add ("Drums/A.vkp");
    tree.link ("Drums/Back", tree.root.getFullPathName());     // absolute, to the root
    tree.link ("Drums/Up", "..");                               // relative, to the root
    tree.link ("Self", ".");
    tree.link ("Ext", elsewhere.root.getFullPathName());        // a folder outside the tree...
    elsewhere.link ("Loop", tree.root.getFullPathName());       // ...that links back into it
    tree.link ("FileLink", far.getFullPathName());              // a link to a file is no folder
    tree.link ("Linked.vkp", far.getFullPathName());
    tree.link ("Broken.vkp", tree.path ("missing.vkp"));
    tree.link ("BrokenFolder", tree.path ("missing"));

    Browser browser (tree);
    browser.rebuildMenu (false);

    // An absolute link shows under its target's name and lists the target's files.
    EXPECT_EQ ("Drums {A#1}, " + elsewhere.root.getFileName() + " {Far#2}, Linked#3" + openFolderItem,
               outline (browser.getMenu()));
    EXPECT_EQ (far.getFullPathName(), browser.getItemPaths()[1]);
    // A linked file keeps the name and path of the link, unlike the linked folder above, whose
    // preset is listed under the target's path. The broken links appear nowhere.
    EXPECT_EQ (tree.path ("Linked.vkp"), browser.getItemPaths()[2]);
}

TEST (ComboboxSubmenu, VeryDeepTreesAreCutOff)
{
    PresetTree tree;
    juce::String relative;

    // Each level holds one preset, so the number of listed paths equals the number of levels
    // visited. The eight extra levels make sure that the limit, and not the end of the tree, stops
    // the walk.
    for (int level = 1; level <= ComboboxSubmenu::maxFolderDepth + 8; ++level)
    {
        relative += "L" + juce::String (level) + "/";
        tree.add (relative + "p.vkp");
    }

    Browser browser (tree);
    browser.rebuildMenu (false);

    // Depth first: the deepest listed folder's preset comes first.
    ASSERT_EQ (ComboboxSubmenu::maxFolderDepth, browser.getItemPaths().size());
    EXPECT_TRUE (browser.getItemPaths()[0].endsWith ("/L" + juce::String (ComboboxSubmenu::maxFolderDepth) + "/p.vkp"));
    EXPECT_TRUE (browser.getItemPaths()[ComboboxSubmenu::maxFolderDepth - 1].endsWith ("/L1/p.vkp"));
}

// An Init directly in the root wins over one in a subfolder, even if that comes earlier in the
// menu: in the second case ids 1 and 2 are also named Init, but 3 is chosen. Without one in the
// root, the first in menu order is taken.
TEST (ComboboxSubmenu, InitIsTheListedPresetNamedInit)
{
    const struct
    {
        std::initializer_list<const char*> files;
        const char* expected;   // relative path of the current item, "" for none
    } cases[] = {
        { { "Drums/A.vkp", "Init.vkp" }, "Init.vkp" },                               // not item 1
        { { "Alpha/Init.vkp", "Drums/Init.vkp", "Init.vkp" }, "Init.vkp" },          // the root's first
        { { "Zed/Init.vkp", "Alpha/Deep/Init.vkp", "Alpha/A.vkp" }, "Alpha/Deep/Init.vkp" },  // menu order
        { { "Drums/A.vkp", "init.vkp", "Init.b.vkp", "Init/Other.vkp" }, "" },       // none
    };

    for (auto rebuildFirst : { false, true })
        for (auto& c : cases)
        {
            PresetTree tree;

            for (auto* file : c.files)
                tree.add (file);

            Browser browser (tree);
            // The browser has never built its menu here, so without rebuildFirst the call still
            // has to fill the list before it can look for Init.
            browser.setCurrentPreset ("Init", false, rebuildFirst);

            const juce::String expected = *c.expected != 0 ? tree.path (c.expected) : juce::String();
            SCOPED_TRACE (juce::String (c.expected) + (rebuildFirst ? ", rebuilt first" : ""));
            EXPECT_EQ ("Init", browser.getPresetLabelText());
            EXPECT_EQ (expected, browser.getCurrentPresetPath());
            // indexOf gives -1 for a path that is not listed, so adding 1 yields both the id of a
            // listed item and 0 for none. In the first case Init.vkp is at index 1 and has id 2.
            EXPECT_EQ (browser.getItemPaths().indexOf (expected) + 1, browser.getCurrentId());
        }
}

TEST (ComboboxSubmenu, NextAndPreviousWrapAndStartAtTheEndsWithoutACurrentItem)
{
    PresetTree tree;
    tree.add ("a.vkp");
    tree.add ("b.vkp");
    tree.add ("c.vkp");

    Browser browser (tree);
    browser.setCurrentPreset (tree.path ("c.vkp"), false, true);
    ASSERT_EQ (3, browser.getCurrentId());
    EXPECT_EQ (0, browser.takeChanges());   // setting the preset sends nothing

    // The steps run on from one another, beginning at c with id 3, so the order of the rows
    // matters.
    const struct { void (ComboboxSubmenu::*step)(); const char* expected; } steps[] = {
        { &ComboboxSubmenu::selectNext, "a.vkp" },        // past the last
        { &ComboboxSubmenu::selectPrevious, "c.vkp" },    // before the first
        { &ComboboxSubmenu::selectPrevious, "b.vkp" },
        { &ComboboxSubmenu::selectNext, "c.vkp" },
    };

    for (auto& s : steps)
    {
        (browser.*s.step)();
        EXPECT_EQ (tree.path (s.expected), browser.getCurrentPresetPath());
        EXPECT_EQ (ComboboxSubmenu::getDisplayName (s.expected), browser.getPresetLabelText());
        EXPECT_EQ (1, browser.takeChanges());
    }

    // No current item: next starts at the first, previous at the last.
    browser.setCurrentPreset ("Init", false, false);
    // The tree has no preset named Init, so the label changes but no item is current.
    ASSERT_EQ (0, browser.getCurrentId());
    browser.selectNext();
    EXPECT_EQ (tree.path ("a.vkp"), browser.getCurrentPresetPath());

    browser.setCurrentPreset ("Init", false, false);
    browser.selectPrevious();
    EXPECT_EQ (tree.path ("c.vkp"), browser.getCurrentPresetPath());

    // A file deleted while a rebuild is pending (the Delete button's way) is never stepped to.
    tree.root.getChildFile ("c.vkp").deleteFile();
    // The deferred request drops the current item but leaves the old list, which still names c.
    // Stepping back then starts from the end and has to land on b, so the folder must be read
    // again before the step.
    browser.rebuildMenu (true);
    browser.selectPrevious();
    EXPECT_EQ (tree.path ("b.vkp"), browser.getCurrentPresetPath());

    browser.rebuildMenu (true);
    browser.selectNext();
    EXPECT_EQ (tree.path ("a.vkp"), browser.getCurrentPresetPath());
    // Discards the change messages of the steps above, which were not counted one by one.
    browser.takeChanges();

    // No items at all: the current path is empty and the owner still hears of it.
    PresetTree empty;
    Browser emptyBrowser (empty);
    emptyBrowser.rebuildMenu (false);

    for (auto step : { &ComboboxSubmenu::selectNext, &ComboboxSubmenu::selectPrevious })
    {
        (emptyBrowser.*step)();
        EXPECT_EQ ("", emptyBrowser.getCurrentPresetPath());
        EXPECT_EQ (0, emptyBrowser.getCurrentId());
        EXPECT_EQ (1, emptyBrowser.takeChanges());
    }
}

TEST (ComboboxSubmenu, ChoosingAnItemWhoseFileVanishedLeavesNoCurrentItem)
{
    PresetTree tree;
    tree.add ("a.vkp");
    tree.add ("b.vkp");
    tree.add ("c.vkp");

    Browser browser (tree);
    browser.rebuildMenu (false);

    // The open menu still lists b; choosing it must not make c (now second) current.
    tree.root.getChildFile ("b.vkp").deleteFile();
    browser.selectItem (2);

    // The label still names what the user chose, while id and path say that nothing is current.
    // The owner gets its change message all the same.
    EXPECT_EQ ("b", browser.getPresetLabelText());
    EXPECT_EQ (0, browser.getCurrentId());
    EXPECT_EQ ("", browser.getCurrentPresetPath());
    EXPECT_EQ (1, browser.takeChanges());
}

TEST (ComboboxSubmenu, DeferredRebuildsRunOnce1000MsAfterTheLastRequest)
{
    PresetTree tree;
    tree.add ("a.vkp");

    Browser browser (tree);
    browser.setCurrentPreset (tree.path ("a.vkp"), false, true);
    ASSERT_EQ (1, browser.getCurrentId());
    // Added only after the first build, so the list growing from one path to two shows that the
    // deferred rebuild has run.
    tree.add ("b.vkp");

    double lastRequestMs = 0.0;

    for (int request = 0; request < 3; ++request)
    {
        // The pauses are shorter than the delay, so each request has to restart it. Requests come
        // at about 0, 300 and 600 ms, which puts the build near 1600 ms and not 1000.
        if (request > 0)
            qx41test::pumpMessages (300);

        browser.rebuildMenu (true);
        lastRequestMs = juce::Time::getMillisecondCounterHiRes();
        // -1 marks a current item that is unknown because of the requested rebuild; 0, as in the
        // other tests, means that the lookup found none.
        EXPECT_EQ (-1, browser.getCurrentId());
        EXPECT_EQ ("", browser.getCurrentPresetPath());
    }

    // Still the old list: none of the three requests has caused a build of its own so far.
    EXPECT_EQ (1, browser.getItemPaths().size());

    ASSERT_TRUE (qx41test::pumpUntil ([&] { return browser.getItemPaths().size() == 2; }, 6000));
    // The limit is 20 ms below the nominal delay, which leaves room for timer and clock rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastRequestMs, 980.0);

    // No current item until something sets one; the label keeps its text.
    EXPECT_EQ (-1, browser.getCurrentId());
    EXPECT_EQ ("a", browser.getPresetLabelText());

    // One build for the whole burst.
    tree.add ("c.vkp");
    // Longer than a full delay. A second build left over from the burst would run in this time,
    // find c and raise the count to 3.
    qx41test::pumpMessages (1300);
    EXPECT_EQ (2, browser.getItemPaths().size());
}

TEST (ComboboxSubmenu, CurrentPresetIsTheListedFileTheLabelNames)
{
    PresetTree tree;

    for (auto* name : { "Patterns/p.vkp", "patterns/q.vkp", "Kits/k.vkp", "r.vkp" })
        tree.add (name);

    Browser browser (tree);
    // Setting the exclusions builds the menu at once; no rebuildMenu call is needed before the
    // checks below.
    browser.setExcludedFolders ({ "Patterns" });
    ASSERT_TRUE (browser.isMenuBuilt());
    // The exclusion is case-sensitive: "Patterns" disappears with its preset, "patterns" stays,
    // and the ids are numbered without a gap.
    EXPECT_EQ ("Kits {k#1}, patterns {q#2}, r#3" + openFolderItem, outline (browser.getMenu()));

    const auto root = tree.root.getFullPathName();

    // The label is always the display name of the text, whether or not the file exists. An id is
    // given only for a full path that is in the list, so p, which exists in the excluded folder,
    // gets 0.
    const struct { juce::String text, label; int id; } cases[] = {
        { root + "/Kits/k.vkp", "k", 1 },        // forward slashes
        { root + "/r.vkp", "r", 3 },
        { root + "/Patterns/p.vkp", "p", 0 },    // exists, not listed
        { root + "/Kits", "Kits", 0 },           // a folder
        { root + "/gone.vkp", "gone", 0 },       // missing
        { "Kits/k.vkp", "k", 0 },                // not a full path
        { "", "", 0 },
    };

    for (auto& c : cases)
    {
        // Item 2 is q, which none of the rows expects. If setCurrentPreset left the old item in
        // place for an unknown text, the id would be 2 instead of 0.
        browser.selectItem (2);   // some other item current first
        browser.setCurrentPreset (c.text, false, false);
        EXPECT_EQ (c.label, browser.getPresetLabelText()) << c.text;
        EXPECT_EQ (c.id, browser.getCurrentId()) << c.text;
    }

    // Shown as is: the text unchanged, the current item kept.
    browser.selectItem (3);
    browser.setCurrentPreset ("Edited / unsaved", true, false);
    EXPECT_EQ ("Edited / unsaved", browser.getPresetLabelText());
    EXPECT_EQ (3, browser.getCurrentId());
}

TEST (ComboboxSubmenu, OptionsForOtherProducts)
{
    // Hiding folders without presets of their own, even when deeper folders have some.
    PresetTree tree;

    for (auto* name : { "Outer/Inner/p.vkp", "Direct/q.vkp", "r.vkp" })
        tree.add (name);

    // The entry "x.vkp" keeps Marked visible, but being a folder it is not listed as an item, and
    // as it holds no preset entry itself it is hidden too. Marked therefore shows up empty.
    tree.folder ("Marked/x.vkp/Empty");   // a folder entry matching "*.vkp" counts

    Browser browser (tree);
    browser.hideFoldersWithoutPresets = true;
    browser.rebuildMenu (false);
    // Outer is hidden together with Inner, so p cannot be reached from this menu and gets no id.
    EXPECT_EQ ("Direct {q#1}, Marked {}, r#2" + openFolderItem, outline (browser.getMenu()));

    // Extra roots in their order instead of the root; "Init" prefers a root's own Init.
    PresetTree first, second;
    first.add ("Sub/Init.vkp");
    second.add ("a.vkp");
    second.add ("Init.vkp");

    Browser roots (tree);
    // The contents of the two roots follow each other on the top level and share one run of ids.
    // The Init in Sub has id 1, but id 3 lies directly in a root and is therefore the one chosen.
    roots.extraRoots = { first.root.getFullPathName(), second.root.getFullPathName() };
    roots.setCurrentPreset ("Init", false, true);
    EXPECT_EQ ("Sub {Init#1}, a#2, Init#3" + openFolderItem, outline (roots.getMenu()));
    EXPECT_EQ (second.path ("Init.vkp"), roots.getCurrentPresetPath());
}

TEST (ComboboxSubmenu, TwoThousandPresetsKeepOrderAndIds)
{
    PresetTree tree;
    constexpr int banks = 20, presetsPerBank = 100;

    // The files are created from the last to the first, so a list in order of creation would not
    // pass for a sorted one.
    for (int bank = banks; bank >= 1; --bank)
        for (int preset = presetsPerBank; preset >= 1; --preset)
            tree.add ("Bank " + juce::String (bank) + "/P " + juce::String (preset) + ".vkp");

    Browser browser (tree);
    browser.rebuildMenu (false);

    ASSERT_EQ (banks * presetsPerBank + 1, browser.getNextId());
    int mismatches = 0;

    // Ids and paths follow from the index: i = 1500 is bank 1500 / 100 + 1 = 16 and preset 0 + 1 =
    // 1. Mismatches are counted and checked once, so a wrong order gives one failure and not up to
    // two thousand.
    for (int i = 0; i < banks * presetsPerBank; ++i)
        if (browser.getItemPaths()[i] != tree.path ("Bank " + juce::String (i / presetsPerBank + 1) + "/P " + juce::String (i % presetsPerBank + 1) + ".vkp"))
            ++mismatches;

    EXPECT_EQ (0, mismatches);

    browser.setCurrentPreset (tree.path ("Bank 15/P 100.vkp"), false, false);
    // The 14 banks before it hold 1400 presets, and the hundredth of bank 15 makes 1500. The next
    // step has to cross into bank 16.
    EXPECT_EQ (1500, browser.getCurrentId());
    browser.selectNext();
    EXPECT_EQ (tree.path ("Bank 16/P 1.vkp"), browser.getCurrentPresetPath());
    EXPECT_EQ (1501, browser.getCurrentId());
}

TEST (ComboboxSubmenu, ProductDataFolderIsTheRootAndOpenFolderRevealsIt)
{
    MarlithSettingsStore store;
    const juce::File dataFolder (store.getProductDataFolder());
    // The product data folder is not private to this test, so the preset goes into a uniquely
    // named subfolder, and its id is only checked to be above 0.
    const auto own = makeTemporaryFolder (dataFolder, "browser");
    own.getChildFile ("x.vkp").create();

    // No presetsFolder is set, unlike in Browser, so the browser has to fall back to the product
    // data folder as its root.
    ComboboxSubmenu browser;
    juce::StringArray revealed;
    browser.revealFolder = [&] (const juce::File& folder) { revealed.add (folder.getFullPathName()); };
    browser.setCurrentPreset (own.getChildFile ("x.vkp").getFullPathName(), false, true);

    EXPECT_GT (browser.getCurrentId(), 0);
    EXPECT_EQ (own.getChildFile ("x.vkp").getFullPathName(), browser.getCurrentPresetPath());

    const auto current = browser.getCurrentId();
    // This id stands for an action and not for a preset: it reveals the root and must leave the
    // current item alone.
    browser.selectItem (ComboboxSubmenu::openFolderItemId);
    EXPECT_EQ (juce::StringArray { dataFolder.getFullPathName() }, revealed);
    EXPECT_EQ (current, browser.getCurrentId());

    // Removed by hand, because no PresetTree owns this folder.
    own.deleteRecursively();
}

TEST (ComboboxSubmenu, ClickOpensTheMenuWithItsLookAndFeelAndTheCurrentItemTicked)
{
    PresetTree tree;
    tree.add ("Drums/a.vkp");
    tree.add ("b.vkp");

    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component window;
    window.setBounds (100, 100, 400, 100);
    window.setLookAndFeel (&lookAndFeel);

    Browser browser (tree);
    browser.setBounds (10, 10, 202, 25);
    window.addAndMakeVisible (browser);   // after the window took its look-and-feel
    // The window has to be on the desktop and visible, because the click below opens a real menu
    // window for it.
    window.addToDesktop (0);
    window.setVisible (true);

    // The build ticks the old current item; the menu shown ticks the new one.
    browser.selectItem (2);
    browser.setCurrentPreset (tree.path ("Drums/a.vkp"), false, true);

    // A hand-made event for a single click, handed straight to mouseDown, so the test needs no
    // real mouse. The same event is used again for the onClick case.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &browser, &browser, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    browser.mouseDown (click);
    // The menu is not expected to be there when mouseDown returns, so the test runs the message
    // loop until exactly one menu window shows.
    ASSERT_TRUE (qx41test::pumpUntil ([&] { return shownMenus (window).size() == 1; }));

    juce::StringArray ticked;

    // The second argument makes the iterator enter submenus; without it the ticked item inside
    // Drums would be missed.
    for (juce::PopupMenu::MenuItemIterator iterator (browser.getMenu(), true); iterator.next();)
        if (iterator.getItem().isTicked)
            ticked.add (iterator.getItem().text);

    EXPECT_EQ (juce::StringArray { "a" }, ticked);
    // The look-and-feel was set only on the parent window, so the menu has to take it over from
    // the browser's surroundings and not use the default.
    EXPECT_EQ (&lookAndFeel, &shownMenus (window).getFirst()->getLookAndFeel());

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Menus also close through the message loop. Waiting here makes sure that any result of the
    // dismissal has arrived before id and messages are checked.
    ASSERT_TRUE (qx41test::pumpUntil ([&] { return shownMenus (window).isEmpty(); }));
    EXPECT_EQ (1, browser.getCurrentId());
    EXPECT_EQ (1, browser.takeChanges());   // from selectItem only; dismissing chooses nothing

    // With onClick set a click calls it and opens nothing.
    int clicks = 0;
    browser.onClick = [&] { ++clicks; };
    browser.mouseDown (click);
    qx41test::deliverPostedMessages();
    EXPECT_EQ (1, clicks);
    EXPECT_TRUE (shownMenus (window).isEmpty());

    window.removeFromDesktop();
    // JUCE expects that no component still refers to a look-and-feel when it is destroyed, so the
    // window lets go of it first.
    window.setLookAndFeel (nullptr);
}
