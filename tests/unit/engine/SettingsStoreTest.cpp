// Where the product keeps its data, and the two settings files: creation on first use,
// damaged files, attribute order, the file format and linked data roots.
#include "EngineFixtures.h"
#include "MarlithSettingsStore.h"
#include "PlatformFolders.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // Gives null when the text is no complete XML, so callers assert on the result before using
    // it.
    std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        return juce::XmlDocument::parse (file);
    }

    // Keeps the order in which the element holds its attributes, which is what the order tests
    // compare.
    juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }
}

TEST (PlatformFolders, DocumentsFolderFollowsTheEnvironmentAndFallsBackToTheHomeDocuments)
{
    // Taken before the loop, which changes the environment this folder may depend on.
    const auto documents = documentsFolder().getFullPathName();
    const ScratchFolder scratch ("qx41-docs-");
    const auto& elsewhere = scratch.folder;

    struct Case { juce::String environment; juce::String expected; };
    // An empty text stands for a variable that isn't set. The variable counts only if it names an
    // existing folder by an absolute path; a relative path and a missing folder both give the home
    // documents.
    const Case cases[] {
        { {}, documents },
        { elsewhere.getFullPathName(), elsewhere.getFullPathName() },
        { "relative/Documents", documents },
        { elsewhere.getChildFile ("missing").getFullPathName(), documents },
    };

    for (const auto& c : cases)
    {
        // An unset variable and one set to an empty text are different things, so the first case
        // removes it instead of setting it to nothing.
        if (c.environment.isEmpty())
            unsetenv ("XDG_DOCUMENTS_DIR");
        else
            setenv ("XDG_DOCUMENTS_DIR", c.environment.toRawUTF8(), 1);

        EXPECT_EQ (platform::getCommonDocumentsFolder(), c.expected) << "XDG_DOCUMENTS_DIR=" << c.environment;
    }

    // The environment belongs to the whole process, and the last case would otherwise still be in
    // force for the tests that follow.
    unsetenv ("XDG_DOCUMENTS_DIR");
}

TEST (SettingsStore, NamesHaveNoBlanksAndPathsLieUnderTheDataRoot)
{
    const ScopedCleanDataRoot clean;
    MarlithSettingsStore store;
    const auto root = dataRoot();

    EXPECT_EQ (store.productName, "QX-41");
    EXPECT_EQ (store.companyName, "Veldrimark");

    struct Case { juce::String actual; juce::File expected; bool isFolder; };
    // The getters all run while this array is filled, before the first check. The loop therefore
    // sees their combined effect on the disk: folders are there once their path has been asked
    // for, files are not.
    const Case cases[] {
        { store.getRootFolder(), root, true },
        { store.getSettingsFolder(), root.getChildFile ("Settings"), true },
        { store.getTempFolder(), root.getChildFile ("Temp"), true },
        { store.getNewsFolder(), root.getChildFile ("Temp/News"), true },
        { store.getProductDataFolder(), root.getChildFile ("Presets/QX-41"), true },
        { store.getGlobalSettingsFile(), root.getChildFile ("Settings/Veldrimark.vks"), false },
        { store.getProductSettingsFile(), root.getChildFile ("Settings/QX-41.vks"), false },
        { store.getNewsCacheFile(), root.getChildFile ("Temp/News/QX-41.vkn"), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.actual, c.expected.getFullPathName());

        if (c.isFolder)
            EXPECT_TRUE (c.expected.isDirectory()) << c.actual;
        else
            EXPECT_FALSE (c.expected.exists()) << c.actual << ": asking for a file path must not create the file";
    }
}

TEST (SettingsStore, FirstRunCreatesFoldersAndAnEmptyFileAndAnswersDefaults)
{
    const ScopedCleanDataRoot clean;
    // Makes sure that the folders found below were made by the store and not left over.
    ASSERT_FALSE (dataRoot().exists());

    MarlithSettingsStore store;
    // Only what is asked for is created: this call makes the data root and the preset folder, but
    // the settings folder has to wait for the first read of a setting.
    EXPECT_EQ (store.getProductDataFolder(), dataRoot().getChildFile ("Presets/QX-41").getFullPathName());
    EXPECT_TRUE (dataRoot().isDirectory());
    EXPECT_TRUE (dataRoot().getChildFile ("Presets/QX-41").isDirectory());
    EXPECT_FALSE (settingsFolder().exists());

    // The first read of a product setting creates the settings folder and an empty product file.
    // The default passed in is returned and not stored.
    EXPECT_EQ (store.getProductInt ("KickNote", 60), 60);
    EXPECT_EQ (store.getProductDouble ("WindowSize", 1.25), 1.25);
    EXPECT_TRUE (store.getProductBool ("OneShot", true));
    EXPECT_TRUE (productSettingsFile().existsAsFile());
    EXPECT_EQ (productSettingsFile().getSize(), 0) << "reading alone writes nothing";

    // The global file is handled apart from the product file and appears only when one of its own
    // values is first read.
    EXPECT_EQ (store.getGlobalString ("VK-Theme", "dark"), "dark");
    EXPECT_FALSE (store.getGlobalBool ("VK-LHMouse", false));
    EXPECT_TRUE (globalSettingsFile().existsAsFile());
    EXPECT_EQ (globalSettingsFile().getSize(), 0);

    store.setProductInt ("KickNote", 36);
    EXPECT_EQ (productSettingsFile().getSize(), 0) << "setting alone writes nothing";
    EXPECT_TRUE (store.saveProductSettings());

    // The saved tree has the product's root tag, although the file was empty and had no tag to
    // keep.
    auto saved = parse (productSettingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "QX-41_GLOBAL_SETTINGS");
    EXPECT_EQ (saved->getIntAttribute ("KickNote"), 36);
    EXPECT_EQ (saved->getNumChildElements(), 0);
}

TEST (SettingsStore, TypedValuesSurviveASaveAndAFreshStore)
{
    const ScopedCleanDataRoot clean;

    {
        // In a block of its own, so that the second store can't answer from memory and has to read
        // what was written.
        MarlithSettingsStore store;
        store.setProductInt ("KickNote", 36);
        // Written as a number and read below as a switch: 0 must come back as false even though
        // the default given is true.
        store.setProductInt ("OneShot", 0);
        // 1.375 and -0.125 are exact in binary, so any difference after the trip through text is a
        // real loss and can be tested with EXPECT_EQ.
        store.setProductDouble ("WindowSize", 1.375);
        store.setProductDouble ("Brightness", -0.125);
        ASSERT_TRUE (store.saveProductSettings());

        store.setGlobalValue ("VK-Theme", "light");
        store.setGlobalInt ("VK-LHMouse", 1);
        store.saveGlobalSettings();
    }

    MarlithSettingsStore store;
    EXPECT_EQ (store.getProductInt ("KickNote", 60), 36);
    EXPECT_FALSE (store.getProductBool ("OneShot", true));
    EXPECT_EQ (store.getProductDouble ("WindowSize", 1.0), 1.375);
    EXPECT_EQ (store.getProductDouble ("Brightness", 0.0), -0.125);
    EXPECT_EQ (store.getGlobalString ("VK-Theme", {}), "light");
    EXPECT_TRUE (store.getGlobalBool ("VK-LHMouse", false));

    auto global = parse (globalSettingsFile());
    ASSERT_NE (global, nullptr);
    EXPECT_EQ (global->getTagName(), "VELDRIMARK_GLOBAL_SETTINGS");
    EXPECT_EQ (global->getStringAttribute ("VK-LHMouse"), "1");
}

TEST (SettingsStore, ReadsAttributeTextsTheWayTheFileHoldsThem)
{
    const ScopedCleanDataRoot clean;
    ScopedSettingsFiles files;
    // Each attribute holds one form of text that a user or another program might have left in the
    // file.
    files.writeProduct (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                        R"(<QX-41_GLOBAL_SETTINGS A="yes" B=" true" C="0" D="T" E="2.5" F="nan" G="inf" H="12abc" I="" J="no"/>)");

    MarlithSettingsStore store;

    struct BoolCase { const char* key; bool expected; };

    // The default is true throughout, so a false can only come from the stored text. An empty
    // attribute counts as present and reads as false, unlike a missing one. The blank before
    // "true" is skipped.
    for (auto c : { BoolCase { "A", true }, BoolCase { "B", true }, BoolCase { "C", false }, BoolCase { "D", true },
                    BoolCase { "J", false }, BoolCase { "I", false } })
        EXPECT_EQ (store.getProductBool (c.key, true), c.expected) << c.key;

    EXPECT_TRUE (store.getProductBool ("Missing", true));
    EXPECT_EQ (store.getProductDouble ("E", 1.0), 2.5);
    EXPECT_EQ (store.getProductDouble ("F", 1.0), 1.0) << "a stored number that is not finite reads as the default";
    EXPECT_EQ (store.getProductDouble ("G", 1.0), 1.0);
    // The digits at the start are taken and the rest is ignored: "12abc" gives 12, not the default
    // of 5.
    EXPECT_EQ (store.getProductInt ("H", 5), 12);
    EXPECT_EQ (store.getProductInt ("Missing", 5), 5);
}

TEST (SettingsStore, DamagedFileIsAnsweredFromAFreshTreeAndReplacedByTheNextSave)
{
    struct Case { const char* what; const char* contents; };
    // One text without any markup, one that breaks off inside an attribute, and one with a valid
    // start but no root element.
    const Case cases[] {
        { "text", "this is not a settings file" },
        { "truncated XML", "<?xml version=\"1.0\"?>\r\n<QX-41_GLOBAL_SETTINGS KickNote=\"3" },
        { "declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" },
    };

    for (const auto& c : cases)
    {
        const ScopedCleanDataRoot clean;
        ScopedSettingsFiles files;
        // Both files get the same damage, as they are loaded and saved by separate calls.
        files.writeProduct (c.contents);
        files.writeGlobal (c.contents);

        MarlithSettingsStore store;
        EXPECT_EQ (store.getProductInt ("KickNote", 60), 60) << c.what;
        EXPECT_EQ (store.getGlobalString ("VK-Theme", "dark"), "dark") << c.what;

        store.setProductInt ("KickNote", 40);
        EXPECT_TRUE (store.saveProductSettings()) << c.what;
        store.setGlobalValue ("VK-Theme", "light");
        store.saveGlobalSettings();

        auto product = parse (productSettingsFile());
        ASSERT_NE (product, nullptr) << c.what;
        EXPECT_EQ (product->getTagName(), "QX-41_GLOBAL_SETTINGS") << c.what;
        // Only the key just set may appear. Nothing is carried over from the damaged text, not
        // even the "3" that the truncated one holds for the same key.
        EXPECT_EQ (attributeNames (*product), juce::StringArray { "KickNote" }) << c.what;
        EXPECT_EQ (product->getIntAttribute ("KickNote"), 40) << c.what;

        auto global = parse (globalSettingsFile());
        ASSERT_NE (global, nullptr) << c.what;
        // The damaged file had no usable root, so the tag must come from the store itself.
        EXPECT_EQ (global->getTagName(), "VELDRIMARK_GLOBAL_SETTINGS") << c.what;
        EXPECT_EQ (global->getStringAttribute ("VK-Theme"), "light") << c.what;
    }
}

TEST (SettingsStore, AFolderInThePlaceOfTheFileGivesDefaultsAndAFailedSave)
{
    const ScopedCleanDataRoot clean;
    // A file inside a folder that bears the name of the settings file. It shows afterwards whether
    // the save removed or replaced that folder.
    const auto inTheWay = productSettingsFile().getChildFile ("kept.txt");
    ASSERT_TRUE (productSettingsFile().createDirectory());
    ASSERT_TRUE (inTheWay.replaceWithText ("not ours"));

    MarlithSettingsStore store;
    EXPECT_EQ (store.getProductInt ("KickNote", 60), 60);
    store.setProductInt ("KickNote", 36);
    // The value is set in the tree in memory, which works whether or not the file can be read or
    // written.
    EXPECT_EQ (store.getProductInt ("KickNote", 60), 36) << "the setting stays in memory";
    EXPECT_FALSE (store.saveProductSettings());
    EXPECT_EQ (inTheWay.loadFileAsString(), "not ours") << "what is in the way is left alone";
}

TEST (SettingsStore, AttributesAreRewrittenInNameOrderAndTheRootTagIsKept)
{
    const ScopedCleanDataRoot clean;
    ScopedSettingsFiles files;
    // The root tag is not the store's own, the attributes are out of order and there is a child
    // element, so that one load shows what happens to each.
    files.writeProduct (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                        "\n<OLDER_PRODUCT_SETTINGS b=\"2\" a=\"1\" Zed=\"4\" C=\"3\"><child x=\"1\"/></OLDER_PRODUCT_SETTINGS>\n");

    MarlithSettingsStore store;
    auto* tree = store.loadProductSettings();
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getTagName(), "OLDER_PRODUCT_SETTINGS");
    // The order goes by character code, not by alphabet: capitals come before small letters, so
    // "Zed" stands before "a".
    EXPECT_EQ (attributeNames (*tree), (juce::StringArray { "C", "Zed", "a", "b" }));

    // New keys follow, in the order in which they were first set; a changed key keeps its place.
    store.setProductInt ("zz", 1);
    // Sorting happens when the file is loaded, not when a value is set. "AA" therefore goes to the
    // end, behind "zz", and the save writes it there.
    store.setProductInt ("AA", 2);
    store.setProductInt ("a", 9);
    store.setProductInt ("zz", 3);
    ASSERT_TRUE (store.saveProductSettings());

    auto saved = parse (productSettingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "OLDER_PRODUCT_SETTINGS");
    EXPECT_EQ (attributeNames (*saved), (juce::StringArray { "C", "Zed", "a", "b", "zz", "AA" }));
    EXPECT_EQ (saved->getIntAttribute ("a"), 9);
    EXPECT_EQ (saved->getIntAttribute ("zz"), 3);
    // The child was dropped when the sorted tree was made at loading, so saving removes it from
    // the file for good.
    EXPECT_EQ (saved->getNumChildElements(), 0);

    // The next load puts the new keys in order too.
    MarlithSettingsStore again;
    // The saved file holds "zz" before "AA"; a fresh load sorts them into place with the rest.
    EXPECT_EQ (attributeNames (*again.loadProductSettings()), (juce::StringArray { "AA", "C", "Zed", "a", "b", "zz" }));
}

TEST (SettingsStore, SortedCopyOrdersAttributesAndDropsChildren)
{
    juce::XmlElement element ("ANY_TAG");
    element.setAttribute ("b", "x");
    element.setAttribute ("B", "y");
    element.setAttribute ("a2", "z");
    // Digits are compared one character at a time: "a10" comes before "a2" because 1 is less than
    // 2.
    element.setAttribute ("a10", "w");
    // The element takes over the child and deletes it.
    element.addChildElement (new juce::XmlElement ("child"));

    auto copy = MarlithSettingsStore::sortedAttributeCopy (element);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getTagName(), "ANY_TAG");
    // "B" and "b" stay two attributes, since names differ by case.
    EXPECT_EQ (attributeNames (*copy), (juce::StringArray { "B", "a10", "a2", "b" }));
    EXPECT_EQ (copy->getStringAttribute ("a10"), "w");
    EXPECT_EQ (copy->getNumChildElements(), 0);
}

TEST (SettingsStore, WritesTheDefaultXmlTextFormat)
{
    const ScopedCleanDataRoot clean;
    MarlithSettingsStore store;

    // Eight long names, so that the attributes don't fit on one line. The values are multiples of
    // an eighth and have short exact texts: number 3 is 0.375.
    for (int i = 0; i < 8; ++i)
        store.setProductDouble ("LongKeyName" + juce::String (i), 0.125 * i);

    ASSERT_TRUE (store.saveProductSettings());
    const auto text = productSettingsFile().loadFileAsString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QX-41_GLOBAL_SETTINGS ")) << text;
    // With the CR LF pairs taken out, a line feed that remains must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    // The declaration and the blank line after it take two lines, so more than four means that the
    // element itself is spread over several.
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 4) << "long attribute lists wrap";
    EXPECT_TRUE (text.contains ("LongKeyName3=\"0.375\""));
}

TEST (SettingsStore, LoadingAgainDiscardsUnsavedChangesAndSeesOtherInstances)
{
    const ScopedCleanDataRoot clean;
    // Two stores on the same file stand for two running instances.
    MarlithSettingsStore first, second;

    first.setProductInt ("KickNote", 40);
    ASSERT_TRUE (first.saveProductSettings());

    // The second store loads here, on its first read, which is why it already sees the 40 the
    // first has saved.
    EXPECT_EQ (second.getProductInt ("KickNote", 60), 40);
    second.setProductInt ("KickNote", 50);
    // Loading replaces the tree in memory, so the unsaved 50 is lost and the 40 on disk comes
    // back. Changes that are to survive must be saved, or set again after loading.
    second.loadProductSettings();
    EXPECT_EQ (second.getProductInt ("KickNote", 60), 40);

    first.setProductInt ("KickNote", 41);
    ASSERT_TRUE (first.saveProductSettings());
    // A save by another instance is not noticed by itself; 41 shows up only after the explicit
    // load that follows.
    EXPECT_EQ (second.getProductInt ("KickNote", 60), 40) << "a loaded tree answers from memory";
    second.loadProductSettings();
    EXPECT_EQ (second.getProductInt ("KickNote", 60), 41);
}

TEST (SettingsStore, ALinkedDataRootIsFollowed)
{
    const ScopedCleanDataRoot clean;
    const ScratchFolder scratch ("qx41-linked-root-");
    const auto& target = scratch.folder;
    // Only the parent is created. The data root itself must not exist yet, as the link takes its
    // place.
    ASSERT_TRUE (dataRoot().getParentDirectory().createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (dataRoot(), true));

    {
        MarlithSettingsStore store;
        // The paths handed out are those of the target and not of the link, for folders below the
        // root as well.
        EXPECT_EQ (store.getRootFolder(), target.getFullPathName());
        EXPECT_EQ (store.getSettingsFolder(), target.getChildFile ("Settings").getFullPathName());
        EXPECT_EQ (store.getProductDataFolder(), target.getChildFile ("Presets/QX-41").getFullPathName());
        EXPECT_EQ (store.getProductSettingsFile(), target.getChildFile ("Settings/QX-41.vks").getFullPathName());

        store.setProductInt ("KickNote", 36);
        EXPECT_TRUE (store.saveProductSettings());
        // The file is looked for at the target, which shows that the save went through the link.
        EXPECT_TRUE (target.getChildFile ("Settings/QX-41.vks").existsAsFile());
        EXPECT_TRUE (dataRoot().isSymbolicLink()) << "the link itself is left alone";
    }
}

TEST (SettingsStore, ALinkedSubFolderIsFollowed)
{
    const ScopedCleanDataRoot clean;
    const ScratchFolder scratch ("qx41-linked-settings-");
    const auto& target = scratch.folder;
    // The root is a real folder this time and only the settings folder inside it is a link.
    ASSERT_TRUE (dataRoot().createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (settingsFolder(), true));

    {
        MarlithSettingsStore store;
        EXPECT_EQ (store.getSettingsFolder(), target.getFullPathName());
        // The link is resolved at this level too: the file lies directly in the target, with no
        // further Settings folder.
        EXPECT_EQ (store.getProductSettingsFile(), target.getChildFile ("QX-41.vks").getFullPathName());
    }
}
