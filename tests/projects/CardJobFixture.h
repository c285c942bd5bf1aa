#pragma once

// Every card job, started the way the user interface starts it, run to its
// end against one emulated console on the fake clock, and judged the same
// way: the console back to idle with the time code input and the meter
// streams back on, no archive on the computer replaced by anything but the
// card's own projects, nothing on the card changed but what the job was
// asked to change, and the next job starting.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/CProjectEvent.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/ProjectHarness.h"
#include "tests/support/RecordingMainWidget.h"

enum class ECardJob {
    kCardInformation,
    kBackupOfTwo,      // A and B, both with an earlier archive
    kRestoreOver,      // A.opi over the card's A
    kRestoreAsNewName, // A's archive stored as NEW.opi: restored as NEW
    kDeleteOne,        // Gamma, the single delete request alone
    kDeleteMany,       // Beta and Gamma
    kRename,           // Beta to Bravo
    kDownload,         // A's memo
    kUpload,           // a memo onto A
};

// How one job ended.
struct CJobOutcome
{
    bool ended = false;
    std::uint64_t milliseconds = 0; // from the start to the end
    std::string text;               // the end as the user reads it
    std::vector<std::string> problems;
};

class CCardJobRun
{
public:
    CCardJobRun();
    ~CCardJobRun();

    CEmulatedConsole& Console() { return m_projects.Console(0); }
    CProjectManager& Manager() { return m_projects.Manager(); }
    CProjectManagerData& Data() { return m_projects.Data(0); }
    tToken Token() { return m_projects.Token(0); }
    CProjectHarness& Projects() { return m_projects; }

    // Starts the job as the user interface does; false when it refused.
    bool Start(ECardJob job);
    // A download of B's project file or an upload of A's memo, run to its
    // end before the job's download or upload (nothing for the other jobs);
    // true when it succeeded.
    bool RunPreviousTransfer(ECardJob job);
    // A download of a card file, or a backup, run to its end before the job;
    // true when it succeeded.
    bool DownloadToEnd(const char* cardPath);
    bool BackUpToEnd(const QStringList& names);
    // Runs the job started last to its end (at most `boundMilliseconds` of
    // the fake clock), lets late replies arrive, and judges it.
    CJobOutcome Finish(std::uint64_t boundMilliseconds);
    // A download of A's memo after the faults are gone: the console takes
    // the next job. Empty when it did, else what went wrong.
    std::string NextJobProblem();

    // The console's project as the card holds it, and A's archive.
    static CEmulatedProject CardProject(const std::string& name);
    static Bytes ArchiveOf(const std::string& name);

    QString Folder() const { return m_folder.path() + "/"; }
    QString Scratch(const QString& name) const { return m_scratch.filePath(name); }
    RecordingMainWidget& MainWidget() { return *m_mainWidget; }

    // The card path of A's memo.
    static const char* const kMemoPath;
    static const char* const kProjectFilePathA;
    static const char* const kProjectFilePathB;

private:
    // Runs the transfer `start` begins to its end; true when it succeeded.
    bool TransferToEnd(const std::function<int()>& start);
    bool HasEnded();
    std::string EndText();
    void Judge(CJobOutcome& outcome);
    QString Archive(const QString& name) const { return m_folder.filePath(name + ".opi"); }
    QByteArray Contents(const QString& path) const;

    QTemporaryDir m_folder;   // the computer's archives
    QTemporaryDir m_scratch;  // restore copies, download and upload files
    QByteArray m_oldTmp;
    CProjectHarness m_projects;
    std::unique_ptr<RecordingMainWidget> m_mainWidget;
    ECardJob m_job = ECardJob::kCardInformation;
    std::vector<CEmulatedProject> m_cardBefore;
    std::set<std::string> m_mayChange;
    std::uint64_t m_startTime = 0;
    std::optional<bool> m_transferFailed;
    int m_transferCommand = -1;
    std::size_t m_cardInfoEventsBefore = 0;
};
