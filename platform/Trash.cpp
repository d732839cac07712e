#include "Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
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

    /** True when nothing at all has that path, not even a dangling link. */
    bool isFree (const juce::File& path)
    {
        struct stat info {};
        return lstat (path.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
    }

    juce::String trashName (const juce::File& file, int attempt)
    {
        return attempt == 0 ? file.getFileName()
                            : file.getFileNameWithoutExtension() + " " + juce::String (attempt + 1) + file.getFileExtension();
    }

    /** Writes the whole record into a record file created exclusively; false (and no record file)
        when the name's record exists already or cannot be written. */
    bool createRecord (const juce::File& recordFile, const juce::String& record, bool& nameTaken)
    {
        nameTaken = false;
        const auto fd = open (recordFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
        {
            nameTaken = errno == EEXIST;
            return false;
        }

        const auto* bytes = record.toRawUTF8();
        const auto length = (ssize_t) std::strlen (bytes);
        const auto written = write (fd, bytes, (size_t) length) == length;

        if (close (fd) != 0 || ! written)
        {
            recordFile.deleteFile();
            return false;
        }

        return true;
    }

    // Names tried before giving up: "Name.vkp", "Name 2.vkp" ... "Name 1000.vkp".
    constexpr int maximumAttempts = 1000;
}

int renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (renameat2 (AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
        return 0;

    // A file system (or kernel) that cannot refuse to replace: a hard link can.
    if (errno == EINVAL || errno == ENOSYS)
        return linkWithoutReplacing (from, to);

    return errno;
}

int linkWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* destination = to.getFullPathName().toRawUTF8();

    if (link (source, destination) != 0)
        return errno;

    if (unlink (source) != 0)
    {
        const auto error = errno;
        unlink (destination);
        return error;
    }

    return 0;
}

bool moveToTrash (const juce::File& file, const std::function<void (const juce::File&)>& beforeMove)
{
    if (! file.existsAsFile())
        return false;

    const auto trash = getTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! files.createDirectory() || ! info.createDirectory())
        return false;

    const auto record = "[Trash Info]\nPath=" + encodedPath (file) + "\nDeletionDate=" + deletionDate() + "\n";

    // A name is free only when neither a file nor a record has it: another program may have
    // left either alone. The record is claimed first, exclusively, and the move then refuses to
    // replace a file that appeared in the meantime; either way the next name is tried.
    for (int attempt = 0; attempt < maximumAttempts; ++attempt)
    {
        const auto name = trashName (file, attempt);
        const auto destination = files.getChildFile (name);
        const auto recordFile = info.getChildFile (name + ".trashinfo");

        if (! isFree (destination))
            continue;

        bool nameTaken = false;

        if (! createRecord (recordFile, record, nameTaken))
        {
            if (nameTaken)
                continue;

            return false;
        }

        if (beforeMove != nullptr)
            beforeMove (destination);

        // No copy across file systems: a file outside the home file system stays put.
        const auto error = renameWithoutReplacing (file, destination);

        if (error == 0)
            return true;

        recordFile.deleteFile();

        if (error != EEXIST)
            return false;
    }

    return false;
}

} // namespace platform
