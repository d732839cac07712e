#pragma once

#include <juce_core/juce_core.h>

namespace qx41test
{
    /** Points HOME and the XDG folders at a new temporary folder (once per process). */
    inline juce::File useTemporaryHome()
    {
        static const juce::File home = []
        {
            auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("qx41-test-home", {}, false);
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
            unsetenv ("XDG_DOCUMENTS_DIR");
            return folder;
        }();

        return home;
    }

    /** The documents folder that the product uses under the temporary home. */
    inline juce::File documentsFolder()
    {
        return useTemporaryHome().getChildFile ("Documents");
    }
}
