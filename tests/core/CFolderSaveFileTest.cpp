#include <gtest/gtest.h>

#include "core/CFolderSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
