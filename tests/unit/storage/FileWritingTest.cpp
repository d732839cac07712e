// Writing presets and patterns: missing folders are created, an existing file is replaced
// whole, and a write that cannot happen reports why and leaves every file as it was.
#include "StorageTestSupport.h"

#include <map>

using namespace qx41test::storage;

namespace
{
    // One row per kind of file, so that the tests below put presets and patterns through the same
    // steps. The lambdas capture nothing and therefore convert to plain function pointers.
    struct Writer
    {
        const char* what;
        const char* extension;
        // Returns an empty string on success, otherwise the reason for the failure.
        juce::String (*write) (QX41AudioProcessor&, const juce::String&);
    };

    const Writer writers[] {
        { "preset", ".vkp", [] (QX41AudioProcessor& p, const juce::String& path) { return p.writePresetFile (path); } },
        { "pattern", ".ptr", [] (QX41AudioProcessor& p, const juce::String& path) { return p.writePatternFile (path); } },
    };

    /** Every folder and file below a folder, with the files' contents. */
    std::map<juce::String, juce::String> contentsOf (const juce::File& folder)
    {
        // Keyed by relative path, so two snapshots compare equal whatever order the folder was
        // walked in.
        std::map<juce::String, juce::String> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        {
            const auto& f = entry.getFile();
            // Folders get a fixed marker as content, so a file that turned into a folder, or the
            // reverse, shows up as a difference.
            contents[f.getRelativePathFrom (folder)] = f.isDirectory() ? juce::String ("<folder>") : readText (f);
        }

        return contents;
    }

    // Covers the names with a leading dot that contentsOf skips, such as a hidden temporary file.
    // Callers ask just whether the map is empty, so the contents stay blank.
    std::map<juce::String, juce::String> hiddenFilesIn (const juce::File& folder)
    {
        std::map<juce::String, juce::String> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, ".*", juce::File::findFilesAndDirectories))
            contents[entry.getFile().getRelativePathFrom (folder)] = {};

        return contents;
    }
}

TEST (FileWriting, CreatesMissingFoldersAndReplacesAnExistingFileWhole)
{
    for (const auto& writer : writers)
    {
        // Made anew for each writer, because the exact list of names further down has no room for
        // the other writer's files.
        const ScratchFolder scratch;
        auto p = makeProcessor();
        setDistinctiveSound (*p, 40);

        const auto nested = scratch / (juce::String ("Not/Yet/There/Sound") + writer.extension);
        EXPECT_EQ (writer.write (*p, nested.getFullPathName()), "") << writer.what;
        EXPECT_TRUE (nested.existsAsFile()) << writer.what;
        EXPECT_NE (juce::XmlDocument::parse (nested), nullptr) << writer.what;

        // Replacing a longer file leaves nothing of the old content and no temporary files.
        const auto target = scratch / (juce::String ("Existing") + writer.extension);
        // 12 characters times 5000 make 60,000 bytes. Writing over the start without cutting the
        // file would leave "old content" in the tail, which the check below looks for.
        writeBytes (target, juce::String::repeatedString ("old content ", 5000));
        EXPECT_EQ (writer.write (*p, target.getFullPathName()), "") << writer.what;

        const auto text = readText (target);
        EXPECT_FALSE (text.contains ("old content")) << writer.what;
        EXPECT_TRUE (text.startsWith (xmlHeader)) << writer.what;

        const std::map<juce::String, juce::String> expectedNames {
            { "Existing" + juce::String (writer.extension), {} },
            { "Not", {} }, { "Not/Yet", {} }, { "Not/Yet/There", {} },
            { "Not/Yet/There/Sound" + juce::String (writer.extension), {} },
        };

        auto names = contentsOf (scratch.folder);

        // Blanks the contents so that the comparison is about names alone. The folders created on
        // the way count as entries of their own.
        for (auto& entry : names)
            entry.second = {};

        EXPECT_EQ (names, expectedNames) << writer.what;
        EXPECT_TRUE (hiddenFilesIn (scratch.folder).empty()) << writer.what;
    }
}

TEST (FileWriting, AWriteThatCannotHappenReportsWhyAndLeavesEveryFileAsItWas)
{
    // Relative paths would resolve against this folder, so it is watched as well as the scratch
    // folder.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (const auto& writer : writers)
    {
        const ScratchFolder scratch;
        auto p = makeProcessor();
        setDistinctiveSound (*p, 41);

        writeBytes (scratch / "Plain File", "a file, not a folder");
        // The extra path segment makes "Taken.vkp" or "Taken.ptr" a folder with a file in it,
        // which the write must neither replace nor empty.
        writeBytes (scratch / (juce::String ("Taken") + writer.extension + "/Inside.txt"), "inside a folder");

        // Our own folder below the working folder: a relative path must not write into it.
        const ScratchFolder belowWorkingFolder ("qx41-write-test-", cwd);
        // The "Not" folder does not exist, so even a write that got no further than creating the
        // parent folder is noticed below.
        const auto relative = belowWorkingFolder.folder.getFileName() + "/Not/Sound" + writer.extension;

        struct Case { const char* what; juce::String path; };
        const Case cases[] {
            { "empty path", {} },
            { "relative path", relative },
            { "bare file name", juce::String ("Sound") + writer.extension },
            { "path that is a folder", (scratch / (juce::String ("Taken") + writer.extension)).getFullPathName() },
            { "parent is a file", (scratch / (juce::String ("Plain File/Sound") + writer.extension)).getFullPathName() },
            { "grandparent is a file", (scratch / (juce::String ("Plain File/Sub/Sound") + writer.extension)).getFullPathName() },
        };

        const auto before = contentsOf (scratch.folder);
        // A file of this name may already lie in the working folder, so the test compares before
        // and after instead of demanding that there is none.
        const auto bareNameExisted = cwd.getChildFile (juce::String ("Sound") + writer.extension).exists();

        for (const auto& c : cases)
        {
            const auto error = writer.write (*p, c.path);
            // Any text will do; the wording of the reason is not fixed here.
            EXPECT_TRUE (error.isNotEmpty()) << writer.what << ", " << c.what;
        }

        EXPECT_EQ (contentsOf (scratch.folder), before) << writer.what;
        EXPECT_TRUE (hiddenFilesIn (scratch.folder).empty()) << writer.what;
        EXPECT_EQ (belowWorkingFolder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << writer.what << ": nothing written below the working folder";
        EXPECT_EQ (cwd.getChildFile (juce::String ("Sound") + writer.extension).exists(), bareNameExisted) << writer.what;
    }
}

TEST (FileWriting, AFailedWriteLeavesTheOldFileWholeAndASuccessIsReal)
{
    // A name that fits but leaves no room for a temporary file beside it. Whether such a write
    // can succeed depends on how the file is written; what is reported must match what happened.
    for (const auto& writer : writers)
    {
        const ScratchFolder scratch;
        auto p = makeProcessor();
        setDistinctiveSound (*p, 42);

        // 247 characters and a four-character extension make 251, within the 255 that file systems
        // commonly allow for a name. That leaves four for whatever a temporary name would add.
        const auto longName = juce::String::repeatedString ("n", 247) + writer.extension;
        const auto keptTarget = scratch / ("Kept/" + longName);
        const auto newTarget = scratch / ("New/" + longName);
        writeBytes (keptTarget, "the old sound");
        // The folder exists beforehand, so a failure for the new target cannot come from a missing
        // parent.
        newTarget.getParentDirectory().createDirectory();

        for (const auto& target : { keptTarget, newTarget })
        {
            const auto existed = target.existsAsFile();
            // For the new target this is whatever readText gives for a missing file; it is
            // compared with the same call after a failed write.
            const auto oldContent = readText (target);
            const auto error = writer.write (*p, target.getFullPathName());
            const auto what = std::string (writer.what) + (existed ? ", existing target" : ", new target");

            if (error.isNotEmpty())
            {
                EXPECT_EQ (target.existsAsFile(), existed) << what;
                EXPECT_EQ (readText (target), oldContent) << what;
            }
            else
            {
                // "the old sound" is not XML, so a success reported over an untouched old file
                // fails here as well.
                EXPECT_NE (juce::XmlDocument::parse (target), nullptr) << what << ": success reported, but the file holds no sound";
            }

            // One file if the target was there before or the write succeeded, none if a new target
            // failed. A leftover beside the target would raise the count.
            const auto expectedFiles = existed || error.isEmpty() ? 1 : 0;
            EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), expectedFiles)
                << what << ": no temporary or empty file left";
        }
    }
}
