#include "tests/Brevint/cardlist/CardListFixture.h"

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "core/CTarHeader.h"
#include "link/FrameCodec.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/widgets/MemoTextCases.h"
#include "tests/support/widgets/ModalDialogAnswer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace
{
const std::string kMemoPath = "/ORVANT_VR-2200/bank001/Live 2007/memo.txt";

// Answers the memo dialog while it lives, with a text and OK, or with Cancel
// when there is none, and keeps what the dialog showed.
class CMemoAnswer
{
public:
    explicit CMemoAnswer(std::optional<QString> typed)
        : m_answer([this, typed](CEditMemoDialog& dialog) {
            seen = dialog.MemoText();
            if (typed) {
                TypeMemo(dialog, *typed);
                dialog.accept();
            } else {
                dialog.reject();
            }
        })
    {
    }
    bool Shown() const { return m_answer.Answered(); }

    QString seen;

private:
    CModalDialogAnswer<CEditMemoDialog> m_answer;
};

QStringList MemoFilesLeft() { return QDir(QDir::tempPath()).entryList({QStringLiteral("memo-*")}, QDir::Files); }

class Memo : public CardListFixture
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {Project("Live 2007", 2007, 5, 3, 9, 5)};
        Start({config});
        Select({"Live 2007"});
    }

    // The memo edit from the list's row to its end, on the fake clock; the
    // case's CMemoAnswer answers the dialog.
    void EditMemo()
    {
        List().fetchProjectMemo();
        for (int step = 0; step < 100 && List().isMemoBusy(); ++step)
            m_consoles->AdvanceMilliseconds(100);
    }
};
} // namespace

TEST_F(Memo, NoMemoOpensEmptyAndA512CharacterMemoGoesWithAWholeZeroBlock)
{
    const QString text(512, QLatin1Char('m'));
    CMemoAnswer answer(text);
    EditMemo();
    EXPECT_TRUE(answer.Shown());
    EXPECT_TRUE(answer.seen.isEmpty());
    EXPECT_FALSE(List().isMemoBusy());

    const Bytes& sent = Console().FileReceiver().Received();
    ASSERT_EQ(sent.size(), 3u * CTarHeader::kBlockSize);
    const CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(reinterpret_cast<const char*>(sent.data()),
                                                                          CTarHeader::kBlockSize));
    EXPECT_EQ(header.GetPath(), kMemoPath.substr(1));
    EXPECT_EQ(header.GetSize(), std::optional<std::uint64_t>(512));
    EXPECT_EQ(Bytes(sent.begin() + 512, sent.begin() + 1024), Bytes(512, 'm'));
    EXPECT_EQ(Bytes(sent.begin() + 1024, sent.end()), Bytes(512, 0));

    ASSERT_EQ(Console().UploadedFiles().count(kMemoPath), 1u);
    EXPECT_EQ(Console().UploadedFiles().at(kMemoPath), Bytes(512, 'm'));
    EXPECT_TRUE(Prompt().Requests().empty());
    EXPECT_TRUE(MemoFilesLeft().isEmpty());
    EXPECT_TRUE(Console().BadFrames().empty());
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
}

TEST_F(Memo, CancelledEditSendsNothingAndLeavesNoFile)
{
    CMemoAnswer answer(std::nullopt);
    EditMemo();
    EXPECT_TRUE(answer.Shown());
    EXPECT_FALSE(List().isMemoBusy());
    EXPECT_TRUE(Console().FramesOf(FrameByte::kSubGroupCard, 0x13).empty());
    EXPECT_TRUE(MemoFilesLeft().isEmpty());
}

TEST_F(Memo, AConsoleSilentInMidUploadEndsTheEditWithAMessage)
{
    CFaultRule silent;
    silent.kind = CFaultRule::EKind::kSilent;
    silent.reply = 'S';
    silent.nth = 3; // after the first data packet's acknowledgement
    Console().AddFault(silent);
    CMemoAnswer answer(QString(700, QLatin1Char('x')));
    EditMemo();
    EXPECT_FALSE(List().isMemoBusy());
    const auto told = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].message.title, QStringLiteral("Edit Project Memo"));
    EXPECT_EQ(told[0].message.text, QStringLiteral("Could not store the project memo on the mixer."));
    EXPECT_TRUE(MemoFilesLeft().isEmpty());
    EXPECT_TRUE(Console().UploadedFiles().empty());
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
}

TEST_F(Memo, TheConsoleTakesAMemberPaddedAsTarPadsItToo)
{
    // A member of exactly one block of data, with no zero block after it.
    CTarHeader header;
    ASSERT_TRUE(header.SetPath(kMemoPath.substr(1)));
    header.SetSize(512);
    header.UpdateChecksum();
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(header.GetBlock().data(), CTarHeader::kBlockSize);
    file.write(QByteArray(512, 't'));
    file.close();
    GetProjectManager().UploadFile(m_consoles->Token(0), QString::fromStdString(kMemoPath), file.fileName());
    m_consoles->AdvanceMilliseconds(500);
    ASSERT_EQ(Console().UploadedFiles().count(kMemoPath), 1u);
    EXPECT_EQ(Console().UploadedFiles().at(kMemoPath), Bytes(512, 't'));
}

// A memo the card has but that cannot be read opens no editor, so nothing
// can be saved over it; the user is told why. Only a card without a memo
// opens an empty one.
TEST_F(Memo, AMemoThatCannotBeReadOpensNothing)
{
    CEmulatedCardFile memo;
    memo.path = "memo.txt";
    memo.data = Bytes(300, 'k');
    Console().Config().projects[0].files.push_back(memo);
    const auto rule = [](CFaultRule fault) { return [fault](CEmulatedConsole& console) { console.AddFault(fault); }; };
    const struct
    {
        const char* name;
        std::function<void(CEmulatedConsole&)> inject;
        QString reason;
    } cases[] = {
        {"Silent", rule({CFaultRule::EKind::kSilent, 'T', 1}),
         QStringLiteral("Communications error.  Check connection with mixer.")},
        {"OperationEnded", rule({CFaultRule::EKind::kOperationEnded, 'T', 2}),
         QStringLiteral("The mixer ended the operation.")},
        // The end of data comes after the header and 160 of the memo's 300
        // bytes, numbered right: the file is shorter than its header says.
        {"CutShort",
         [](CEmulatedConsole& console) {
             console.FileSender().SetFaults({{CFileSendFault::EKind::kCutShort, console.FileSender().PacketsSent() + 3, 0}});
         },
         QStringLiteral("The file from the mixer is incomplete.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console().ClearFaults();
        Console().FileSender().SetFaults({});
        c.inject(Console());
        Console().ClearLog();
        Prompt().Clear();
        CMemoAnswer answer(QStringLiteral("overwritten"));
        EditMemo();
        for (int step = 0; step < 20; ++step)
            m_consoles->AdvanceMilliseconds(100); // no editor comes late either
        EXPECT_FALSE(answer.Shown());
        EXPECT_FALSE(List().isMemoBusy());
        const auto told = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].message.title, QStringLiteral("Edit Project Memo"));
        EXPECT_EQ(told[0].message.text, QStringLiteral("Could not read the project memo from the mixer.\n") + c.reason);
        EXPECT_TRUE(Console().FramesOf(FrameByte::kSubGroupCard, 0x13).empty());
        EXPECT_TRUE(Console().UploadedFiles().empty());
        EXPECT_TRUE(MemoFilesLeft().isEmpty());
        EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    }
}

// What the card's memo keeps of what is typed: 8-bit text byte for byte up to
// the limit; anything else is refused at OK, named, with the editor left open
// on the text, and nothing goes to the console.
TEST_F(Memo, ATypedMemoReachesTheCardAsTypedOrIsRefusedWithTheEditorOpen)
{
    CEmulatedCardFile memo;
    memo.path = "memo.txt";
    memo.data = Bytes{'o', 'l', 'd'};
    Console().Config().projects[0].files.push_back(memo);
    for (const CMemoTextCase& c : MemoTextCases()) {
        SCOPED_TRACE(c.name);
        Console().ClearLog();
        const std::map<std::string, Bytes> before = Console().UploadedFiles();
        Prompt().Clear();
        const CMemoTypedAnswer answer(c.typed);
        EditMemo();
        EXPECT_FALSE(List().isMemoBusy());
        EXPECT_EQ(answer.keptOpen, !c.refusal.isEmpty());
        EXPECT_EQ(answer.kept, c.typed);
        const auto told = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(told.empty());
            ASSERT_EQ(Console().UploadedFiles().count(kMemoPath), 1u);
            EXPECT_EQ(Console().UploadedFiles().at(kMemoPath), Bytes(c.stored.begin(), c.stored.end()));
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].message.title, QStringLiteral("Edit Project Memo"));
            EXPECT_EQ(told[0].message.text, c.refusal);
            EXPECT_TRUE(Console().FramesOf(FrameByte::kSubGroupCard, 0x13).empty());
            EXPECT_EQ(Console().UploadedFiles(), before);
        }
        EXPECT_TRUE(MemoFilesLeft().isEmpty());
        EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    }
}

// A memo closed with OK as it was is not sent, so the card keeps its bytes
// (a PC's CR LF, trailing blanks); an edited one keeps its line ends.
TEST_F(Memo, AnUnchangedMemoIsNotSentAndAnEditedOneKeepsItsLineEnds)
{
    for (const CMemoLineEndCase& c : MemoLineEndCases()) {
        SCOPED_TRACE(c.name);
        CEmulatedCardFile memo;
        memo.path = "memo.txt";
        memo.data = Bytes(c.before.begin(), c.before.end());
        Console().Config().projects[0].files = {memo};
        Console().ClearLog();
        const std::map<std::string, Bytes> before = Console().UploadedFiles();
        const CMemoLineEndAnswer answer(c);
        EditMemo();
        EXPECT_TRUE(answer.Answered());
        EXPECT_FALSE(answer.keptOpen);
        EXPECT_FALSE(List().isMemoBusy());
        EXPECT_TRUE(Prompt().Requests().empty());
        if (c.after.isEmpty()) {
            EXPECT_TRUE(Console().FramesOf(FrameByte::kSubGroupCard, 0x13).empty());
            EXPECT_EQ(Console().UploadedFiles(), before);
        } else {
            ASSERT_EQ(Console().UploadedFiles().count(kMemoPath), 1u);
            EXPECT_EQ(Console().UploadedFiles().at(kMemoPath), Bytes(c.after.begin(), c.after.end()));
        }
        EXPECT_TRUE(MemoFilesLeft().isEmpty());
        EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    }
}

// A memo on the card that no mixer's memo could be is refused as soon as its
// header lists its size: the rest is never taken in, and no editor opens on
// a part of it. One of the limit opens whole.
TEST_F(Memo, ACardMemoPastTheLimitIsRefusedWithoutBeingTakenIn)
{
    for (const CMemoSizeCase& c : MemoSizeCases()) {
        SCOPED_TRACE(c.size);
        CEmulatedCardFile memo;
        memo.path = "memo.txt";
        memo.data = Bytes(static_cast<std::size_t>(c.size), 'k');
        Console().Config().projects[0].files = {memo};
        Prompt().Clear();
        const int packetsBefore = Console().FileSender().PacketsSent();
        CMemoAnswer answer(std::nullopt);
        EditMemo();
        EXPECT_FALSE(List().isMemoBusy());
        EXPECT_EQ(answer.Shown(), c.opens);
        const auto told = Prompt().RequestsOf(RecordingPrompt::EKind::kAsk);
        if (c.opens) {
            EXPECT_EQ(answer.seen, QString(c.size, QLatin1Char('k')));
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].message.title, QStringLiteral("Edit Project Memo"));
            EXPECT_EQ(told[0].message.text, QStringLiteral("Could not read the project memo from the mixer.\n"
                                                           "The memo is larger than a mixer can hold (65536 bytes)."));
            // The header fills the third packet of 224 bytes; nothing after it.
            EXPECT_EQ(Console().FileSender().PacketsSent() - packetsBefore, 3);
        }
        EXPECT_TRUE(MemoFilesLeft().isEmpty());
        EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    }
}

// The memo of a project whose name the card list takes whole: shown as the
// card holds it and stored as typed, its path in the prefix field or behind
// a long-name member where the header cannot hold it.
class MemoOfALongName : public CardListFixture, public testing::WithParamInterface<std::size_t>
{
protected:
    std::string Name() const { return std::string(GetParam(), 'L'); }
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {Project(Name().c_str(), 2007, 5, 3, 9, 5)};
        CEmulatedCardFile memo;
        memo.path = "memo.txt";
        memo.data = {'o', 'l', 'd'};
        config.projects[0].files = {memo};
        Start({config});
        Select({Name().c_str()});
    }
};

TEST_P(MemoOfALongName, IsShownAndStoredWhateverTheNamesLength)
{
    CMemoAnswer answer(QStringLiteral("new memo"));
    List().fetchProjectMemo();
    for (int step = 0; step < 100 && List().isMemoBusy(); ++step)
        m_consoles->AdvanceMilliseconds(100);
    EXPECT_TRUE(answer.Shown());
    EXPECT_EQ(answer.seen, QStringLiteral("old"));
    EXPECT_TRUE(Prompt().Requests().empty());
    const std::string memoPath = "/ORVANT_VR-2200/bank001/" + Name() + "/memo.txt";
    ASSERT_EQ(Console().UploadedFiles().count(memoPath), 1u);
    EXPECT_EQ(Console().UploadedFiles().at(memoPath), (Bytes{'n', 'e', 'w', ' ', 'm', 'e', 'm', 'o'}));
    EXPECT_TRUE(MemoFilesLeft().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, MemoOfALongName, testing::Values(77u, 132u, 255u));
