/*
 * Builds the backup tests' fixture. Start brings up the emulated console, reads its card and
 * clears the logs, so each test sees only what its own backup sends. Run answers the confirmation
 * and starts the backup into a temporary folder, and Settle advances the fake clock until the
 * manager is idle. Helpers decode the frames the host sent, list and read the folder's files,
 * record project events posted to the main widget, and split an archive into its tar members.
 */
#pragma once

// The backup job's fixture on the link harness: the real manager against an
// emulated console, on the fake clock, writing archives into a temporary
// folder of the case's own; with the card's songs and an archive's members.

#include <gtest/gtest.h>

#include <tuple>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/CTarHeader.h"
#include "link/CProjectEvent.h"
#include "tests/projects/OneConsoleFixture.h"

// Fills size bytes starting at seed and stepping by 13, wrapping mod 256, so seed 3 gives 3, 16,
// 29 and so on.
inline CEmulatedCardFile File(const std::string& path, std::size_t size, std::uint8_t seed)
{
    CEmulatedCardFile file;
    file.path = path;
    for (std::size_t i = 0; i < size; ++i)
        file.data.push_back(static_cast<std::uint8_t>(seed + i * 13));
    return file;
}

// Each song holds a 5-byte memo and a 1000-byte project file named after the song.
inline CEmulatedProject Song(const std::string& name)
{
    CEmulatedProject song;
    song.name = name;
    song.files = {File("memo.txt", 5, 'a'), File(name + ".prj", 1000, 3)};
    return song;
}

// Any projects already in config are replaced by MYSONG alone, so the current project "OTHER" is
// not on the card.
inline CEmulatedConsoleConfig SongCard(CEmulatedConsoleConfig config = {})
{
    config.projects = {Song("MYSONG")};
    config.currentProject = "OTHER";
    config.noticeOnTransferEnd = true;
    return config;
}

// Byte 7 is the XOR of bytes 1 to 6, masked to 7 bits so it stays a data byte. For mode 1:
// 4E^7F^21^00^14^01 = 0x05.
inline Bytes ModeFrame(std::uint8_t mode)
{
    Bytes frame{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x14, mode, 0, 0xF7};
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < 7; ++i)
        sum ^= frame[i];
    frame[7] = sum & 0x7F;
    return frame;
}

class Backup : public OneConsoleFixture
{
protected:
    // Comparing the project count confirms the card read finished before the logs and posted
    // events are cleared.
    void Start(CEmulatedConsoleConfig config = SongCard())
    {
        ASSERT_TRUE(folder.isValid());
        StartWith(std::move(config));
        projects.ReadCard(0);
        ASSERT_EQ(Manager().ProjectNames(Token()).size(), static_cast<qsizetype>(Console().Config().projects.size()));
        SetMainWidgetReceiver(&mainWidget);
        Console().ClearLog();
        projects.Posted().Clear();
    }
    void TearDown() override
    {
        SetMainWidgetReceiver(nullptr);
        OneConsoleFixture::TearDown();
    }
    QString Folder() const { return folder.path() + "/"; }
    QString Archive(const QString& name) const { return Folder() + name + ".opi"; }
    RecordingProgress& Progress() { return projects.Host().Progress(CProjectHost::EJobWindow::kBackup); }

    // Confirmed, and run until the console is idle again (bounded).
    void Run(const QStringList& names)
    {
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        Manager().BackupProjects(Token(), names, Folder());
        Settle();
    }
    void Settle()
    {
        projects.Pump();
        // At most 3000 steps of 10 ms, 30 s of fake time, then one more 10 ms step.
        for (int i = 0; i < 3000 && Data().State() != CProjectManagerData::kIdle; ++i)
            projects.AdvanceMilliseconds(10);
        projects.AdvanceMilliseconds(10);
    }
    std::vector<int> ModesSent()
    {
        std::vector<int> modes;
        // Byte 6 of each 0x14 frame is the mode, where ModeFrame puts it.
        for (const Bytes& f : Sent(0x14))
            modes.push_back(f[6]);
        return modes;
    }
    // Status frames the host sent: (packet, code, text).
    std::vector<std::tuple<int, int, std::string>> StatusesSent()
    {
        std::vector<std::tuple<int, int, std::string>> statuses;
        // Packet at byte 7, code at 8, text length at 9, and the text from byte 10.
        for (const Bytes& f : Sent(0x53))
            statuses.emplace_back(f[7], f[8], std::string(f.begin() + 10, f.begin() + 10 + f[9]));
        return statuses;
    }
    // Nothing but archives in the folder.
    QStringList FolderFiles() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray Contents(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::vector<int> PostedKinds() const { return mainWidget.kinds; }

    // Stands for the main widget: records the project events it is sent.
    class CMainWidget : public QObject
    {
    public:
        std::vector<int> kinds;
        bool event(QEvent* e) override
        {
            // Only project events are recorded; every event still goes on to QObject, so handling
            // is unchanged.
            if (const auto* project = dynamic_cast<const CProjectEvent*>(e))
                kinds.push_back(project->GetKind());
            return QObject::event(e);
        }
    };

    QTemporaryDir folder;
    CMainWidget mainWidget;
};

// The members of an archive: (path, size, data).
struct CMember
{
    std::string path;
    std::uint64_t size;
    QByteArray data;
};

// Walks 512-byte headers and stops at the first invalid one or when fewer than 512 bytes remain.
// Member data is padded to a multiple of 512, so a 700-byte member moves the position by 512 +
// 1024. A header with no readable size counts as size 0.
inline std::vector<CMember> Members(const QByteArray& archive)
{
    std::vector<CMember> members;
    qsizetype at = 0;
    while (at + 512 <= archive.size()) {
        CTarHeader header(std::span<const char, 512>(archive.constData() + at, 512));
        if (!header.IsValid())
            break;
        const std::uint64_t size = header.GetSize().value_or(0);
        members.push_back({header.GetPath(), size, archive.mid(at + 512, static_cast<qsizetype>(size))});
        at += 512 + static_cast<qsizetype>((size + 511) / 512 * 512);
    }
    return members;
}

inline QByteArray AsBytes(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
