/*
 * Backs a project up from the card list into a temporary folder and checks the result. StartSong
 * starts one emulated console holding MYSONG and points the host browser at the temporary folder.
 * A double click on the project row then starts the backup, and Settle advances the fake clock
 * until the console's data is idle. The archive is read back block by block as tar headers.
 * Further tests cover a double click on the root, a console that falls silent mid-transfer, and
 * the memo read from the card.
 */
#include "tests/Brevint/cardlist/CardListFixture.h"

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "Brevint/browser/CHostListWidget.h"
#include "core/CTarHeader.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/widgets/ModalDialogAnswer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <map>

namespace
{
using EWindow = CProjectHost::EJobWindow;

// Byte i is seed + 7 * i, cut to 8 bits: seed 3 gives 3, 10, 17 and so on, and size 0 gives no
// data.
CEmulatedCardFile File(const std::string& path, std::size_t size, std::uint8_t seed)
{
    CEmulatedCardFile file;
    file.path = path;
    for (std::size_t i = 0; i < size; ++i)
        file.data.push_back(static_cast<std::uint8_t>(seed + i * 7));
    return file;
}

// The default memo is "Mix on Friday" plus three blanks, 16 bytes, which is the memo.txt size the
// backup test expects.
CEmulatedConsoleConfig SongCard(const std::string& memo = "Mix on Friday   ")
{
    CEmulatedConsoleConfig config;
    CEmulatedProject song = Project("MYSONG", 2007, 5, 3, 9, 5);
    song.files = {File("memo.txt", 0, 0), File("MYSONG.prj", 1000, 3)};
    // The memo text replaces the empty data of memo.txt byte for byte.
    song.files[0].data.assign(memo.begin(), memo.end());
    config.projects = {song};
    return config;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing archive simply compares
    // unequal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CardListBackup : public CardListFixture
{
protected:
    void StartSong(CEmulatedConsoleConfig config = SongCard())
    {
        ASSERT_TRUE(m_folder.isValid());
        Start({config});
        m_consoles->Host().skipConfirmation = true;
        // The archive is written into the browser's folder, so this makes Archive() the path where
        // it lands.
        m_window->hostBrowser()->setDirectory(Folder());
    }

    QString Folder() const { return m_folder.path() + QLatin1Char('/'); }
    QString Archive() const { return Folder() + QStringLiteral("MYSONG.opi"); }
    RecordingProgress& Progress() { return m_consoles->Host().Progress(EWindow::kBackup); }

    // As the window system reports one: press, release, double click, release.
    void DoubleClick(const char* name)
    {
        QWidget* viewport = List().viewport();
        const QPoint at = CentreOf(Row(QString::fromLatin1(name)));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers the double click at once, between the first click and the last
        // release.
        QCoreApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    // Until the console is idle again, at most `seconds` on the fake clock.
    void Settle(int seconds)
    {
        // Ten steps of 100 ms per second, so Settle(10) allows 100 steps. It returns early once
        // the console is idle, and returns without notice if it never gets there.
        for (int step = 0; step < seconds * 10; ++step) {
            m_consoles->AdvanceMilliseconds(100);
            if (m_consoles->Data(0).State() == CProjectManagerData::kIdle)
                return;
        }
    }

    // The folder is removed with its contents when the fixture is destroyed; StartSong asserts
    // that it was created.
    QTemporaryDir m_folder;
};
} // namespace

TEST_F(CardListBackup, DoubleClickWritesTheArchiveIntoTheBrowsersFolder)
{
    StartSong();
    DoubleClick("MYSONG");
    Settle(10);
    const QByteArray archive = Contents(Archive());
    // Its members by path and size, header after header, up to the end blocks.
    std::map<std::string, std::uint64_t> members;
    // Each member is a 512-byte header followed by its data rounded up to whole blocks.
    // MYSONG.prj, with 1000 bytes, takes (1000 + 511) / 512 * 512 = 1024, so the next header
    // starts 1536 bytes later. The loop stops at an all-zero block or when less than one block is
    // left.
    for (qsizetype at = 0; at + 512 <= archive.size();) {
        const CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(archive.constData() + at, 512));
        if (header.IsZeroBlock())
            break;
        ASSERT_TRUE(header.IsValid());
        // A header without a readable size counts as 0, as the folder entry does.
        const std::uint64_t size = header.GetSize().value_or(0);
        members[header.GetPath()] = size;
        at += 512 + static_cast<qsizetype>((size + 511) / 512 * 512);
    }
    // The memo keeps its trailing blanks in the archive: 16 bytes.
    EXPECT_EQ(members, (std::map<std::string, std::uint64_t>{{"/ORVANT_VR-2200/bank001/MYSONG/", 0},
                                                             {"/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj", 1000},
                                                             {"/ORVANT_VR-2200/bank001/MYSONG/memo.txt", 16}}));
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    EXPECT_TRUE(Console().BadFrames().empty());
    // No rename started from the clicks of the double click.
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(CardListBackup, DoubleClickOnTheRootBacksNothingUp)
{
    StartSong();
    DoubleClick("VR-2200 [VRCARD]");
    Settle(1);
    EXPECT_FALSE(QFile::exists(Archive()));
    EXPECT_TRUE(Console().FramesOf(0x00, 0x10).empty());
}

TEST_F(CardListBackup, ASilentConsoleEndsTheBackupWithItsTextAndKeepsTheEarlierArchive)
{
    StartSong();
    {
        QFile earlier(Archive());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier archive");
    }
    // Silent from the reply after the first data packet on.
    Console().AddFault({CFaultRule::EKind::kSilent, 'T', 2});
    DoubleClick("MYSONG");
    // A longer wait than the other tests allow, so the job can end by itself after the console
    // falls silent.
    Settle(30);
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    EXPECT_EQ(Progress().Label(), "Communications error.  Check connection with mixer.");
    // The failed backup leaves the earlier archive as it was.
    EXPECT_EQ(Contents(Archive()), QByteArray("earlier archive"));
    // No other file, such as a partial archive, is left in the folder.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"MYSONG.opi"});
}

TEST_F(CardListBackup, TheMemoOnTheCardOpensWithoutItsTrailingBlanks)
{
    StartSong();
    Select({"MYSONG"});
    QString seen;
    // The answer runs when the memo dialog opens: it records the text shown and rejects the
    // dialog.
    const CModalDialogAnswer<CEditMemoDialog> answer([&](CEditMemoDialog& dialog) {
        seen = dialog.MemoText();
        dialog.reject();
    });
    List().fetchProjectMemo();
    // At most 100 steps of 100 ms while the memo fetch is running.
    for (int step = 0; step < 100 && List().isMemoBusy(); ++step)
        m_consoles->AdvanceMilliseconds(100);
    EXPECT_TRUE(answer.Answered());
    // The 16 bytes on the card open as 13 characters, with the trailing blanks dropped.
    EXPECT_EQ(seen, QStringLiteral("Mix on Friday"));
    // The fetch leaves no memo-* file behind in the system temporary folder.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("memo-*")}, QDir::Files).isEmpty());
}
