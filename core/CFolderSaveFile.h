#pragma once

#include <QFile>
#include <QString>

// A file written whole or not at all, that never writes outside its folder.
//
// The bytes go to a temporary file beside the name, renamed over it only once
// complete. Its name is short and of a fixed length (".brevint-XXXXXX"),
// whatever the name saved: every name a folder takes can be saved again and
// again. It is hidden, as the browser leaves every name beginning with a dot
// out, so a save cut short by a crash leaves nothing it lists.
//
// A symbolic link at the name is itself replaced, never followed: the file is
// renamed over the link, and what the link points to stays as it was. An
// existing file keeps its permissions; a new one gets those of any new file
// (the umask's).
class CFolderSaveFile
{
public:
    explicit CFolderSaveFile(const QString& path);
    // Anything written and not committed is discarded.
    ~CFolderSaveFile();
    CFolderSaveFile(const CFolderSaveFile&) = delete;
    CFolderSaveFile& operator=(const CFolderSaveFile&) = delete;

    // False when the temporary file cannot be made (a read-only folder, a
    // folder that is gone), or when the name is longer than a file name of
    // its folder may be: such a save could never be committed.
    bool Open();
    // True when all `count` bytes were written.
    bool Write(const char* data, qint64 count);
    // Flushes the file to the disk and renames it over its name; false when
    // that failed, with the file at the name as it was and nothing left behind.
    bool Commit();

    // Why the last step failed, in the system's words ("Permission denied");
    // empty while nothing failed.
    QString ErrorString() const { return m_error; }

private:
    bool CreateTemporaryFile();
    bool Flush();
    void Discard();
    bool Failed(const QString& why);

    QString m_path;
    QFile m_file;
    QString m_error;
};

// Whether anything is at `path`: a file, a folder or a symbolic link, even one
// that dangles (QFile::exists follows a link and calls a dangling one absent).
bool IsPathTaken(const QString& path);
