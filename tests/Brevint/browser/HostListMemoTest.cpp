#include "tests/Brevint/browser/HostBrowserFixture.h"

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "core/CTarHeader.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/widgets/MemoTextCases.h"
#include "tests/support/widgets/ModalDialogAnswer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>

#include <algorithm>
#include <csignal>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// Lets the process map at most `room` bytes more than it has mapped now,
// until it goes: a larger allocation fails (std::bad_alloc) instead of taking
// the machine's memory.
class CAddressSpaceCeiling
{
public:
    explicit CAddressSpaceCeiling(qint64 room)
    {
        const qint64 mapped = MappedBytes();
        if (mapped <= 0 || ::getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        rlimit ceiling = m_old;
        ceiling.rlim_cur = std::min<rlim_t>(m_old.rlim_max, static_cast<rlim_t>(mapped + room));
        m_set = ::setrlimit(RLIMIT_AS, &ceiling) == 0;
    }
    ~CAddressSpaceCeiling()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_old);
    }
    bool Set() const { return m_set; }

private:
    static qint64 MappedBytes()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (QByteArray line; !(line = status.readLine()).isEmpty();)
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
        return -1;
    }

    rlimit m_old{};
    bool m_set = false;
};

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

    // An archive of one memo member of `size` bytes, all `fill`; a memo of
    // zeros is left as a hole in the file, taking next to no room on the disk.
    void MemoArchive(const QString& archive, qint64 size, char fill)
    {
        CTarHeader memo;
        ASSERT_TRUE(memo.SetPath("P/memo.txt") && memo.SetSize(static_cast<std::uint64_t>(size)));
        memo.UpdateChecksum();
        QFile file(PathOf(archive));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(memo.GetBlock().data(), 512);
        if (fill != '\0')
            file.write(QByteArray(size, fill));
        ASSERT_TRUE(file.resize(512 + (size + 511) / 512 * 512 + 1024));
    }

    // Runs the memo edit of the archive: answers its dialog with the text
    // (OK), or cancels it with a null text; returns the text it opened with.
    // whileOpen runs while the editor is open, before it is answered.
    QString EditMemo(const QString& archive, const QString& answer, const std::function<void()>& whileOpen = {})
    {
        Panel();
        Select({archive});
        QString shown = QStringLiteral("(no dialog)");
        const CModalDialogAnswer<CEditMemoDialog> answering([&](CEditMemoDialog& dialog) {
            shown = dialog.MemoText();
            if (whileOpen)
                whileOpen();
            if (answer.isNull()) {
                dialog.reject();
                return;
            }
            TypeMemo(dialog, answer);
            dialog.accept();
            // A memo that was not written keeps the editor open.
            if (dialog.isVisible())
                dialog.reject();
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

// The memo goes into the archive as it is when OK is pressed: a newer archive
// put in its place while the editor was open keeps everything it brought.
TEST_F(MemoTest, AnArchiveReplacedWhileTheEditorIsOpenKeepsItsNewContent)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "old"}, {QStringLiteral("song.dat"), "old song"}});
    TarArchive(QStringLiteral("newer.tar"), {{QStringLiteral("memo.txt"), "theirs"}, {QStringLiteral("take2.dat"), "new"}});
    const QStringList newer = Members(QStringLiteral("newer.tar"));

    EXPECT_EQ(EditMemo(QStringLiteral("a.opi"), QStringLiteral("mine"),
                       [&] { ASSERT_EQ(std::rename(qPrintable(PathOf("newer.tar")), qPrintable(PathOf("a.opi"))), 0); }),
              QStringLiteral("old"));
    EXPECT_EQ(Members(QStringLiteral("a.opi")), newer);
    EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/take2.dat")), QByteArray("new"));
    EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), QByteArray("mine"));
    EXPECT_TRUE(m_prompt.Requests().empty());
}

// An archive removed while the editor was open is not made again from what
// was read before.
TEST_F(MemoTest, AnArchiveRemovedWhileTheEditorIsOpenIsNotWrittenAgain)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "old"}});
    EditMemo(QStringLiteral("a.opi"), QStringLiteral("mine"), [&] { ASSERT_TRUE(QFile::remove(PathOf("a.opi"))); });
    EXPECT_FALSE(QFileInfo::exists(PathOf("a.opi")));
    ASSERT_EQ(m_prompt.Requests().size(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].message.text, QStringLiteral("There was an error when writing the memo to the OPI file."));
}

// The archive's longest names: the memo is written beside it under a short
// name, whatever the archive's, and replaces it; nothing else is left.
TEST_F(MemoTest, TheMemoOfAnArchiveWithTheLongestNamesIsWritten)
{
    for (const int bytes : {249, 252, 255}) {
        SCOPED_TRACE(bytes);
        m_prompt.Clear();
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        const QString archive = QString(bytes - 4, QLatin1Char('m')) + QStringLiteral(".opi");
        TarArchive(archive, {{QStringLiteral("memo.txt"), "old"}, {QStringLiteral("song.dat"), "data"}});
        QString shown = QStringLiteral("old");
        for (const char* memo : {"mine", "mine again"}) {
            EXPECT_EQ(EditMemo(archive, QString::fromLatin1(memo)), shown);
            shown = QString::fromLatin1(memo);
            EXPECT_TRUE(m_prompt.Requests().empty());
            EXPECT_EQ(MemberData(archive, QStringLiteral("P/memo.txt")), QByteArray(memo));
            EXPECT_EQ(MemberData(archive, QStringLiteral("P/song.dat")), QByteArray("data"));
            EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{archive});
        }
    }
}

namespace
{
// Files of the process may grow to `bytes` at most while it lives: a write
// past that fails ("File too large") instead of ending the process.
class CFileSizeCeiling
{
public:
    explicit CFileSizeCeiling(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        rlimit ceiling = m_old;
        ceiling.rlim_cur = std::min(m_old.rlim_max, bytes);
        m_set = ::setrlimit(RLIMIT_FSIZE, &ceiling) == 0;
    }
    ~CFileSizeCeiling()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
    void (*m_oldHandler)(int) = SIG_DFL;
};
} // namespace

// A memo that can not be written keeps the editor open with the text typed,
// and the box says why; the archive is as it was, and once the cause is gone
// the same OK writes it.
TEST_F(MemoTest, AMemoThatCanNotBeWrittenKeepsTheEditorOpenWithTheText)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "old"}, {QStringLiteral("song.dat"), QByteArray(64 * 1024, 's')}});
    const QByteArray before = ReadFile(QStringLiteral("a.opi"));
    Panel();
    Select({QStringLiteral("a.opi")});
    bool keptOpen = false;
    QString kept;
    QByteArray meanwhile;
    bool closedAtLast = false;
    const CModalDialogAnswer<CEditMemoDialog> answering([&](CEditMemoDialog& dialog) {
        TypeMemo(dialog, QStringLiteral("mine"));
        {
            const CFileSizeCeiling ceiling(16 * 1024);
            EXPECT_TRUE(ceiling.Set());
            dialog.accept();
        }
        keptOpen = dialog.isVisible();
        kept = dialog.MemoText();
        meanwhile = ReadFile(QStringLiteral("a.opi"));
        dialog.accept();
        closedAtLast = !dialog.isVisible();
        if (!closedAtLast)
            dialog.reject();
    });
    List().editSelectedMemo();
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(kept, QStringLiteral("mine"));
    EXPECT_EQ(meanwhile, before);
    ASSERT_EQ(m_prompt.Requests().size(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Edit Memo"));
    EXPECT_EQ(m_prompt.Requests()[0].message.text.toStdString(),
              "There was an error when writing the memo to the OPI file.\n"
              "\"a.opi\" could not be written: File too large.");
    EXPECT_TRUE(closedAtLast);
    EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), QByteArray("mine"));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.opi")});
}

// A FIFO put in an archive's place (the list shows no FIFO) is never opened:
// it would hold the program until another wrote to it. Like any archive that
// cannot be opened, it opens no editor.
TEST_F(MemoTest, AFifoInAnArchivesPlaceIsNotOpened)
{
    TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "old"}});
    Panel();
    Select({QStringLiteral("a.opi")});
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("a.opi"))));
    const CFifoWatch fifo(PathOf(QStringLiteral("a.opi")));
    ASSERT_TRUE(fifo.Made());
    bool opened = false;
    {
        const CModalDialogAnswer<CEditMemoDialog> answering([&](CEditMemoDialog& dialog) {
            opened = true;
            dialog.reject();
        });
        List().editSelectedMemo();
    }
    EXPECT_EQ(fifo.Released(), 0) << "the memo edit was held by the FIFO";
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_prompt.Requests().empty());
}

// A memo no mixer could hold is refused before it is read; one that fits opens.
TEST_F(MemoTest, AMemoLargerThanAMixerHoldsIsRefused)
{
    for (const CMemoSizeCase& c : MemoSizeCases()) {
        SCOPED_TRACE(c.size);
        m_prompt.Clear();
        MemoArchive(QStringLiteral("a.opi"), c.size, 'm');
        const QByteArray before = ReadFile(QStringLiteral("a.opi"));
        const QString shown = EditMemo(QStringLiteral("a.opi"), QString());
        EXPECT_EQ(shown, c.opens ? QString(c.size, QLatin1Char('m')) : QStringLiteral("(no dialog)"));
        EXPECT_EQ(m_prompt.Requests().size(), c.opens ? 0u : 1u);
        if (!c.opens && !m_prompt.Requests().empty()) {
            EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Edit Memo"));
            EXPECT_EQ(m_prompt.Requests()[0].message.text,
                      QStringLiteral("The memo in this project file is larger than a mixer can hold. Unable to edit its memo."));
        }
        EXPECT_EQ(ReadFile(QStringLiteral("a.opi")), before);
    }
}

// A huge memo member (64 MB, a hole on the disk) is refused before anything
// near its size is allocated.
TEST_F(MemoTest, AHugeMemoMemberTakesNoMemoryNearItsSize)
{
    constexpr qint64 huge = 64 << 20;
    MemoArchive(QStringLiteral("huge.opi"), huge, '\0');
    Panel();
    Select({QStringLiteral("huge.opi")});
    const CModalDialogAnswer<CEditMemoDialog> answering([](CEditMemoDialog& dialog) { dialog.reject(); });
    {
        const CAddressSpaceCeiling ceiling(huge / 2);
        ASSERT_TRUE(ceiling.Set());
        try {
            List().editSelectedMemo();
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the memo edit allocated near the member's size";
        }
    }
    EXPECT_EQ(m_prompt.Requests().size(), 1u);
}

// What an archive's memo keeps of what is typed: 8-bit text byte for byte up
// to the limit; anything else is refused at OK, named, with the editor left
// open on the text, and the archive is not written.
TEST_F(MemoTest, ATypedMemoIsWrittenAsTypedOrRefusedWithTheEditorOpen)
{
    for (const CMemoTextCase& c : MemoTextCases()) {
        SCOPED_TRACE(c.name);
        m_prompt.Clear();
        TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "old"}, {QStringLiteral("song.dat"), "data"}});
        const QByteArray before = ReadFile(QStringLiteral("a.opi"));
        Panel();
        Select({QStringLiteral("a.opi")});
        const CMemoTypedAnswer answer(c.typed);
        List().editSelectedMemo();
        EXPECT_EQ(answer.keptOpen, !c.refusal.isEmpty());
        EXPECT_EQ(answer.kept, c.typed);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(m_prompt.Requests().empty());
            EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), c.stored);
            EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/song.dat")), QByteArray("data"));
        } else {
            ASSERT_EQ(m_prompt.Requests().size(), 1u);
            EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Edit Memo"));
            EXPECT_EQ(m_prompt.Requests()[0].message.text, c.refusal);
            EXPECT_EQ(ReadFile(QStringLiteral("a.opi")), before);
        }
    }
}

// A memo closed with OK as it was leaves the archive as it was, to the byte
// and its modification time; an edited one keeps its line ends.
TEST_F(MemoTest, AnUnchangedMemoLeavesTheArchiveAndAnEditedOneKeepsItsLineEnds)
{
    const QDateTime longAgo(QDate(2007, 5, 3), QTime(9, 5), Qt::UTC);
    for (const CMemoLineEndCase& c : MemoLineEndCases()) {
        SCOPED_TRACE(c.name);
        m_prompt.Clear();
        TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), c.before}, {QStringLiteral("song.dat"), "data"}});
        {
            QFile archive(PathOf(QStringLiteral("a.opi")));
            ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
            ASSERT_TRUE(archive.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        const QByteArray before = ReadFile(QStringLiteral("a.opi"));
        Panel();
        Select({QStringLiteral("a.opi")});
        const CMemoLineEndAnswer answer(c);
        List().editSelectedMemo();
        EXPECT_TRUE(answer.Answered());
        EXPECT_FALSE(answer.keptOpen);
        EXPECT_TRUE(m_prompt.Requests().empty());
        if (c.after.isEmpty()) {
            EXPECT_EQ(ReadFile(QStringLiteral("a.opi")), before);
            EXPECT_EQ(QFileInfo(PathOf(QStringLiteral("a.opi"))).lastModified(), longAgo);
        } else {
            EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), c.after);
            EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/song.dat")), QByteArray("data"));
        }
    }
}

// An archive the user made read-only, or a folder put at its name while the
// editor was open, is refused at OK before anything is written: the editor
// stays open with the text typed, the box says why, and what is at the name
// is as it was. Once it may be written, the same OK writes it.
TEST_F(MemoTest, AnArchiveThatMayNotBeWrittenIsRefusedWithTheEditorOpen)
{
    const QString archive = PathOf(QStringLiteral("a.opi"));
    const QString aside = PathOf(QStringLiteral("aside"));
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    struct CCase
    {
        const char* what;
        std::function<void()> inTheWay;
        std::function<void()> outOfTheWay;
        QString reason;
    } const cases[] = {
        {"read-only", [&] { ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), 0444), 0); },
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), 0644), 0); },
         QStringLiteral("\"a.opi\" is read-only.")},
        {"a folder",
         [&] {
             ASSERT_TRUE(QFile::rename(archive, aside));
             ASSERT_TRUE(QDir().mkpath(archive));
         },
         [&] {
             ASSERT_TRUE(QDir(archive).removeRecursively());
             ASSERT_TRUE(QFile::rename(aside, archive));
         },
         QStringLiteral("A folder named \"a.opi\" is in the way.")},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_prompt.Clear();
        QFile::remove(archive);
        TarArchive(QStringLiteral("a.opi"), {{QStringLiteral("memo.txt"), "old"}, {QStringLiteral("song.dat"), "data"}});
        const QByteArray before = ReadFile(QStringLiteral("a.opi"));
        Panel();
        Select({QStringLiteral("a.opi")});
        bool keptOpen = false;
        QString kept;
        QStringList entriesBefore;
        QStringList entriesAfter;
        QByteArray meanwhile;
        unsigned modeBefore = 0;
        unsigned modeAfter = 0;
        bool closedAtLast = false;
        const CModalDialogAnswer<CEditMemoDialog> answering([&](CEditMemoDialog& dialog) {
            c.inTheWay();
            const QString file = QFileInfo(archive).isDir() ? aside : archive;
            const auto entries = [&] { return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
            entriesBefore = entries();
            modeBefore = mode(archive);
            TypeMemo(dialog, QStringLiteral("mine"));
            dialog.accept();
            keptOpen = dialog.isVisible();
            kept = dialog.MemoText();
            entriesAfter = entries();
            meanwhile = ReadFile(QFileInfo(file).fileName());
            modeAfter = mode(archive);
            c.outOfTheWay();
            dialog.accept();
            closedAtLast = !dialog.isVisible();
            if (!closedAtLast)
                dialog.reject();
        });
        List().editSelectedMemo();
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(kept, QStringLiteral("mine"));
        EXPECT_EQ(entriesAfter, entriesBefore);
        EXPECT_EQ(meanwhile, before);
        EXPECT_EQ(modeAfter, modeBefore) << "the mode of what was at the name changed";
        ASSERT_EQ(m_prompt.Requests().size(), 1u);
        EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Edit Memo"));
        EXPECT_EQ(m_prompt.Requests()[0].message.text,
                  QStringLiteral("There was an error when writing the memo to the OPI file.\n") + c.reason);
        EXPECT_TRUE(closedAtLast);
        EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/memo.txt")), QByteArray("mine"));
        EXPECT_EQ(MemberData(QStringLiteral("a.opi"), QStringLiteral("P/song.dat")), QByteArray("data"));
    }
}
