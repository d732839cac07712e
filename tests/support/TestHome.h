#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace qx41test
{
    /** Points HOME and the XDG folders at a new temporary folder (once per process). */
    inline juce::File useTemporaryHome()
    {
        static const juce::File home = []
        {
            // mkdtemp: test processes run in parallel and must never share (or delete) a home.
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("qx41-test-home-XXXXXX").getFullPathName().toStdString();

            if (mkdtemp (pattern.data()) == nullptr)
                std::abort();

            const juce::File folder (pattern);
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
