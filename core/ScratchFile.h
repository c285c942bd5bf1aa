#pragma once

#include <QFile>
#include <QString>

#include <memory>

// A file for a job's own use while it runs (the restore's rewritten copy of
// an archive), in the system's temporary folder, open for reading and
// writing and readable by its owner alone. Where the file system allows it
// has no name at all (O_TMPFILE), so a job killed while it runs leaves
// nothing behind; elsewhere it is a QTemporaryFile, removed when it goes.
// Null when neither can be made.
std::unique_ptr<QFile> CreateScratchFile();

// A path that opens the scratch file once more, for readers that take a
// path: its name, or, while it has none, the path of its descriptor (valid
// while the file is open).
QString ScratchFilePath(const QFile& file);
