/*
 * Puts a file into the desktop's trash in two steps: moveToTrash() claims a free name by creating
 * a record in the info folder, then renames the file to that name in the files folder. The record
 * goes first because its exclusive creation is what reserves the name; when writing it or the
 * rename fails, it is deleted again.
 */
#include "Trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform
{

juce::File getTrashFolder()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    // An empty or relative value is passed over in favour of the folder under the user's home.
    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

namespace
{
    /** The path as the trash record wants it: absolute, percent-encoded except for '/'. */
    juce::String encodedPath (const juce::File& file)
    {
        juce::String encoded;

        // Works on UTF-8 bytes, not characters, so a space becomes %20 and an e with an acute
        // accent becomes %C3%A9.
        for (const auto* p = file.getFullPathName().toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;

            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
                encoded << (char) c;
            else
                encoded << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return encoded;
    }

    juce::String deletionDate()
    {
        const auto now = std::time (nullptr);
        std::tm local {};
        localtime_r (&now, &local);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    /** Claims a name in the trash by creating its record exclusively; returns the open file
        descriptor (or -1) and the name taken. */
    int claimRecord (const juce::File& info, const juce::File& file, juce::String& name)
    {
        // For report.txt the names tried are report.txt, report 2.txt, report 3.txt and so on up
        // to report 1000.txt.
        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            name = attempt == 0 ? file.getFileName()
                                : file.getFileNameWithoutExtension() + " " + juce::String (attempt + 1) + file.getFileExtension();

            const auto record = info.getChildFile (name + ".trashinfo");
            // O_EXCL makes the check and the creation one step, so two programs trashing files of
            // the same name cannot both get this record.
            const auto fd = open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

            if (fd >= 0)
                return fd;

            // Only a taken name is worth another try; a missing permission or a full disk would
            // fail for the next name too.
            if (errno != EEXIST)
                return -1;
        }

        return -1;
    }
}

bool moveToTrash (const juce::File& file)
{
    // Folders and missing paths are turned down before anything is created in the trash.
    if (! file.existsAsFile())
        return false;

    const auto trash = getTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! files.createDirectory() || ! info.createDirectory())
        return false;

    juce::String name;
    const auto fd = claimRecord (info, file, name);

    if (fd < 0)
        return false;

    const auto record = "[Trash Info]\nPath=" + encodedPath (file) + "\nDeletionDate=" + deletionDate() + "\n";
    const auto* bytes = record.toRawUTF8();
    const auto length = (ssize_t) std::strlen (bytes);
    // A short write counts as a failure, so the file is not moved under an incomplete record.
    const auto written = write (fd, bytes, (size_t) length) == length;
    close (fd);

    const auto recordFile = info.getChildFile (name + ".trashinfo");

    // A plain rename: the trash lives on the home file system, and a file elsewhere stays put.
    if (! written || std::rename (file.getFullPathName().toRawUTF8(), files.getChildFile (name).getFullPathName().toRawUTF8()) != 0)
    {
        recordFile.deleteFile();
        return false;
    }

    return true;
}

} // namespace platform
