#pragma once

#include <juce_core/juce_core.h>

/** Our stand-ins for the shell and file-attribute calls that the data folders rely on. */
namespace platform
{
    /** The user's documents folder (XDG documents folder, else ~/Documents); never empty:
        falls back to the home folder. */
    juce::String getCommonDocumentsFolder();

    /** True when the path is a symbolic link (what a reparse point is on this system). */
    bool isReparsePoint (const juce::File& file);

    /** True when the path exists and is a folder. */
    bool isFolder (const juce::File& file);

    /** Last modification time in milliseconds since 1970, or 0 when it cannot be read. */
    juce::int64 getLastWriteTimeMs (const juce::File& file);
}
