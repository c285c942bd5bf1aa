#pragma once

#include <QString>

class QFile;

// Opening a file for reading only when it is a regular file.
//
// A FIFO opened for reading blocks until some other program opens it for
// writing, and a device or a socket may never end: either would hang the
// thread that asked. So the path is opened without blocking, checked, and only
// then handed over. Symbolic links are followed: a link the user chose to a
// regular file is that file.

// Opens `path` read-only with close-on-exec; returns the descriptor, or -1 when
// the path cannot be opened or does not name a regular file (errno tells why:
// EINVAL for a file that is not regular). The descriptor blocks as usual.
int OpenRegularFileDescriptor(const char* path);

// For a descriptor opened with O_NONBLOCK: true, with the flag cleared, when it
// is a regular file; otherwise closes it and answers false (errno EINVAL for a
// file that is not regular).
bool KeepOnlyRegularFile(int descriptor);

// Opens `file` read-only on `path` when it names a regular file; false (with
// `file` closed) otherwise. The file is opened on its descriptor, so
// `file.fileName()` is empty: a caller that reports the path keeps it.
bool OpenRegularFile(QFile& file, const QString& path);
