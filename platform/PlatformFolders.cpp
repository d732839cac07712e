#include "PlatformFolders.h"

#include <sys/stat.h>

namespace platform
{
    juce::String getCommonDocumentsFolder()
    {
        // JUCE's common documents folder on Linux is a system folder that only root may
        // write, so the per-user documents folder stands in for it.
        auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("XDG_DOCUMENTS_DIR", {});

        if (juce::File::isAbsolutePath (fromEnvironment) && juce::File (fromEnvironment).isDirectory())
            return juce::File (fromEnvironment).getFullPathName();

        auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

        if (documents.getFullPathName().isNotEmpty())
            return documents.getFullPathName();

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    }

    bool isReparsePoint (const juce::File& file)
    {
        return file.isSymbolicLink();
    }

    bool isFolder (const juce::File& file)
    {
        return file.isDirectory();
    }

    juce::int64 getLastWriteTimeMs (const juce::File& file)
    {
        struct stat info {};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return 0;

        return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
    }
}
