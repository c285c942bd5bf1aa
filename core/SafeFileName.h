#pragma once

#include <QString>

// Whether a name that came from a console, an archive or the user may be used
// as one file name inside a target folder: not empty, not "." or "..", and
// without "/", "\", NUL or control characters. Every file name built from
// outside text passes this one check before a path is made of it.
bool IsSafeFileName(const QString& name);

// The length of a path's file name (its last component) in the bytes the
// file system stores, and the most a file name in its folder may have
// (255 bytes on Linux's file systems).
struct CFileNameLength
{
    qsizetype bytes = 0;
    qsizetype limit = 0;
    bool Fits() const { return bytes <= limit; }
};
CFileNameLength FileNameLengthOf(const QString& path);

// Says that the file name of path is too long, for a message's second line.
QString FileNameTooLongText(const QString& path);
