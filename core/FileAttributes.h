#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

// What a file that replaces another is given of it, and what a new file is
// given where it is made, on open descriptors. Each answers 0 or the errno
// of the step that failed.

// The path by which the system reaches what a descriptor holds, a file
// without a name or a descriptor opened as a place alone (O_PATH) included.
QByteArray DescriptorPath(int descriptor);

// Gives `file` what the regular file `kept` (described by `keptInfo`) has:
// its owner and group where the process may set them (not being allowed is
// no error), its ACL and "user." extended attributes (the file loses any ACL
// it came by where the kept file has none), then its mode. The set-user and
// set-group bits are kept only with the owner and group they go with.
int GiveKeptAttributes(int file, int kept, const struct stat& keptInfo);

// Gives `file`, made owner-only, the mode a new file made in `folder` gets:
// 0666 narrowed by the folder's default ACL where it has one (whose entries
// the file then has already), else by the process's umask.
int GiveNewFileAttributes(int file, int folder);
