#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The system's recycle bin: the desktop's trash folder ($XDG_DATA_HOME/Trash, else
    ~/.local/share/Trash), with the record that file managers use to put a file back. */
namespace platform
{
    /** Moves a file into the trash under a name that neither a file nor a record there has
        taken; never replaces anything in the trash. False (and the file where it was) when it
        cannot. beforeMove runs with the claimed place just before the file moves there: tests
        take that place in between, as another program could. */
    bool moveToTrash (const juce::File& file,
                      const std::function<void (const juce::File& destination)>& beforeMove = {});

    /** The trash folder this user's files go to. */
    juce::File getTrashFolder();

    /** Gives a file a new name, failing with EEXIST rather than replacing whatever has that name
        (a file, a folder or a dangling link). 0, or the errno of the failure. */
    int renameWithoutReplacing (const juce::File& from, const juce::File& to);

    /** The same through a hard link and the removal of the old name, for file systems whose rename
        cannot refuse to replace. 0, or the errno of the failure. */
    int linkWithoutReplacing (const juce::File& from, const juce::File& to);
}
