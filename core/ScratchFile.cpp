#include "core/ScratchFile.h"

#include "core/FileAttributes.h"

#include <QDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<QFile> CreateScratchFile()
{
    // Without O_EXCL: the descriptor's path opens it again for reading.
    const int descriptor =
        ::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
            return file;
        ::close(descriptor);
        return nullptr;
    }
    // No unnamed files there (or none at all, which the named one then says).
    auto temporary = std::make_unique<QTemporaryFile>();
    if (!temporary->open())
        return nullptr;
    return temporary;
}

QString ScratchFilePath(const QFile& file)
{
    if (!file.fileName().isEmpty())
        return file.fileName();
    return QString::fromLatin1(DescriptorPath(file.handle()));
}
