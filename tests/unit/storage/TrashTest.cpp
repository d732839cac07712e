// Deleting a preset into the desktop's trash: whatever the trash holds already, ours or another
// program's, stays as it was, even when its name is taken while the preset is on its way; the
// preset goes under the next free name, with a record that names it.
#include "TestHome.h"
#include "Trash.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include <unistd.h>

using namespace qx41test;

namespace
{
    using Contents = std::map<juce::String, juce::String>;

    /** Every entry below a folder: a file by its text, a folder or a link by what it is. */
    Contents contentsOf (const juce::File& folder)
    {
        // The map is sorted by path, so two snapshots compare equal whatever order the folder was
        // listed in.
        Contents contents;

        // Links are not followed, so what lies behind a link does not count as content of this
        // folder.
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            const auto key = child.getRelativePathFrom (folder);

            // The link test comes first because isDirectory and loadFileAsString look through a
            // link: a link to a folder would pass for a folder, and a dangling one for an empty
            // file.
            if (child.isSymbolicLink())
                contents[key] = "<link to " + child.getNativeLinkedTarget() + ">";
            else if (child.isDirectory())
                contents[key] = "<folder>";
            else
                contents[key] = child.loadFileAsString();
        }

        return contents;
    }

    // Missing parent folders are created too, so writing Doomed.vkp/inside.txt also makes a folder
    // called Doomed.vkp. The null line ending keeps the text's own line breaks. A failed assertion
    // leaves only this helper, not the test that called it.
    void writeText (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
    }

    // The target does not exist, so a check that follows the link finds nothing even though the
    // name is taken.
    void makeDanglingLink (const juce::File& link)
    {
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_EQ (::symlink ("nowhere", link.getFullPathName().toRawUTF8()), 0);
    }

    /** A preset about to be deleted, and an empty trash with its two folders. */
    struct PresetAndTrash
    {
        PresetAndTrash()
        {
            // Leftovers from an interrupted run would shift the numbering of names, so the trash
            // is emptied before its two folders are made.
            trash.deleteRecursively();
            trash.getChildFile ("files").createDirectory();
            trash.getChildFile ("info").createDirectory();
            writeText (preset, presetText);
        }

        ~PresetAndTrash()   { trash.deleteRecursively(); }

        juce::File files (const juce::String& name) const   { return trash.getChildFile ("files/" + name); }
        // The suffix goes after the whole file name: the record of "Doomed 2.vkp" is info/Doomed
        // 2.vkp.trashinfo.
        juce::File info (const juce::String& name) const    { return trash.getChildFile ("info/" + name + ".trashinfo"); }

        // Members are initialised in this order and before the constructor body runs; preset is
        // built from presets, so it has to stay below it.
        const juce::File trash = platform::getTrashFolder();
        const ScratchFolder presets { "qx41-trash-presets-" };
        const juce::File preset = presets / "Doomed.vkp";
        const juce::String presetText { "<the preset being deleted/>" };
    };
}

namespace
{
    struct TrashedCase
    {
        const char* what;
        std::function<void (PresetAndTrash&)> arrange;
        int namesTakenDuringTheMove;   // by another program, after the name was claimed
        const char* expectedName;
    };

    // The expected contents grow alongside the move: the snapshot taken after arrange, then the
    // files the callback adds, then the preset under expectedName. Comparing whole maps also
    // catches a record left behind for a name that was given up.
    void deleteIntoTheTrash (const TrashedCase& c)
    {
        PresetAndTrash t;
        c.arrange (t);
        auto expected = contentsOf (t.trash);

        int moves = 0;
        // Takes the destination it is handed for the first namesTakenDuringTheMove calls, then
        // leaves the name free. With "Doomed.vkp" already there and a count of 2, the calls for
        // "Doomed 2.vkp" and "Doomed 3.vkp" find the name taken and "Doomed 4.vkp" succeeds.
        const auto takeTheName = [&] (const juce::File& destination)
        {
            if (moves++ < c.namesTakenDuringTheMove)
            {
                writeText (destination, "another program got here first");
                expected[destination.getRelativePathFrom (t.trash)] = "another program got here first";
            }
        };

        ASSERT_TRUE (platform::moveToTrash (t.preset, takeTheName));
        EXPECT_FALSE (t.preset.exists());

        // The record of the new name says where the preset came from.
        const auto recordKey = t.info (c.expectedName).getRelativePathFrom (t.trash);
        // Not const, because operator[] inserts an empty text when the record is missing; the text
        // comparison below then fails with a readable message. The record is erased so that its
        // varying date stays out of the map comparison.
        auto after = contentsOf (t.trash);
        const auto record = juce::StringArray::fromLines (after[recordKey]);
        after.erase (recordKey);

        // Cuts the text right after "DeletionDate=", since the date differs from run to run.
        // Without that key the whole text stays and the comparison fails.
        EXPECT_EQ (record.joinIntoString ("|").upToLastOccurrenceOf ("DeletionDate=", true, false),
                   "[Trash Info]|Path=" + t.preset.getFullPathName() + "|DeletionDate=");

        // Everything else is what was there, plus the preset under that name.
        expected[t.files (c.expectedName).getRelativePathFrom (t.trash)] = t.presetText;
        EXPECT_EQ (after, expected);
    }
}

// A name counts as taken if either its file or its record exists, and numbering starts at 2.
TEST (Trash, APresetGoesUnderTheNextFreeNameAndNothingInTheTrashIsReplaced)
{
    const TrashedCase cases[] {
        { "an empty trash", [] (PresetAndTrash&) {}, 0, "Doomed.vkp" },
        { "a file of that name without a record",
          [] (PresetAndTrash& t) { writeText (t.files ("Doomed.vkp"), "left by another program"); }, 0, "Doomed 2.vkp" },
        { "a record of that name without its file",
          [] (PresetAndTrash& t) { writeText (t.info ("Doomed.vkp"), "[Trash Info]\nPath=/elsewhere/Doomed.vkp\n"); }, 0, "Doomed 2.vkp" },
        { "an earlier preset of that name with its record",
          [] (PresetAndTrash& t)
          {
              writeText (t.files ("Doomed.vkp"), "the earlier preset");
              writeText (t.info ("Doomed.vkp"), "[Trash Info]\nPath=/earlier/Doomed.vkp\n");
          }, 0, "Doomed 2.vkp" },
        { "a folder of that name and a file under the second name",
          [] (PresetAndTrash& t)
          {
              // The first write makes "Doomed.vkp" a folder, the second takes "Doomed 2.vkp", so 3
              // is the next free number.
              writeText (t.files ("Doomed.vkp/inside.txt"), "in a trashed folder");
              writeText (t.files ("Doomed 2.vkp"), "left by another program");
          }, 0, "Doomed 3.vkp" },
        { "a dangling link of that name",
          [] (PresetAndTrash& t) { makeDanglingLink (t.files ("Doomed.vkp")); }, 0, "Doomed 2.vkp" },
        { "the name taken between the claim and the move", [] (PresetAndTrash&) {}, 1, "Doomed 2.vkp" },
        { "two names taken that way, after an earlier preset",
          [] (PresetAndTrash& t) { writeText (t.files ("Doomed.vkp"), "the earlier preset"); }, 2, "Doomed 4.vkp" },
    };

    for (const auto& c : cases)
    {
        // Failures inside the helper report the same source lines for each case; the trace tells
        // which case it was.
        SCOPED_TRACE (c.what);
        deleteIntoTheTrash (c);
    }
}

TEST (Trash, AMoveThatCannotHappenLeavesThePresetAndNoRecord)
{
    // beforeMove runs from the move's callback, when a name has been chosen but the preset has not
    // moved yet. presetStays is false where the case itself deletes the preset.
    struct Case
    {
        const char* what;
        std::function<void (PresetAndTrash&)> arrange;
        std::function<void (PresetAndTrash&)> beforeMove;
        bool presetStays;
    };

    const Case cases[] {
        { "the trash's files folder is a file", [] (PresetAndTrash& t)
          {
              // With a plain file in place of the folder, nothing can be created below "files".
              t.trash.getChildFile ("files").deleteFile();
              writeText (t.trash.getChildFile ("files"), "in the way");
          },
          [] (PresetAndTrash&) {}, true },
        { "the preset goes away before the move", [] (PresetAndTrash& t) { writeText (t.files ("Doomed.vkp"), "the earlier preset"); },
          [] (PresetAndTrash& t) { t.preset.deleteFile(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetAndTrash t;
        c.arrange (t);
        const auto before = contentsOf (t.trash);

        EXPECT_FALSE (platform::moveToTrash (t.preset, [&] (const juce::File&) { c.beforeMove (t); }));
        // Equal snapshots mean that a record written to claim a name has been taken back as well.
        EXPECT_EQ (contentsOf (t.trash), before);
        EXPECT_EQ (t.preset.existsAsFile(), c.presetStays);
    }
}

// Both functions report 0 on success and an errno value otherwise, so one table of cases serves
// them both.
TEST (Trash, NeitherWayOfMovingReplacesWhatHasTheName)
{
    struct Method
    {
        const char* what;
        int (*move) (const juce::File&, const juce::File&);
    };

    const Method methods[] {
        { "rename", platform::renameWithoutReplacing },
        { "link, then unlink", platform::linkWithoutReplacing },
    };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> arrange;
        int expectedError;
    };

    const Case cases[] {
        { "a free name", [] (const juce::File&) {}, 0 },
        { "a file", [] (const juce::File& to) { writeText (to, "already there"); }, EEXIST },
        { "a folder", [] (const juce::File& to) { writeText (to.getChildFile ("inside.txt"), "already there"); }, EEXIST },
        { "a dangling link", [] (const juce::File& to) { makeDanglingLink (to); }, EEXIST },
    };

    for (const auto& method : methods)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (method.what) + ", " + c.what);
            // A new scratch folder for each pairing keeps one method's result from occupying the
            // name for the next.
            const ScratchFolder scratch { "qx41-no-replace-" };
            const auto from = scratch / "From.vkp";
            const auto to = scratch / "To.vkp";
            writeText (from, "moving");
            c.arrange (to);
            auto expected = contentsOf (scratch.folder);

            EXPECT_EQ (method.move (from, to), c.expectedError);

            // Only a free name changes the folder. On EEXIST the snapshot stays as taken, so the
            // source must still be there and the target untouched.
            if (c.expectedError == 0)
            {
                expected.erase ("From.vkp");
                expected["To.vkp"] = "moving";
            }

            EXPECT_EQ (contentsOf (scratch.folder), expected);
        }
    }
}
