/*
 * Opens a path for reading without blocking, checks with fstat that it is a regular file, then
 * restores blocking reads and hands the descriptor on. OpenRegularFileDescriptor opens the path
 * and passes the descriptor to KeepOnlyRegularFile, which closes anything that is not a regular
 * file. OpenRegularFile wraps the result in a QFile, which then owns the descriptor.
 */
#include "core/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool KeepOnlyRegularFile(int descriptor)
{
    struct stat info;
    const bool known = ::fstat(descriptor, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // The reason is saved before close, which may change errno. A failed fstat keeps its own
        // errno; a file that is not regular gets EINVAL.
        const int reason = known ? EINVAL : errno;
        ::close(descriptor);
        errno = reason;
        return false;
    }
    // Reads of a regular file never wait for a writer; clearing the flag gives
    // the descriptor the behaviour every reader expects.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

int OpenRegularFileDescriptor(const char* path)
{
    int descriptor;
    do {
        descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor >= 0 && KeepOnlyRegularFile(descriptor) ? descriptor : -1;
}

bool OpenRegularFile(QFile& file, const QString& path)
{
    if (file.isOpen())
        file.close();
    const int descriptor = OpenRegularFileDescriptor(QFile::encodeName(path).constData());
    if (descriptor < 0)
        return false;
    // On success AutoCloseHandle gives the descriptor to the QFile. On failure the QFile does not
    // own it, so it is closed here.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}
