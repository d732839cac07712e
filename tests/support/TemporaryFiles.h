#pragma once

// Temporary folders and files for tests. ctest runs every test as its own process, many at
// once: a name that merely looks free can be taken (or deleted) by another process before it
// is used, so each folder and file here is created atomically under a name nobody else has.
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace qx41test
{
    /** The folder for temporary files: $TMPDIR, else /tmp. */
    inline juce::File temporaryRoot()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    /** Creates a new folder in parent, named prefix and six random characters (mkdtemp). A test
        cannot go on without it, so failing to create it ends the process. */
    inline juce::File createUniqueFolder (const juce::File& parent, const juce::String& prefix)
    {
        auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror (("mkdtemp " + pattern).c_str());
            std::abort();
        }

        return juce::File (juce::String::fromUTF8 (pattern.c_str()));
    }

    /** Creates a new empty file in parent, named prefix, six random characters and suffix
        (mkstemps). Ends the process when it cannot. */
    inline juce::File createUniqueFile (const juce::File& parent, const juce::String& prefix, const juce::String& suffix = {})
    {
        auto pattern = parent.getChildFile (prefix + "XXXXXX" + suffix).getFullPathName().toStdString();
        const int fd = ::mkstemps (pattern.data(), (int) suffix.getNumBytesAsUTF8());

        if (fd < 0)
        {
            std::perror (("mkstemps " + pattern).c_str());
            std::abort();
        }

        ::close (fd);
        return juce::File (juce::String::fromUTF8 (pattern.c_str()));
    }

    /** A new empty folder (by default under the temporary folder), removed with everything in it. */
    struct ScratchFolder
    {
        explicit ScratchFolder (const juce::String& prefix = "qx41-scratch-", const juce::File& parent = temporaryRoot())
            : folder (createUniqueFolder (parent, prefix)) {}

        ~ScratchFolder()   { folder.deleteRecursively(); }

        juce::File operator/ (const juce::String& relative) const   { return folder.getChildFile (relative); }

        const juce::File folder;

        JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
    };

    /** Points HOME and the XDG folders at a new folder under the temporary folder and returns
        it; the documents folder is left to the product's default (HOME/Documents). */
    inline juce::File pointHomeAtNewFolder (const juce::String& prefix)
    {
        const auto home = createUniqueFolder (temporaryRoot(), prefix);

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
        return home;
    }
}
