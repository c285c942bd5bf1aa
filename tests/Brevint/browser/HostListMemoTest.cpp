#include "tests/Brevint/browser/HostBrowserFixture.h"

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "tests/support/widgets/ModalDialogAnswer.h"

#include <QProcess>
#include <QTextEdit>

namespace
{
class MemoTest : public HostBrowserFixture
{
protected:
    // An archive made by GNU tar of a folder P with the given files.
    void TarArchive(const QString& archive, const std::vector<std::pair<QString, QByteArray>>& files)
    {
        QTemporaryDir source;
        ASSERT_TRUE(QDir(source.path()).mkpath(QStringLiteral("P")));
        QStringList members{QStringLiteral("P")};
        for (const auto& [name, bytes] : files) {
            QFile file(source.path() + QStringLiteral("/P/") + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ASSERT_EQ(Tar({QStringLiteral("-cf"), PathOf(archive), QStringLiteral("-C"), source.path(), QStringLiteral("P")}), 0);
    }

    static int Tar(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess tar;
        tar.start(QStringLiteral("tar"), arguments);
        if (!tar.waitForFinished(30000))
            return -1;
        if (output)
            *output = tar.readAllStandardOutput();
        return tar.exitStatus() == QProcess::NormalExit ? tar.exitCode() : -1;
    }

    // The member names tar lists, in order.
    QStringList Members(const QString& archive)
    {
        QByteArray listing;
        EXPECT_EQ(Tar({QStringLiteral("-tf"), PathOf(archive)}, &listing), 0);
        return QString::fromLatin1(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray MemberData(const QString& archive, const QString& member)
    {
        QByteArray data;
        EXPECT_EQ(Tar({QStringLiteral("-xOf"), PathOf(archive), member}, &data), 0);
        return data;
    }

    // Runs the memo edit of the archive: answers its dialog with the text
    // (OK), or cancels it with a null text; returns the text it opened with.
    QString EditMemo(const QString& archive, const QString& answer)
    {
        Panel();
        Select({archive});
        QString shown = QStringLiteral("(no dialog)");
        const CModalDialogAnswer<CEditMemoDialog> answering([&](CEditMemoDialog& dialog) {
            shown = dialog.MemoText();
            if (answer.isNull()) {
                dialog.reject();
                return;
            }
            dialog.SetMemoText(answer);
            dialog.accept();
        });
        List().editSelectedMemo();
        return shown;
    }
};
} // namespace

TEST_F(MemoTest, OpensTheMemoWithoutTrailingBlanksAndWritesItBackInPlace)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "hello  "}, {QStringLiteral("song.dat"), QByteArray(700, 's')}});
    const QStringList before = Members(QStringLiteral("a.opi"));

    EXPECT_EQ(EditMemo(QStringLiteral("a.opi"), QStringLiteral("bye")), QStringLiteral("hello"));
    EXPECT_EQ(Members(QStringLiteral("a.opi")), before);
    EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), QByteArray("bye"));
    EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/song.dat")), QByteArray(700, 's'));
    EXPECT_TRUE(m_prompt.Requests().empty());
}

TEST_F(MemoTest, CancelWritesNothing)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "hello"}});
    const QByteArray before = ReadFile(QStringLiteral("a.opi"));
    EXPECT_EQ(EditMemo(QStringLiteral("a.opi"), QString()), QStringLiteral("hello"));
    EXPECT_EQ(ReadFile(QStringLiteral("a.opi")), before);
}

TEST_F(MemoTest, AnArchiveWithoutMemoOpensEmptyAndGetsOneInItsFolder)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("song.dat"), "data"}});
    EXPECT_EQ(EditMemo(QStringLiteral("a.opi"), QStringLiteral("first")), QString());
    EXPECT_TRUE(Members(QStringLiteral("a.opi")).contains(QStringLiteral("P/memo.txt")));
    EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), QByteArray("first"));
}

TEST_F(MemoTest, GarbageIsAnInvalidProject)
{
    QByteArray garbage(512, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 37 + 11);
    WriteFile(QStringLiteral("bad.opi"), garbage);
    EXPECT_EQ(EditMemo(QStringLiteral("bad.opi"), QStringLiteral("never")), QStringLiteral("(no dialog)"));
    ASSERT_EQ(m_prompt.Requests().size(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Edit Memo"));
    EXPECT_EQ(m_prompt.Requests()[0].message.text,
              QStringLiteral("This appears to be an invalid project file. Unable to edit its memo."));
    EXPECT_EQ(ReadFile(QStringLiteral("bad.opi")), garbage);
}
