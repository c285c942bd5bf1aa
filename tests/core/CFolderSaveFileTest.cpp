#include <gtest/gtest.h>

#include "core/CFolderSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

namespace
{
const QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QStringList Entries(const QString& folder) { return QDir(folder).entryList(kEverything, QDir::Name); }

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
// the folder holds the link and hidden names only; a commit leaves the file
// alone, a discard the link alone, and the link's target is never written.
TEST_P(FolderSaveFileOverALink, WritesUnderAHiddenNameAndReplacesTheLinkOnly)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        {
            CFolderSaveFile file(path);
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Write("half a project", 14));
            const QStringList open = Entries(folder.path());
            ASSERT_TRUE(open.contains(QStringLiteral("Song1.opi")));
            for (const QString& name : open) {
                EXPECT_TRUE(name == QStringLiteral("Song1.opi") || name.startsWith(QLatin1Char('.')))
                    << name.toStdString();
            }
            EXPECT_GT(open.size(), 1) << "the bytes written are somewhere in the folder";
            if (commit) {
                EXPECT_TRUE(file.Commit());
            }
        }
        EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("Song1.opi")});
        EXPECT_EQ(QFileInfo(path).isSymLink(), !commit);
        if (commit) {
            EXPECT_EQ(Contents(path), QByteArray("half a project"));
        }
        const QStringList outside = GetParam().dangling ? QStringList() : QStringList{QStringLiteral("target.opi")};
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
    EXPECT_EQ(file.ErrorString(), QStringLiteral("File name too long"));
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
