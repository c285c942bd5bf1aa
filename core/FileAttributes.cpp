#include "core/FileAttributes.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cerrno>

#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr char kUserAttributePrefix[] = "user.";
// What a new file gets before the umask, as any program's new file.
constexpr mode_t kNewFileMode = 0666;
// The usual umask, where the kernel does not say the process's own.
constexpr mode_t kUsualUmask = 022;

// A POSIX ACL as the kernel stores it in its extended attribute: a 4-byte
// version, then entries of a 2-byte tag, 2-byte permissions and 4-byte id,
// all little-endian.
constexpr quint32 kAclVersion = 2;
constexpr int kAclHeaderBytes = 4;
constexpr int kAclEntryBytes = 8;
enum EAclTag : quint16 { kAclOwner = 0x01, kAclOwningGroup = 0x04, kAclMask = 0x10, kAclOthers = 0x20 };

bool IsAbsent(int error)
{
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

bool IsKeptAttribute(const QByteArray& name)
{
    return name == kAccessAcl || name.startsWith(kUserAttributePrefix);
}

// 0, or the errno (ENODATA when there is no such attribute).
int ReadAttribute(const QByteArray& path, const char* name, QByteArray& value)
{
    for (;;) {
        const ssize_t size = ::getxattr(path.constData(), name, nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(size);
        const ssize_t read = ::getxattr(path.constData(), name, value.data(), value.size());
        if (read >= 0) {
            value.resize(read);
            return 0;
        }
        if (errno != ERANGE) // else it grew meanwhile: asked again
            return errno;
    }
}

int ListAttributes(const QByteArray& path, QList<QByteArray>& names)
{
    QByteArray list;
    for (;;) {
        const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return IsAbsent(errno) ? 0 : errno;
        list.resize(size);
        const ssize_t read = ::listxattr(path.constData(), list.data(), list.size());
        if (read >= 0) {
            list.resize(read);
            break;
        }
        if (errno != ERANGE)
            return errno;
    }
    for (const QByteArray& name : list.split('\0'))
        if (!name.isEmpty())
            names.append(name);
    return 0;
}

int CopyAttributes(int file, const QByteArray& from)
{
    QList<QByteArray> names;
    if (const int error = ListAttributes(from, names))
        return error;
    bool copiedAcl = false;
    for (const QByteArray& name : names) {
        if (!IsKeptAttribute(name))
            continue;
        QByteArray value;
        if (const int error = ReadAttribute(from, name.constData(), value))
            return error;
        if (::fsetxattr(file, name.constData(), value.constData(), value.size(), 0) != 0)
            return errno;
        copiedAcl = copiedAcl || name == kAccessAcl;
    }
    // One the folder's default ACL gave the new file would let in someone
    // the kept file does not.
    if (!copiedAcl && ::fremovexattr(file, kAccessAcl) != 0 && !IsAbsent(errno))
        return errno;
    return 0;
}

// Sets ownerKept when both owner and group are now the kept file's.
int KeepOwner(int file, const struct stat& kept, bool& ownerKept)
{
    struct stat now {};
    if (::fstat(file, &now) != 0)
        return errno;
    ownerKept = now.st_uid == kept.st_uid && now.st_gid == kept.st_gid;
    if (ownerKept)
        return 0;
    if (::fchown(file, kept.st_uid, kept.st_gid) == 0) {
        ownerKept = true;
        return 0;
    }
    const auto notAllowed = [](int error) { return error == EPERM || error == EINVAL; };
    if (!notAllowed(errno))
        return errno;
    // Not allowed to give the file away: the group alone, where the process
    // is of it.
    if (now.st_gid != kept.st_gid && ::fchown(file, static_cast<uid_t>(-1), kept.st_gid) != 0 && !notAllowed(errno))
        return errno;
    return 0;
}

// The permission bits a default ACL leaves a new file: its owner's entry,
// its mask (or, without one, its owning group's) and its others'. False
// when the attribute is not an ACL of a known layout.
bool DefaultAclPermissions(const QByteArray& acl, mode_t& permissions)
{
    if (acl.size() < kAclHeaderBytes || (acl.size() - kAclHeaderBytes) % kAclEntryBytes != 0
        || qFromLittleEndian<quint32>(acl.constData()) != kAclVersion)
        return false;
    mode_t owner = 0, group = 0, mask = 0, others = 0;
    bool hasMask = false;
    for (qsizetype at = kAclHeaderBytes; at < acl.size(); at += kAclEntryBytes) {
        const quint16 tag = qFromLittleEndian<quint16>(acl.constData() + at);
        const mode_t bits = qFromLittleEndian<quint16>(acl.constData() + at + 2) & 07;
        switch (tag) {
        case kAclOwner: owner = bits; break;
        case kAclOwningGroup: group = bits; break;
        case kAclMask: mask = bits; hasMask = true; break;
        case kAclOthers: others = bits; break;
        default: break;
        }
    }
    permissions = owner << 6 | (hasMask ? mask : group) << 3 | others;
    return true;
}

// The umask of the process, read without changing it.
mode_t ProcessUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool read = false;
            const uint mask = line.mid(6).trimmed().toUInt(&read, 8);
            if (read)
                return static_cast<mode_t>(mask & 0777);
        }
    }
    return kUsualUmask;
}

} // namespace

QByteArray DescriptorPath(int descriptor)
{
    return QByteArray("/proc/self/fd/") + QByteArray::number(descriptor);
}

int GiveKeptAttributes(int file, int kept, const struct stat& keptInfo)
{
    bool ownerKept = false;
    if (const int error = KeepOwner(file, keptInfo, ownerKept))
        return error;
    if (const int error = CopyAttributes(file, DescriptorPath(kept)))
        return error;
    mode_t mode = keptInfo.st_mode & 07777;
    if (!ownerKept)
        mode &= ~(S_ISUID | S_ISGID);
    return ::fchmod(file, mode) == 0 ? 0 : errno;
}

int GiveNewFileAttributes(int file, int folder)
{
    QByteArray acl;
    const int error = ReadAttribute(DescriptorPath(folder), kDefaultAcl, acl);
    if (error != 0 && !IsAbsent(error))
        return error;
    mode_t permissions = 0;
    const mode_t mode = error == 0 && DefaultAclPermissions(acl, permissions) ? kNewFileMode & permissions
                                                                               : kNewFileMode & ~ProcessUmask();
    return ::fchmod(file, mode) == 0 ? 0 : errno;
}
