#pragma once

#include <memory>

#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

// A file written whole or not at all, as QSaveFile writes it (into a
// temporary file beside it, renamed over its name only once complete), that
// never writes outside its folder.
//
// QSaveFile follows a symbolic link at the name: it writes the link's target
// wherever that is, and creates it when the link dangles. Here a link at the
// name is itself replaced: the file is saved under its name in a hidden
// temporary folder beside it (".NAME.XXXXXX"), then renamed over the link. A
// name that is no link is saved by QSaveFile alone (an existing file keeps
// its permissions).
class CFolderSaveFile
{
public:
    explicit CFolderSaveFile(const QString& path);
    // Anything written and not committed is discarded.
    ~CFolderSaveFile();
    CFolderSaveFile(const CFolderSaveFile&) = delete;
    CFolderSaveFile& operator=(const CFolderSaveFile&) = delete;

    // False when the temporary file cannot be made (a read-only folder, a
    // folder that is gone).
    bool Open();
    // True when all `count` bytes were written.
    bool Write(const char* data, qint64 count);
    // Flushes the file and renames it over its name; false when that failed,
    // with the file at the name as it was and nothing left behind.
    bool Commit();

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_beside; // only while a link at the name is replaced
    QSaveFile m_file;
};

// Whether anything is at `path`: a file, a folder or a symbolic link, even one
// that dangles (QFile::exists follows a link and calls a dangling one absent).
bool IsPathTaken(const QString& path);
