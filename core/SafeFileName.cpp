#include "core/SafeFileName.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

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
