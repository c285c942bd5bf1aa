#include <gtest/gtest.h>

#include "core/CFolderSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
const QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QStringList Entries(const QString& folder) { return QDir(folder).entryList(kEverything, QDir::Name); }

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits, the set-id and sticky bits included; -1 when absent.
int ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// 0, or the errno.
int SetAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), value.size(), 0) == 0 ? 0 : errno;
}

std::optional<QByteArray> Attribute(const QString& path, const char* name)
{
    QByteArray value(65536, '\0');
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    value.resize(size);
    return value;
}

struct CLinkCase
{
    const char* name;
    bool dangling;
};

void PrintTo(const CLinkCase& c, std::ostream* out) { *out << c.name; }

class FolderSaveFileOverALink : public testing::TestWithParam<CLinkCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        if (!GetParam().dangling) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("elsewhere");
        }
        ASSERT_TRUE(QFile::link(target, path));
    }

    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString path = folder.filePath(QStringLiteral("Song1.opi"));
    const QString target = elsewhere.filePath(QStringLiteral("target.opi"));
};
} // namespace

// While the save is open (what a crash or a power cut would leave for good),
// the folder holds the link alone: the new content has no name yet. A commit
// leaves the file alone, a discard the link alone, and the link's target is
// never written and gives the new file nothing: it gets the mode of any new
// file, and none of the target's attributes.
TEST_P(FolderSaveFileOverALink, WritesUnnamedAndReplacesTheLinkOnly)
{
    const QString plain = elsewhere.filePath(QStringLiteral("plain.opi"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (!GetParam().dangling) {
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0741), 0);
        ASSERT_EQ(SetAttribute(target, "user.origin", "elsewhere"), 0);
    }
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        {
            CFolderSaveFile file(path);
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Write("half a project", 14));
            EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("Song1.opi")});
            if (commit) {
                EXPECT_TRUE(file.Commit());
            }
        }
        EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("Song1.opi")});
        EXPECT_EQ(QFileInfo(path).isSymLink(), !commit);
        if (commit) {
            EXPECT_EQ(Contents(path), QByteArray("half a project"));
            EXPECT_EQ(ModeOf(path), ModeOf(plain));
            EXPECT_EQ(Attribute(path, "user.origin"), std::nullopt);
        }
        const QStringList outside = GetParam().dangling ? QStringList{QStringLiteral("plain.opi")}
                                                        : QStringList{QStringLiteral("plain.opi"), QStringLiteral("target.opi")};
        EXPECT_EQ(Entries(elsewhere.path()), outside);
        if (!GetParam().dangling) {
            EXPECT_EQ(Contents(target), QByteArray("elsewhere"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FolderSaveFileOverALink,
                         testing::Values(CLinkCase{"ToAFileElsewhere", false}, CLinkCase{"Dangling", true}),
                         [](const testing::TestParamInfo<CLinkCase>& info) { return std::string(info.param.name); });

namespace
{
enum class EAtName { kNothing, kLink, kDanglingLink };

struct CNameCase
{
    int bytes; // of the file name
    EAtName at;
};

void PrintTo(const CNameCase& c, std::ostream* out)
{
    const char* const at[] = {"", " over a link", " over a dangling link"};
    *out << c.bytes << " bytes" << at[static_cast<int>(c.at)];
}

std::vector<CNameCase> NameCases()
{
    std::vector<CNameCase> cases;
    for (int bytes = 245; bytes <= 255; ++bytes)
        for (const EAtName at : {EAtName::kNothing, EAtName::kLink, EAtName::kDanglingLink})
            cases.push_back({bytes, at});
    return cases;
}

class FolderSaveFileName : public testing::TestWithParam<CNameCase>
{
protected:
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
};
} // namespace

// The temporary name does not grow with the name saved: every file name the
// folder takes is saved, then saved again over the file that is there; a link
// at the name is replaced, its target never written.
TEST_P(FolderSaveFileName, SavesAgainAndAgainUpToTheLongestFileName)
{
    const QString name = QString(GetParam().bytes - 4, QLatin1Char('n')) + QStringLiteral(".opi");
    const QString path = folder.filePath(name);
    const QString target = elsewhere.filePath(QStringLiteral("target.opi"));
    if (GetParam().at == EAtName::kLink) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("elsewhere");
    }
    if (GetParam().at != EAtName::kNothing) {
        ASSERT_TRUE(QFile::link(target, path));
    }
    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE(save);
        const QByteArray contents = QByteArray("save ") + QByteArray::number(save);
        CFolderSaveFile file(path);
        ASSERT_TRUE(file.Open()) << file.ErrorString().toStdString();
        ASSERT_TRUE(file.Write(contents.constData(), contents.size()));
        ASSERT_TRUE(file.Commit()) << file.ErrorString().toStdString();
        EXPECT_EQ(Entries(folder.path()), QStringList{name});
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(Contents(path), contents);
    }
    const QStringList outside = GetParam().at == EAtName::kLink ? QStringList{QStringLiteral("target.opi")} : QStringList();
    EXPECT_EQ(Entries(elsewhere.path()), outside);
    if (GetParam().at == EAtName::kLink) {
        EXPECT_EQ(Contents(target), QByteArray("elsewhere"));
    }
}

std::string NameCaseName(const testing::TestParamInfo<CNameCase>& info)
{
    const char* const at[] = {"", "OverALink", "OverADanglingLink"};
    return std::to_string(info.param.bytes) + at[static_cast<int>(info.param.at)];
}

INSTANTIATE_TEST_SUITE_P(Lengths, FolderSaveFileName, testing::ValuesIn(NameCases()), NameCaseName);

// A name longer than a file name may be can never be saved: the save says so
// at its open, before anything is written, and leaves nothing behind.
TEST(FolderSaveFile, ANameLongerThanAFileNameIsRefusedAtTheOpen)
{
    QTemporaryDir folder;
    CFolderSaveFile file(folder.filePath(QString(252, QLatin1Char('n')) + QStringLiteral(".opi")));
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.ErrorString(), QStringLiteral("\"%1.opi\" is too long for a file name: 256 bytes, at most 255.")
                                      .arg(QString(252, QLatin1Char('n'))));
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(Entries(folder.path()).isEmpty());
}

// A file saved over keeps its permissions; a new one gets those of any new
// file the program makes.
TEST(FolderSaveFile, KeepsTheFilesPermissionsAndGivesANewFileTheUsualOnes)
{
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("kept.opi"));
    const QString plain = folder.filePath(QStringLiteral("plain.opi"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile other(plain);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(kept, ownerOnly));
    for (const QString& name : {QStringLiteral("kept.opi"), QStringLiteral("new.opi")}) {
        CFolderSaveFile file(folder.filePath(name));
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("x", 1));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(QFileInfo(kept).permissions(), ownerOnly);
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("new.opi"))).permissions(), QFileInfo(plain).permissions());
}

namespace
{
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const QByteArray kOldContent("kept content");

// What the save makes of its file where the file system has unnamed files,
// and where it has none (a test can not count on finding such a file system,
// so the save is told so through its seam).
enum class EFileKind { kUnnamed, kNamed };

const char* KindName(EFileKind kind) { return kind == EFileKind::kUnnamed ? "Unnamed" : "Named"; }

// A save whose system calls a test sees and breaks.
class CSeamedSave : public CFolderSaveFile
{
public:
    CSeamedSave(const QString& path, EFileKind kind) : CFolderSaveFile(path), m_kind(kind) {}

    std::function<int(int)> sync; // in place of the sync, when set
    int syncs = 0;

protected:
    int OpenUnnamed(int folder, mode_t mode) override
    {
        if (m_kind == EFileKind::kNamed) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return CFolderSaveFile::OpenUnnamed(folder, mode);
    }
    int SyncToDisk(int descriptor) override
    {
        ++syncs;
        return sync ? sync(descriptor) : CFolderSaveFile::SyncToDisk(descriptor);
    }

private:
    EFileKind m_kind;
};

// The process's umask for the length of a test.
class CUmask
{
public:
    explicit CUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CUmask() { ::umask(m_old); }
    CUmask(const CUmask&) = delete;
    CUmask& operator=(const CUmask&) = delete;

private:
    mode_t m_old;
};

void MakeFile(const QString& path, const QByteArray& contents, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(contents), contents.size());
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// New content large enough to pass the save's buffer, in which any read of
// 64 KiB finds the marker whole.
const QByteArray kMarker("NEW-CONTENT-NEW-CONTENT-");
QByteArray NewContent() { return kMarker.repeated(16384); }

// A folder on a file system with user extended attributes: the temporary
// folder's, or, where that has none (some tmpfs), the test program's own.
QString AttributeCapableBase()
{
    const QString tmp = QDir::tempPath();
    QTemporaryDir probe(tmp + QStringLiteral("/xattr-probe-XXXXXX"));
    if (probe.isValid() && SetAttribute(probe.path(), "user.probe", "1") == 0)
        return tmp;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

class CSaveFolder
{
public:
    CSaveFolder() : m_folder(AttributeCapableBase() + QStringLiteral("/save-XXXXXX")) {}
    bool IsValid() const { return m_folder.isValid(); }
    QString Path() const { return m_folder.path(); }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

// A POSIX ACL in the layout its extended attribute holds: version 2, then
// each entry's tag, permissions and id, little-endian.
enum EAclTag : quint16 { kOwner = 0x01, kUser = 0x02, kOwningGroup = 0x04, kMask = 0x10, kOthers = 0x20 };
struct CAclEntry
{
    EAclTag tag;
    quint16 permissions;
    quint32 id = 0xFFFFFFFF;
};

QByteArray Acl(std::initializer_list<CAclEntry> entries)
{
    QByteArray acl;
    const auto append = [&acl](auto value) {
        for (std::size_t i = 0; i < sizeof value; ++i)
            acl += char((value >> (8 * i)) & 0xFF);
    };
    append(quint32{2});
    for (const CAclEntry& entry : entries) {
        append(quint16(entry.tag));
        append(entry.permissions);
        append(entry.id);
    }
    return acl;
}

// Every place the new content could be read from while a save is open: each
// entry of the folder, and each descriptor of this process.
std::vector<std::string> PlacesToLook(const QString& folder)
{
    std::vector<std::string> places;
    for (const QString& name : Entries(folder))
        places.push_back(QFile::encodeName(QDir(folder).filePath(name)).toStdString());
    const std::string descriptors = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System))
        places.push_back(descriptors + name.toStdString());
    return places;
}

// Whether the place is a regular file that opens and holds the marker. Only
// system calls, so that it may run in a forked child.
bool HoldsMarker(const char* place, char* buffer, std::size_t bufferSize)
{
    struct stat info {};
    if (::stat(place, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int descriptor = ::open(place, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool found = false;
    for (ssize_t read = 0; !found && (read = ::read(descriptor, buffer, bufferSize)) > 0;)
        found = ::memmem(buffer, std::size_t(read), kMarker.constData(), std::size_t(kMarker.size())) != nullptr;
    ::close(descriptor);
    return found;
}

// The places that the user nobody (a process of its own, of that user and
// group alone) finds the marker in. The child closes the descriptors it was
// born with first: another user has none of the saver's.
std::vector<std::string> ReadByNobody(const std::vector<std::string>& places)
{
    std::vector<const char*> raw;
    for (const std::string& place : places)
        raw.push_back(place.c_str());
    static char buffer[65536];
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {"(no pipe)"};
    const pid_t child = ::fork();
    if (child == 0) {
        for (int descriptor = 3; descriptor < 4096; ++descriptor)
            if (descriptor != report[1])
                ::close(descriptor);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        for (std::uint32_t i = 0; i < raw.size(); ++i)
            if (HoldsMarker(raw[i], buffer, sizeof buffer) && ::write(report[1], &i, sizeof i) != sizeof i)
                ::_exit(3);
        ::_exit(0);
    }
    ::close(report[1]);
    std::vector<std::string> found;
    std::uint32_t index = 0;
    while (::read(report[0], &index, sizeof index) == sizeof index)
        found.push_back(index < places.size() ? places[index] : "(?)");
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        found.push_back("(the reader could not become nobody)");
    return found;
}

struct CReadCase
{
    EFileKind kind;
    mode_t umask;
    int keptMode; // -1: a new file
};

std::string Octal(unsigned value, int digits)
{
    std::string text;
    for (int i = digits - 1; i >= 0; --i)
        text += char('0' + ((value >> (3 * i)) & 07));
    return text;
}

std::string ReadCaseText(const CReadCase& c)
{
    return std::string(KindName(c.kind)) + "Umask" + Octal(c.umask, 3)
           + (c.keptMode < 0 ? "New" : "Over" + Octal(unsigned(c.keptMode), 3));
}

void PrintTo(const CReadCase& c, std::ostream* out) { *out << ReadCaseText(c); }

std::vector<CReadCase> ReadCases()
{
    std::vector<CReadCase> cases;
    for (const EFileKind kind : {EFileKind::kUnnamed, EFileKind::kNamed})
        for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}})
            for (const int kept : {-1, 0600, 0644})
                cases.push_back({kind, mask, kept});
    return cases;
}

std::string ReadCaseName(const testing::TestParamInfo<CReadCase>& info) { return ReadCaseText(info.param); }

class FolderSaveFileWhileOpen : public testing::TestWithParam<CReadCase>
{
};
} // namespace

// While a save is open nobody else can read what it has written, whatever the
// umask and whatever the file it replaces lets others do: the file is made
// owner-only, and gets the kept file's mode only at its commit. Another user
// tries every name in an open folder and the saver's descriptors; where the
// tests do not run as root, the modes of whatever holds the content are
// what tells.
TEST_P(FolderSaveFileWhileOpen, NobodyElseReadsTheNewContent)
{
    const CReadCase c = GetParam();
    CSaveFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0755), 0);
    const QString path = folder.FilePath(QStringLiteral("Song1.opi"));
    if (c.keptMode >= 0)
        MakeFile(path, kOldContent, mode_t(c.keptMode));
    const CUmask umask(c.umask);

    CSeamedSave save(path, c.kind);
    ASSERT_TRUE(save.Open()) << save.ErrorString().toStdString();
    const QByteArray content = NewContent();
    ASSERT_TRUE(save.Write(content.constData(), content.size()));

    static char buffer[65536];
    int holders = 0;
    for (const std::string& place : PlacesToLook(folder.Path())) {
        if (!HoldsMarker(place.c_str(), buffer, sizeof buffer))
            continue;
        ++holders;
        struct stat info {};
        ASSERT_EQ(::stat(place.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << place << " is open to others";
    }
    EXPECT_GE(holders, 1) << "what was written is somewhere";
    if (::geteuid() == 0) {
        const std::vector<std::string> read = ReadByNobody(PlacesToLook(folder.Path()));
        EXPECT_TRUE(read.empty()) << "nobody read the new content from " << read.front();
    }

    ASSERT_TRUE(save.Commit()) << save.ErrorString().toStdString();
    EXPECT_EQ(Contents(path), content);
    EXPECT_EQ(ModeOf(path), c.keptMode >= 0 ? c.keptMode : int(0666 & ~c.umask));
    EXPECT_EQ(Entries(folder.Path()), QStringList{QStringLiteral("Song1.opi")});
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderSaveFileWhileOpen, testing::ValuesIn(ReadCases()), ReadCaseName);

namespace
{
class FolderSaveFileKinds : public testing::TestWithParam<EFileKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }
    CSaveFolder folder;
    const QString path = folder.FilePath(QStringLiteral("Song1.opi"));
};

std::string KindCaseName(const testing::TestParamInfo<EFileKind>& info) { return KindName(info.param); }
} // namespace

// What the user set on the file replaced stays with the new one: who it is
// shared with (its ACL), its user attributes, its mode, and its owner and
// group where the process may set them (as root: another user's file).
TEST_P(FolderSaveFileKinds, KeepsTheReplacedFilesAclAttributesModeAndOwner)
{
    MakeFile(path, kOldContent, 0640);
    const QByteArray shared = Acl({{kOwner, 6}, {kUser, 4, kNobody}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 0}});
    ASSERT_EQ(SetAttribute(path, "system.posix_acl_access", shared), 0);
    ASSERT_EQ(SetAttribute(path, "user.origin", "VR-4400 card"), 0);
    ASSERT_EQ(SetAttribute(path, "user.empty", ""), 0);
    const bool asRoot = ::geteuid() == 0;
    ASSERT_EQ(SetAttribute(path, "trusted.note", "root's own"), asRoot ? 0 : EPERM);
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNogroup), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    const std::optional<QByteArray> acl = Attribute(path, "system.posix_acl_access");
    ASSERT_TRUE(acl.has_value());

    CSeamedSave save(path, GetParam());
    ASSERT_TRUE(save.Open()) << save.ErrorString().toStdString();
    ASSERT_TRUE(save.Write("new", 3));
    ASSERT_TRUE(save.Commit()) << save.ErrorString().toStdString();

    EXPECT_EQ(Contents(path), QByteArray("new"));
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(path, "user.origin"), QByteArray("VR-4400 card"));
    EXPECT_EQ(Attribute(path, "user.empty"), QByteArray(""));
    EXPECT_EQ(Attribute(path, "trusted.note"), std::nullopt) << "only what the user set goes";
    EXPECT_EQ(ModeOf(path), 0640);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Entries(folder.Path()), QStringList{QStringLiteral("Song1.opi")});
}

// A folder whose default ACL shares new files: a new file gets what any new
// file made there gets; a file that replaces one nobody shared stays
// unshared.
TEST_P(FolderSaveFileKinds, AFoldersDefaultAclGoesToNewFilesOnly)
{
    const QByteArray sharing =
        Acl({{kOwner, 7}, {kUser, 6, kNobody}, {kOwningGroup, 5}, {kMask, 7}, {kOthers, 5}});
    ASSERT_EQ(SetAttribute(folder.Path(), "system.posix_acl_default", sharing), 0);
    const QString reference = folder.FilePath(QStringLiteral("reference.opi"));
    const int made = ::open(QFile::encodeName(reference).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(made, 0);
    ::close(made);
    ASSERT_TRUE(Attribute(reference, "system.posix_acl_access").has_value());
    MakeFile(path, kOldContent, 0600);
    ASSERT_EQ(::removexattr(QFile::encodeName(path).constData(), "system.posix_acl_access"), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const QString fresh = folder.FilePath(QStringLiteral("fresh.opi"));
    const CUmask umask(077);

    for (const QString& target : {path, fresh}) {
        CSeamedSave save(target, GetParam());
        ASSERT_TRUE(save.Open()) << save.ErrorString().toStdString();
        ASSERT_TRUE(save.Write("new", 3));
        ASSERT_TRUE(save.Commit()) << save.ErrorString().toStdString();
    }
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(ModeOf(fresh), ModeOf(reference));
    EXPECT_EQ(Attribute(fresh, "system.posix_acl_access"), Attribute(reference, "system.posix_acl_access"));
}

// The folder is the one opened: renamed while the save is open, it still
// gets its file whole, and nothing partial is left anywhere.
TEST_P(FolderSaveFileKinds, AFolderRenamedMeanwhileGetsTheFileWhole)
{
    MakeFile(path, kOldContent, 0600);
    QTemporaryDir parent(AttributeCapableBase() + QStringLiteral("/moved-XXXXXX"));
    ASSERT_TRUE(parent.isValid());
    const QString moved = parent.filePath(QStringLiteral("moved"));
    const QString fresh = folder.FilePath(QStringLiteral("fresh.opi"));
    const QByteArray content = NewContent();
    {
        CSeamedSave over(path, GetParam());
        CSeamedSave made(fresh, GetParam());
        ASSERT_TRUE(over.Open() && made.Open());
        ASSERT_TRUE(over.Write(content.constData(), content.size()));
        ASSERT_TRUE(made.Write("fresh", 5));
        ASSERT_TRUE(QDir().rename(folder.Path(), moved));
        EXPECT_TRUE(over.Commit()) << over.ErrorString().toStdString();
        EXPECT_TRUE(made.Commit()) << made.ErrorString().toStdString();
    }
    EXPECT_EQ(Entries(moved), (QStringList{QStringLiteral("Song1.opi"), QStringLiteral("fresh.opi")}));
    EXPECT_EQ(Contents(moved + QStringLiteral("/Song1.opi")), content);
    EXPECT_EQ(Contents(moved + QStringLiteral("/fresh.opi")), QByteArray("fresh"));
    EXPECT_FALSE(QFileInfo::exists(folder.Path()));
    EXPECT_EQ(Entries(parent.path()), QStringList{QStringLiteral("moved")});
    ASSERT_TRUE(QDir().rename(moved, folder.Path())); // for the folder's own removal
}

// The data is on the disk before the file takes the name: the one sync
// comes while the name still holds the old file; a sync that fails keeps
// the old file and leaves nothing.
TEST_P(FolderSaveFileKinds, SyncsBeforeTheNameAndASyncThatFailsKeepsTheOldFile)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the sync fails" : "the sync succeeds");
        MakeFile(path, kOldContent, 0600);
        const QStringList before = Entries(folder.Path());
        CSeamedSave save(path, GetParam());
        QByteArray atTheSync;
        save.sync = [&](int descriptor) {
            atTheSync = Contents(path);
            if (fails) {
                errno = EIO;
                return -1;
            }
            return ::fsync(descriptor);
        };
        ASSERT_TRUE(save.Open());
        ASSERT_TRUE(save.Write("new", 3));
        EXPECT_EQ(save.Commit(), !fails);
        EXPECT_EQ(save.syncs, 1);
        EXPECT_EQ(atTheSync, kOldContent);
        EXPECT_EQ(Contents(path), fails ? kOldContent : QByteArray("new"));
        EXPECT_EQ(save.ErrorString(), fails ? QStringLiteral("Input/output error") : QString());
        EXPECT_EQ(Entries(folder.Path()), before);
    }
}

// The sync that the seam stands for is the system's own: what fsync refuses
// (a pipe has nothing to put on a disk) it refuses too, so a disk that fails
// it reaches Commit; a file is synced.
TEST(FolderSaveFile, ItsSyncIsTheSystemsFsync)
{
    struct CSyncOnly : CFolderSaveFile {
        using CFolderSaveFile::CFolderSaveFile;
        using CFolderSaveFile::SyncToDisk;
    } save(QStringLiteral("unused"));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    errno = 0;
    EXPECT_EQ(save.SyncToDisk(ends[1]), -1);
    EXPECT_EQ(errno, EINVAL);
    ::close(ends[0]);
    ::close(ends[1]);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("synced")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(save.SyncToDisk(file.handle()), 0);
}

// Where the file system has no unnamed files, the file is made under a short
// hidden name, owner-only whatever the umask, and that name is gone after a
// commit and after a discard.
TEST(FolderSaveFile, WithoutUnnamedFilesAHiddenOwnerOnlyFileIsMadeAndRemoved)
{
    CSaveFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString path = folder.FilePath(QString(251, QLatin1Char('n')) + QStringLiteral(".opi"));
    const CUmask umask(0);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        {
            CSeamedSave save(path, EFileKind::kNamed);
            ASSERT_TRUE(save.Open()) << save.ErrorString().toStdString();
            ASSERT_TRUE(save.Write("new", 3));
            const QStringList open = Entries(folder.Path());
            ASSERT_EQ(open.size(), 1);
            EXPECT_TRUE(open.front().startsWith(QStringLiteral(".brevint-"))) << open.front().toStdString();
            EXPECT_EQ(open.front().size(), 15);
            EXPECT_EQ(ModeOf(folder.FilePath(open.front())), 0600);
            if (commit) {
                ASSERT_TRUE(save.Commit()) << save.ErrorString().toStdString();
            }
        }
        EXPECT_EQ(Entries(folder.Path()), commit ? QStringList{QFileInfo(path).fileName()} : QStringList());
    }
    EXPECT_EQ(ModeOf(path), 0666);
}

// A save killed at any moment before its commit leaves no file: the folder
// holds what it held before, the file saved over unchanged.
TEST(FolderSaveFile, AKilledSaveLeavesNoFile)
{
    CSaveFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString path = folder.FilePath(QStringLiteral("Song1.opi"));
    MakeFile(path, kOldContent, 0644);
    const QStringList before = Entries(folder.Path());
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const QByteArray content = NewContent();
        CFolderSaveFile over(path);
        CFolderSaveFile made(folder.FilePath(QStringLiteral("fresh.opi")));
        const bool written = over.Open() && over.Write(content.constData(), content.size()) && made.Open()
                             && made.Write(content.constData(), content.size());
        const char answer = written ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd waiting{ready[0], POLLIN, 0};
    const int polled = ::poll(&waiting, 1, 60'000); // a bound, not a wait: it answers as soon as it has written
    char answer = 0;
    const bool answered = polled == 1 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(answered);
    ASSERT_EQ(answer, 'y');
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Entries(folder.Path()), before);
    EXPECT_EQ(Contents(path), kOldContent);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FolderSaveFileKinds, testing::Values(EFileKind::kUnnamed, EFileKind::kNamed),
                         KindCaseName);

namespace
{
struct CRefusalCase
{
    const char* name;
    mode_t mode; // of the file at the name; 0: a folder there
    const char* told;
};

void PrintTo(const CRefusalCase& c, std::ostream* out) { *out << c.name; }

class FolderSaveFileRefusal : public testing::TestWithParam<CRefusalCase>
{
};
} // namespace

// What the user protected, and a folder at the name, are refused at the open
// with the sentence that says so, before anything is written: the folder and
// the file at the name stay as they were.
TEST_P(FolderSaveFileRefusal, RefusesAtTheOpenAndTouchesNothing)
{
    CSaveFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString path = folder.FilePath(QStringLiteral("locked.opi"));
    if (GetParam().mode == 0) {
        ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("locked.opi")));
    } else {
        MakeFile(path, kOldContent, GetParam().mode);
    }
    const int mode = ModeOf(path);
    const QStringList before = Entries(folder.Path());

    CFolderSaveFile save(path);
    EXPECT_FALSE(save.Open());
    EXPECT_EQ(save.ErrorString().toStdString(), GetParam().told);
    EXPECT_FALSE(save.Write("new", 3));
    EXPECT_FALSE(save.Commit());
    EXPECT_EQ(save.ErrorString().toStdString(), GetParam().told);
    EXPECT_EQ(Entries(folder.Path()), before);
    EXPECT_EQ(ModeOf(path), mode);
    if (GetParam().mode != 0) {
        EXPECT_EQ(Contents(path), kOldContent);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FolderSaveFileRefusal,
                         testing::Values(CRefusalCase{"ReadOnly", 0444, "\"locked.opi\" is read-only."},
                                         CRefusalCase{"OthersMayWrite", 0466, "\"locked.opi\" is read-only."},
                                         CRefusalCase{"AFolder", 0, "A folder named \"locked.opi\" is in the way."}),
                         [](const testing::TestParamInfo<CRefusalCase>& info) { return std::string(info.param.name); });
