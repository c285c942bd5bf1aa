#pragma once

#include <QString>

// Whether a name that came from a console, an archive or the user may be used
// as one file name inside a target folder: not empty, not "." or "..", and
// without "/", "\", NUL or control characters. Every file name built from
// outside text passes this one check before a path is made of it.
bool IsSafeFileName(const QString& name);
