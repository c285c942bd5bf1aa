#include "core/CFolderSaveFile.h"

#include "core/SafeFileName.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <unistd.h>

namespace {

const QString kTemporaryPrefix = QStringLiteral("/.brevint-");
constexpr int kTemporaryTagLength = 6;
// Names taken by other saves in the same folder are passed over; this many
// in a row means something else is wrong.
constexpr int kTemporaryAttempts = 100;
// What a new file gets before the umask, as any program's new file.
constexpr QFile::Permissions kNewFilePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                   | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

QString RandomTag()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tag;
    for (int i = 0; i < kTemporaryTagLength; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return tag;
}

QString SystemText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

CFolderSaveFile::CFolderSaveFile(const QString& path) : m_path(path) {}

CFolderSaveFile::~CFolderSaveFile()
{
    Discard();
}

bool CFolderSaveFile::Open()
{
    m_error.clear();
    // The name is checked first: a rename onto it would fail only once
    // everything had been written.
    if (!FileNameLengthOf(m_path).Fits())
        return Failed(SystemText(ENAMETOOLONG));
    return CreateTemporaryFile();
}

bool CFolderSaveFile::CreateTemporaryFile()
{
    const QFileInfo atName(m_path);
    // A link's permissions are not the file's; a link is replaced by a new file.
    const bool keepsPermissions = atName.isFile() && !atName.isSymLink();
    const QString folder = atName.absolutePath();
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        m_file.setFileName(folder + kTemporaryPrefix + RandomTag());
        // NewOnly: a name that appeared meanwhile is never written into.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kNewFilePermissions)) {
            if (keepsPermissions)
                m_file.setPermissions(atName.permissions());
            return true;
        }
        const QString why = m_file.errorString();
        if (!IsPathTaken(m_file.fileName())) {
            m_file.setFileName(QString());
            return Failed(why);
        }
    }
    m_file.setFileName(QString());
    return Failed(SystemText(EEXIST));
}

// A short write gives no cause: what is left is written again, which fails
// with it (a full disk, a file too large).
bool CFolderSaveFile::Write(const char* data, qint64 count)
{
    for (qint64 done = 0; done < count;) {
        const qint64 written = m_file.write(data + done, count - done);
        if (written <= 0)
            return Failed(m_file.errorString());
        done += written;
    }
    return true;
}

bool CFolderSaveFile::Flush()
{
    for (qint64 left = m_file.bytesToWrite(); !m_file.flush();) {
        const qint64 now = m_file.bytesToWrite();
        if (now == 0 || now >= left)
            return Failed(m_file.errorString());
        left = now;
    }
    return true;
}

bool CFolderSaveFile::Commit()
{
    if (!m_file.isOpen())
        return Failed(m_error.isEmpty() ? SystemText(EBADF) : m_error);
    if (!Flush())
        return false;
    // On the disk before it takes the name: a power cut then leaves the old
    // file or the new one, never a new name on missing data.
    if (::fsync(m_file.handle()) != 0)
        return Failed(SystemText(errno));
    m_file.close();
    // rename() replaces a link at the name itself, never what it points to.
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0)
        return Failed(SystemText(errno));
    m_file.setFileName(QString());
    return true;
}

void CFolderSaveFile::Discard()
{
    if (m_file.fileName().isEmpty())
        return;
    m_file.close();
    m_file.remove();
    m_file.setFileName(QString());
}

bool CFolderSaveFile::Failed(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
    Discard();
    return false;
}

bool IsPathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
