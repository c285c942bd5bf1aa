/*
 * Checks names and save targets before a path is built or written. A name is tested one character
 * at a time. A path's last component is measured in encoded bytes against its folder's limit. What
 * already sits at a path is examined with lstat, so links are not followed. SaveTargetRefusal
 * combines the length check and the lstat result into a message, which is empty when a save may go
 * ahead.
 */
#include "core/SafeFileName.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

bool IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

CFileNameLength FileNameLengthOf(const QString& path)
{
    const QFileInfo info(path);
    CFileNameLength length;
    length.bytes = QFile::encodeName(info.fileName()).size();
    const long folderLimit = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    // pathconf returns -1 when the folder does not exist or has no fixed limit, and NAME_MAX is
    // used then.
    length.limit = folderLimit > 0 ? folderLimit : NAME_MAX;
    return length;
}

QString FileNameTooLongText(const QString& path)
{
    const CFileNameLength length = FileNameLengthOf(path);
    return QStringLiteral("\"%1\" is too long for a file name: %2 bytes, at most %3.")
        .arg(QFileInfo(path).fileName())
        .arg(length.bytes)
        .arg(length.limit);
}

bool IsFolderAt(const QString& path)
{
    struct stat atName {};
    return ::lstat(QFile::encodeName(path).constData(), &atName) == 0 && S_ISDIR(atName.st_mode);
}

QString SaveTargetRefusal(const QString& path)
{
    if (!FileNameLengthOf(path).Fits())
        return FileNameTooLongText(path);
    struct stat atName {};
    // When nothing is at the name, or lstat fails, there is nothing to refuse.
    if (::lstat(QFile::encodeName(path).constData(), &atName) != 0)
        return {};
    const QString name = QFileInfo(path).fileName();
    if (S_ISDIR(atName.st_mode))
        return QStringLiteral("A folder named \"%1\" is in the way.").arg(name);
    if (S_ISREG(atName.st_mode) && (atName.st_mode & S_IWUSR) == 0)
        return QStringLiteral("\"%1\" is read-only.").arg(name);
    return {};
}
