#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

// Thrown by the archive operations. Its text is fixed (callers show their
// own); the reason says what went wrong, for logs and tests, and the cause,
// where the system gave one, why a file could not be written, in the
// system's words ("No space left on device").
class CStorageOPIFileException : public std::exception
{
public:
    explicit CStorageOPIFileException(const char* reason = "archive error", QString cause = {}) noexcept
        : m_reason(reason)
        , m_cause(std::move(cause))
    {
    }
    const char* what() const noexcept override { return "CStorageOPIFile had an error."; }
    const char* Reason() const noexcept { return m_reason; }
    const QString& Cause() const noexcept { return m_cause; }

private:
    const char* m_reason; // always a string literal
    QString m_cause;
};

struct CTarMemberHead;

// An OPI project archive: a ustar tar file of 512-byte blocks. Member paths
// are Latin-1 text; a path too long for a header comes in a long-name member
// before it (CTarMemberHead), which every operation here reads as part of
// the member it names.
//
// A member path "names" a member when, ignoring empty and "." components
// (so "/a//b/" reads as "a/b"), the member's path equals it or ends with
// "/" and it: "memo.txt" names "Project1/memo.txt" but not "xmemo.txt".
// FindMember and ReplaceMember use this one rule.
class CStorageOPIFile : public QFile
{
public:
    CStorageOPIFile() = default;
    explicit CStorageOPIFile(const QString& name) : QFile(name) {}
    ~CStorageOPIFile() override;

    // Closes the file; one opened on its descriptor gets its name back.
    void close() override;

    // The path of the archive's first member (the project folder).
    QString ReadFirstHeader();

    // From the current position, the first member of non-zero size that name
    // names: true with the file at its first data byte and its size stored.
    // False at the end of the archive. A damaged header or a member running
    // past the end of the file throws.
    bool FindMember(const QString& name, std::uint64_t* size = nullptr);

    // Rewrites the archive with new data for the member FindMember(name)
    // finds from the start (in its place, keeping its header's path and mode);
    // failing that, for an empty regular member it names; failing that, the
    // data are added as a new member under name. Empty data remove the member.
    // The new archive is written beside the old one and renamed over it only
    // when complete, so a failure leaves the archive untouched. The file is
    // closed afterwards.
    void ReplaceMember(const QString& name, const QByteArray& data);

    // Appends raw bytes (the backup writes the console's stream with it).
    bool WriteString(std::string_view bytes);
    bool Exists() const;

    bool Remove() { return remove(); }
    bool Reset() { return reset(); }
    bool Flush() { return flush(); }
    void Close() { close(); }
    // Opens the archive for reading only when it is a regular file: a FIFO
    // would hold the reader until some other program wrote to it.
    bool OpenReadOnly();
    bool OpenWriteOnly() { return open(QIODevice::WriteOnly); }
    void SetFileName(const QString& name) { setFileName(name); }
    void SetFileName(std::string_view latin1Name);
    void CloseAndSetFileName(const QString& name);
    qint64 Read(char* data, qint64 maxSize) { return read(data, maxSize); }
    qint64 Write(const char* data, qint64 size) { return write(data, size); }

private:
    // The archive's path. While the file is open on its descriptor it has no
    // name of its own, so the name it was opened under is kept meanwhile.
    QString ArchivePath() const { return fileName().isEmpty() ? m_openedPath : fileName(); }
    bool ReadMemberHead(CTarMemberHead& head, std::uint64_t& size);
    void SeekTo(qint64 position);

    QString m_openedPath;
};
