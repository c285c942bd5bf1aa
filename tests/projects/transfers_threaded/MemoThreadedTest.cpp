// A project's memo read from the card, written back changed and read again,
// as the program runs it: the event-queue thread, the process-wide MIDI
// manager and registry, the real project manager, and an emulated console
// behind a loopback socket, in real time. Its own binary: the process-wide
// objects are made once per process.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

#include "core/CTarHeader.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/projects/ThreadedCardRead.h"
#include "tests/support/RecordingProjectHost.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

const QString kMemoPath = QStringLiteral("/ORVANT_VR-2200/bank001/MYSONG/memo.txt");

// commandFinished comes on the event-queue thread.
class CFinishedRecord
{
public:
    void Add(int command, bool failed)
    {
        std::lock_guard hold(m_mutex);
        m_finished.emplace_back(command, failed);
    }
    bool Has(int command) const
    {
        std::lock_guard hold(m_mutex);
        for (const auto& [id, failed] : m_finished)
            if (id == command)
                return true;
        return false;
    }
    bool Failed(int command) const
    {
        std::lock_guard hold(m_mutex);
        for (const auto& [id, failed] : m_finished)
            if (id == command)
                return failed;
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, bool>> m_finished;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The download holds the member the console sent: its header, then the data.
QByteArray MemberData(const QByteArray& member)
{
    if (member.size() < qsizetype(CTarHeader::kBlockSize))
        return {};
    const CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(member.constData(), CTarHeader::kBlockSize));
    return member.mid(qsizetype(CTarHeader::kBlockSize), qsizetype(header.GetSize().value_or(0)));
}

} // namespace

TEST(MemoThreaded, MemoReadWrittenBackChangedAndReadAgainThroughASocket)
{
    // Outlive the event-queue thread, the last to call into them.
    static RecordingProjectHost host;
    static CFinishedRecord finished;

    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    CEmulatedConsoleConfig card;
    CEmulatedProject mysong;
    mysong.name = "MYSONG";
    CEmulatedCardFile memo;
    memo.path = "memo.txt";
    memo.data = {'H', 'e', 'l', 'l', 'o'};
    mysong.files = {memo};
    card.projects = {mysong};
    CSocketConsoleLink link(card);
    ASSERT_TRUE(link.Start());
    const auto WaitFor = [](const std::function<bool()>& condition) { return CSocketConsoleLink::WaitFor(condition); };
    {
        CProjectManager& manager = link.StartProjectManager(host);
        QObject::connect(&manager, &CProjectManager::commandFinished,
                         [](int command, bool failed) { finished.Add(command, failed); });
        const tToken token = FindConsoleAndReadCard(manager, 1);
        ASSERT_NE(token, kNoToken);
        CProjectManagerData* data = manager.DataForMixer(token);
        const auto transfer = [&](int id) {
            EXPECT_TRUE(WaitFor([&] { return finished.Has(id) && data->State() == CProjectManagerData::kIdle; }));
            EXPECT_FALSE(finished.Failed(id));
        };

        const QString downloaded = local.filePath("memo.txt");
        transfer(manager.DownloadFile(token, kMemoPath, downloaded));
        EXPECT_EQ(MemberData(ReadFile(downloaded)), QByteArray("Hello"));

        const QString changed = local.filePath("changed.txt");
        QFile edit(changed);
        ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
        edit.write("Hello again, changed on the computer");
        edit.close();
        transfer(manager.UploadFile(token, kMemoPath, changed));

        transfer(manager.DownloadFile(token, kMemoPath, downloaded));
        EXPECT_EQ(MemberData(ReadFile(downloaded)), QByteArray("Hello again, changed on the computer"));
    }
    link.Stop();
    EXPECT_EQ(link.Server().BadFrameCount(), 0);
}
