#pragma once

#include <juce_core/juce_core.h>

/** The system's recycle bin: the desktop's trash folder ($XDG_DATA_HOME/Trash, else
    ~/.local/share/Trash), with the record that file managers use to put a file back. */
namespace platform
{
    /** Moves a file into the trash; false (and the file where it was) when it cannot. */
    bool moveToTrash (const juce::File& file);

    /** The trash folder this user's files go to. */
    juce::File getTrashFolder();
}
