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

// Whether a folder itself (not a link to one) has the name `path`: no save
// can replace it, so nobody is asked whether it may be.
bool IsFolderAt(const QString& path);

// Why a save may not replace or make the file at `path`, as a message's second
// line; empty when it may. Asked before any data moves, so that nothing is
// transferred for a file that could never be kept:
// - the name is longer than its folder takes (FileNameTooLongText);
// - a folder has the name: `A folder named "NAME" is in the way.`;
// - a file its owner may not write has it (the user protected it):
//   `"NAME" is read-only.`
// A symbolic link at the name is none of these: a save replaces the link.
QString SaveTargetRefusal(const QString& path);
