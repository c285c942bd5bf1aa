#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// A file written whole or not at all, that never writes outside its folder.
//
// Open() opens the folder once and makes the file there without a name
// (O_TMPFILE), owner-only: a save that never ends (a kill, a power cut)
// leaves no file, and nobody else can open it meanwhile. Commit() gives it
// what the file it replaces has, puts it on the disk, and only then links it
// into the folder under a short hidden name (".brevint-XXXXXX") that is at
// once renamed over the name. The folder is the one opened: a folder renamed
// while the save runs still gets its file, under its new path.
//
// Where the file system has no unnamed files, the file is made under that
// hidden name at Open(), owner-only, and renamed at Commit(); a save cut
// short by a crash then leaves it behind, hidden (the browser leaves every
// name beginning with a dot out). The name is short and of a fixed length
// whatever the name saved: every name a folder takes can be saved again and
// again.
//
// What the replaced file has, the new one gets before it takes any name:
// its mode, its ACL and its "user." extended attributes, and its owner and
// group where the process may set them. A new file gets the mode any new
// file gets there (the umask's, or the folder's default ACL's). A symbolic
// link at the name is itself replaced, never followed: what the link points
// to stays as it was, and gives the new file nothing.
class CFolderSaveFile
{
public:
    explicit CFolderSaveFile(const QString& path);
    // Anything written and not committed is discarded.
    virtual ~CFolderSaveFile();
    CFolderSaveFile(const CFolderSaveFile&) = delete;
    CFolderSaveFile& operator=(const CFolderSaveFile&) = delete;

    // False when SaveTargetRefusal refuses the path (a name too long, a
    // folder at the name, a file its owner may not write), before anything
    // is made; or when the folder cannot be opened or the file not made in
    // it (a read-only folder, a folder that is gone).
    bool Open();
    // True when all `count` bytes were written.
    bool Write(const char* data, qint64 count);
    // Gives the file what the replaced file has, syncs it to the disk and
    // renames it over its name; false when that failed, with the file at the
    // name as it was and nothing left behind.
    bool Commit();

    // Why the last step failed; empty while nothing failed. After a refusal
    // at Open() it is SaveTargetRefusal's sentence (`"NAME" is read-only.`);
    // otherwise the system's words ("Permission denied").
    QString ErrorString() const { return m_error; }

protected:
    // The calls that a test replaces to see the save's steps or make them
    // fail; each answers as the system call does (-1 with errno set).
    // A new file without a name in `folder`, open for writing (O_TMPFILE).
    virtual int OpenUnnamed(int folder, mode_t mode);
    // Puts the file's data and metadata on the disk (fsync).
    virtual int SyncToDisk(int descriptor);

private:
    bool OpenFolder(const QString& folder);
    bool CreateFile();
    bool CreateNamedFile();
    bool KeepWhatTheReplacedFileHas();
    bool GiveName();
    bool Flush();
    void Discard();
    bool Failed(const QString& why);

    QString m_path;
    QByteArray m_name;          // the file name in the folder, as stored
    int m_folder = -1;          // the folder, opened once
    QFile m_file;               // the new content, over its descriptor
    QByteArray m_temporaryName; // while the new file has a name of its own
    QString m_error;
};

// Whether anything is at `path`: a file, a folder or a symbolic link, even one
// that dangles (QFile::exists follows a link and calls a dangling one absent).
bool IsPathTaken(const QString& path);
