#include "core/CFolderSaveFile.h"

#include "core/FileAttributes.h"
#include "core/SafeFileName.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTemporaryPrefix[] = ".brevint-";
constexpr int kTemporaryTagLength = 6;
// Names taken by other saves in the same folder are passed over; this many
// in a row means something else is wrong.
constexpr int kTemporaryAttempts = 100;
// Nobody but the owner can open the file until it has what it keeps.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

QByteArray RandomTemporaryName()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(kTemporaryPrefix);
    for (int i = 0; i < kTemporaryTagLength; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

QString SystemText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Whether an unnamed file failed because the file system (or the kernel)
// has none, rather than for a cause a named file would meet as well.
bool HasNoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

// Links a file that has no name into the folder; 0, or -1 with errno.
int LinkUnnamedFile(int file, int folder, const char* name)
{
    if (::linkat(AT_FDCWD, DescriptorPath(file).constData(), folder, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // Without /proc: the descriptor itself, where the process may.
    if (errno != ENOENT)
        return -1;
    return ::linkat(file, "", folder, name, AT_EMPTY_PATH);
}

} // namespace

CFolderSaveFile::CFolderSaveFile(const QString& path) : m_path(path) {}

CFolderSaveFile::~CFolderSaveFile()
{
    Discard();
}

int CFolderSaveFile::OpenUnnamed(int folder, mode_t mode)
{
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int CFolderSaveFile::SyncToDisk(int descriptor)
{
    return ::fsync(descriptor);
}

bool CFolderSaveFile::Open()
{
    Discard();
    m_error.clear();
    // Asked first: a save that could never be kept moves no data.
    const QString refusal = SaveTargetRefusal(m_path);
    if (!refusal.isEmpty())
        return Failed(refusal);
    const QFileInfo atName(m_path);
    m_name = QFile::encodeName(atName.fileName());
    return OpenFolder(atName.absolutePath()) && CreateFile();
}

bool CFolderSaveFile::OpenFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Read access lets the folder be synced after the rename; a folder that
    // may only be written into and searched is opened as a place alone.
    m_folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0 && errno == EACCES)
        m_folder = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return m_folder >= 0 || Failed(SystemText(errno));
}

bool CFolderSaveFile::CreateFile()
{
    const int descriptor = OpenUnnamed(m_folder, kOwnerOnly);
    if (descriptor < 0) {
        if (HasNoUnnamedFiles(errno))
            return CreateNamedFile();
        return Failed(SystemText(errno));
    }
    if (!m_file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return Failed(m_file.errorString());
    }
    return true;
}

bool CFolderSaveFile::CreateNamedFile()
{
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const QByteArray name = RandomTemporaryName();
        // O_EXCL: a name that appeared meanwhile is never written into.
        const int descriptor = ::openat(m_folder, name.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
        if (descriptor >= 0) {
            m_temporaryName = name;
            if (!m_file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(descriptor);
                return Failed(m_file.errorString());
            }
            return true;
        }
        if (errno != EEXIST)
            return Failed(SystemText(errno));
    }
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
    if (!Flush() || !KeepWhatTheReplacedFileHas())
        return false;
    // On the disk, with what it keeps, before it takes the name: a power cut
    // then leaves the old file or the new one, never a new name on missing
    // data.
    if (SyncToDisk(m_file.handle()) != 0)
        return Failed(SystemText(errno));
    if (!GiveName())
        return false;
    Discard();
    return true;
}

bool CFolderSaveFile::KeepWhatTheReplacedFileHas()
{
    const int file = m_file.handle();
    // O_NOFOLLOW: a link at the name is what is replaced; what it points to
    // gives the new file nothing.
    const int kept = ::openat(m_folder, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (kept < 0 && errno != ENOENT)
        return Failed(SystemText(errno));
    struct stat keptInfo {};
    if (kept >= 0 && ::fstat(kept, &keptInfo) != 0) {
        const int error = errno;
        ::close(kept);
        return Failed(SystemText(error));
    }
    const int error = kept >= 0 && S_ISREG(keptInfo.st_mode) ? GiveKeptAttributes(file, kept, keptInfo)
                                                              : GiveNewFileAttributes(file, m_folder);
    if (kept >= 0)
        ::close(kept);
    return error == 0 || Failed(SystemText(error));
}

bool CFolderSaveFile::GiveName()
{
    const int file = m_file.handle();
    for (int attempt = 0; m_temporaryName.isEmpty(); ++attempt) {
        if (attempt == kTemporaryAttempts)
            return Failed(SystemText(EEXIST));
        const QByteArray name = RandomTemporaryName();
        if (LinkUnnamedFile(file, m_folder, name.constData()) == 0)
            m_temporaryName = name;
        else if (errno != EEXIST)
            return Failed(SystemText(errno));
    }
    // renameat replaces what is at the name itself, a link included, never
    // what a link points to.
    if (::renameat(m_folder, m_temporaryName.constData(), m_folder, m_name.constData()) != 0)
        return Failed(SystemText(errno));
    m_temporaryName.clear();
    // The new name on the disk too; a folder opened as a place alone can not
    // be synced, and the file is whole either way.
    ::fsync(m_folder);
    return true;
}

void CFolderSaveFile::Discard()
{
    m_file.close();
    if (!m_temporaryName.isEmpty()) {
        ::unlinkat(m_folder, m_temporaryName.constData(), 0);
        m_temporaryName.clear();
    }
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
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
