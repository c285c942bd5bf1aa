/*
 * Fixture for the card job tests: the constructor sets up one emulated console holding five
 * projects, an archive folder with earlier archives of A and B, and a scratch folder with restore
 * and upload files. Start snapshots the card, records which projects the job may change, queues
 * prompt answers and launches the job through the manager. Finish then steps the fake clock until
 * HasEnded, lets late replies settle, reads the end text and runs Judge, which appends every
 * broken rule to the outcome's problems. NextJobProblem is called afterwards and runs a clean
 * download to check that the console takes another job.
 */
#include "tests/projects/CardJobFixture.h"

#include <algorithm>

#include "projects/CBackupJob.h"
#include "projects/CDeleteJob.h"
#include "projects/CRestoreJob.h"
#include "tests/support/ProjectArchiveBytes.h"

namespace {

using EWindow = CProjectHost::EJobWindow;

// Tar block size: every member is zero-padded to a multiple of it, and the archive ends with two
// zero blocks of it.
constexpr std::size_t kBlock = 512;
// Written into A.opi and B.opi before any job, so Judge can tell an archive left alone from one
// that was rewritten.
const QByteArray kEarlierArchive("earlier archive");

// Byte i is seed + 7*i truncated to 8 bits; for example, seed 65 at i = 30 gives 275, stored as
// 19. Files therefore differ by seed and by size.
CEmulatedCardFile CardFile(const std::string& path, std::size_t size, std::uint8_t seed)
{
    CEmulatedCardFile file;
    file.path = path;
    for (std::size_t i = 0; i < size; ++i)
        file.data.push_back(static_cast<std::uint8_t>(seed + i * 7));
    return file;
}

// Files are compared index by index on path, directory flag and data, so the same files in another
// order count as a change.
bool SameProject(const CEmulatedProject& a, const CEmulatedProject& b)
{
    if (a.name != b.name || a.files.size() != b.files.size())
        return false;
    for (std::size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].path != b.files[i].path || a.files[i].directory != b.files[i].directory
            || a.files[i].data != b.files[i].data)
            return false;
    return true;
}

// Returns the first project with that name, or nullptr; the pointer is only valid while the vector
// is unchanged.
const CEmulatedProject* Find(const std::vector<CEmulatedProject>& card, const std::string& name)
{
    const auto found = std::find_if(card.begin(), card.end(), [&](const CEmulatedProject& p) { return p.name == name; });
    return found == card.end() ? nullptr : &*found;
}

// The archive a backup of a flat project must give: the folder, its files
// in listing order, the project file last, each padded, two zero blocks.
QByteArray GoldenArchive(const CEmulatedProject& project)
{
    // The folder is always the first model's bank001 path, whatever console the project came from.
    const std::string folder = "/ORVANT_VR-2200/bank001/" + project.name;
    Bytes archive;
    const auto add = [&](const Bytes& member) {
        archive.insert(archive.end(), member.begin(), member.end());
        // Rounds up to the next block; for example, 1300 bytes grow to (1300 + 511) / 512 * 512 =
        // 1536.
        archive.resize((archive.size() + kBlock - 1) / kBlock * kBlock, 0);
    };
    // A default file with only the directory flag set stands for the folder's own member.
    CEmulatedCardFile self;
    self.directory = true;
    add(CEmulatedCardFileSender::TarMember(folder, self));
    // Project files are recognised by the .prj suffix; the two passes put them after every other
    // file.
    const auto isProjectFile = [](const CEmulatedCardFile& f) { return f.path.ends_with(".prj"); };
    for (const CEmulatedCardFile& file : project.files)
        if (!isProjectFile(file))
            add(CEmulatedCardFileSender::TarMember(folder + "/" + file.path, file));
    for (const CEmulatedCardFile& file : project.files)
        if (isProjectFile(file))
            add(CEmulatedCardFileSender::TarMember(folder + "/" + file.path, file));
    // The two zero blocks that end the archive.
    archive.resize(archive.size() + 2 * kBlock, 0);
    return QByteArray(reinterpret_cast<const char*>(archive.data()), static_cast<qsizetype>(archive.size()));
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written; the constructor ignores the
    // result.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

const char* const CCardJobRun::kMemoPath = "/ORVANT_VR-2200/bank001/A/memo.txt";
const char* const CCardJobRun::kProjectFilePathA = "/ORVANT_VR-2200/bank001/A/A.prj";
const char* const CCardJobRun::kProjectFilePathB = "/ORVANT_VR-2200/bank001/B/B.prj";

// The seed is the name's first character, so the name must not be empty. A gets a 700-byte memo
// and a 1000-byte project file seeded one higher; B gets a 5-byte memo and a 300-byte project
// file. Any other name gets a single 40-byte project file.
CEmulatedProject CCardJobRun::CardProject(const std::string& name)
{
    CEmulatedProject project;
    project.name = name;
    const auto seed = static_cast<std::uint8_t>(name.front());
    if (name == "A")
        project.files = {CardFile("memo.txt", 700, seed), CardFile("A.prj", 1000, seed + 1)};
    else if (name == "B")
        project.files = {CardFile("memo.txt", 5, seed), CardFile("B.prj", 300, seed)};
    else
        project.files = {CardFile(name + ".prj", 40, seed)};
    return project;
}

Bytes CCardJobRun::ArchiveOf(const std::string& name)
{
    // Its 300-byte memo and 900-byte project file differ from the card's A, so restoring this
    // archive over A really changes the card.
    return ProjectArchive(name, {{"memo.txt", PatternBytes(300, 3)}, {name + ".prj", PatternBytes(900, 4)}});
}

CCardJobRun::CCardJobRun()
{
    // TMPDIR is pointed into the scratch folder for the fixture's lifetime, and the destructor
    // puts the old value back.
    m_oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_scratch.path().toLocal8Bit());
    CEmulatedConsoleConfig config;
    for (const char* name : {"A", "B", "Beta", "Gamma", "Keep"})
        config.projects.push_back(CardProject(name));
    // Keep is the current project, and no job lists it in m_mayChange.
    config.currentProject = "Keep";
    config.noticeOnTransferEnd = true;
    m_projects.AddConsole(std::move(config));
    // The search and the card reading of console 0, plus 500 ms of fake time, are there so the
    // card listing is in before any job starts.
    m_projects.Start();
    m_projects.RunSearch();
    m_projects.ReadCard(0);
    m_projects.AdvanceMilliseconds(500);
    WriteFile(Archive("A"), kEarlierArchive);
    WriteFile(Archive("B"), kEarlierArchive);
    const Bytes a = ArchiveOf("A");
    const QByteArray bytes(reinterpret_cast<const char*>(a.data()), static_cast<qsizetype>(a.size()));
    // The same archive bytes are saved under two names: restoring NEW.opi must create a project
    // named after the file.
    WriteFile(m_scratch.filePath("A.opi"), bytes);
    WriteFile(m_scratch.filePath("NEW.opi"), bytes);
    WriteFile(m_scratch.filePath("upload.txt"), QByteArray(700, 'u'));
}

CCardJobRun::~CCardJobRun()
{
    // Destroying the widget drops the commandFinished connection whose lambda captures this.
    m_mainWidget.reset();
    qputenv("TMPDIR", m_oldTmp);
}

QByteArray CCardJobRun::Contents(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CCardJobRun::Start(ECardJob job)
{
    m_job = job;
    // Judge compares the card against this snapshot.
    m_cardBefore = Console().Config().projects;
    // A fresh widget each time: it is the context of the connection below, so a connection from an
    // earlier Start goes with the old widget.
    m_mainWidget = std::make_unique<RecordingMainWidget>();
    // HasEnded and EndText only count card-info events posted after this point.
    m_cardInfoEventsBefore = m_projects.Posted().OfKind(CProjectEvent::kCardInfoDone).size();
    // Finish divides the clock difference by 1000 to get milliseconds.
    m_startTime = m_projects.Link().Clock().Now();
    m_transferFailed.reset();
    // Only the finish of the command stored in m_transferCommand is recorded; other commands are
    // ignored.
    QObject::connect(&Manager(), &CProjectManager::commandFinished, m_mainWidget.get(), [this](int command, bool failed) {
        if (command == m_transferCommand)
            m_transferFailed = failed;
    });
    RecordingPrompt& prompt = m_projects.Host().prompt;
    // The answers are queued before the job asks, so any confirmation the job shows is accepted
    // without a user.
    prompt.AnswerAsk(CPrompt::EButton::kOk);
    prompt.AnswerConfirmList(1);
    const QString folder = m_folder.path() + "/";
    // Only DeleteProjects and RenameProject report a refusal; every other case counts as started.
    bool started = true;
    switch (job) {
    case ECardJob::kCardInformation:
        // The projects this job is allowed to change; an empty set means the card must stay as it
        // was.
        m_mayChange = {};
        Manager().ReloadCardInfo(Token());
        break;
    case ECardJob::kBackupOfTwo:
        m_mayChange = {};
        Manager().BackupProjects(Token(), {"A", "B"}, folder);
        break;
    case ECardJob::kRestoreOver:
        m_mayChange = {"A"};
        Manager().RestoreProjects(Token(), {m_scratch.filePath("A.opi")});
        break;
    case ECardJob::kRestoreAsNewName:
        m_mayChange = {"NEW"};
        Manager().RestoreProjects(Token(), {m_scratch.filePath("NEW.opi")});
        break;
    case ECardJob::kDeleteOne:
        m_mayChange = {"Gamma"};
        Manager().DeleteProject(Token(), "Gamma");
        break;
    case ECardJob::kDeleteMany:
        m_mayChange = {"Beta", "Gamma"};
        started = Manager().DeleteProjects(Token(), {"Beta", "Gamma"});
        break;
    case ECardJob::kRename:
        // Both names are allowed, because a rename removes Beta and adds Bravo.
        m_mayChange = {"Beta", "Bravo"};
        started = Manager().RenameProject(Token(), "Beta", "Bravo");
        break;
    case ECardJob::kDownload:
        m_mayChange = {};
        m_transferCommand = Manager().DownloadFile(Token(), kMemoPath, m_scratch.filePath("download.txt"));
        break;
    case ECardJob::kUpload:
        m_mayChange = {"A"}; // the memo written into it
        m_transferCommand = Manager().UploadFile(Token(), kMemoPath, m_scratch.filePath("upload.txt"));
        break;
    }
    m_projects.Pump();
    return started;
}

bool CCardJobRun::RunPreviousTransfer(ECardJob job)
{
    // The download of B's project file runs first, so its late replies can reach the job's own
    // download.
    if (job == ECardJob::kDownload)
        return DownloadToEnd(kProjectFilePathB);
    if (job == ECardJob::kUpload)
        return TransferToEnd(
            [&] { return Manager().UploadFile(Token(), kMemoPath, m_scratch.filePath("upload.txt")); });
    return true;
}

bool CCardJobRun::DownloadToEnd(const char* cardPath)
{
    return TransferToEnd(
        [&] { return Manager().DownloadFile(Token(), cardPath, m_scratch.filePath("previous.txt")); });
}

bool CCardJobRun::TransferToEnd(const std::function<int()>& start)
{
    std::optional<bool> failed;
    // Both captures are by reference, so the lambda sees the command number once start returns it.
    int command = -1;
    const QMetaObject::Connection connection = QObject::connect(
        &Manager(), &CProjectManager::commandFinished, [&](int finished, bool f) {
            if (finished == command)
                failed = f;
        });
    command = start();
    m_projects.Pump();
    // At most 100 steps of 100 ms, which is 10 s of fake time.
    for (int i = 0; i < 100 && !failed; ++i)
        m_projects.AdvanceMilliseconds(100);
    QObject::disconnect(connection);
    // True only when the finish arrived and did not fail; running out of time gives false.
    return failed && !*failed;
}

bool CCardJobRun::BackUpToEnd(const QStringList& names)
{
    RecordingPrompt& prompt = m_projects.Host().prompt;
    prompt.AnswerAsk(CPrompt::EButton::kOk);
    prompt.AnswerConfirmList(1);
    // The backup writes into the fixture's archive folder, the same one Judge checks.
    Manager().BackupProjects(Token(), names, Folder());
    m_projects.Pump();
    const RecordingProgress& progress = m_projects.Host().Progress(EWindow::kBackup);
    // Ended means the data is idle and no backup job is still running.
    const auto ended = [&] { return Data().IsIdle() && !(Data().FindJob<CBackupJob>() && Data().FindJob<CBackupJob>()->IsRunning()); };
    for (int i = 0; i < 300 && !ended(); ++i)
        m_projects.AdvanceMilliseconds(100);
    return ended() && progress.Label() == "Backup Project completed.";
}

bool CCardJobRun::HasEnded()
{
    CProjectManagerData& data = Data();
    // Every job must first be idle and not busy.
    if (data.State() != CProjectManagerData::kIdle || data.IsBusy())
        return false;
    const auto windowEnded = [&](EWindow window, const char* completed) {
        const RecordingProgress& progress = m_projects.Host().Progress(window);
        // A window counts as ended when it waits for acknowledgement or its label starts with the
        // completion text.
        return progress.IsAcknowledgeMode() || progress.Label().starts_with(completed);
    };
    switch (m_job) {
    case ECardJob::kCardInformation:
    case ECardJob::kRename:
        // Card information and rename both end with a new card-info event, because a rename
        // reloads the card.
        return m_projects.Posted().OfKind(CProjectEvent::kCardInfoDone).size() > m_cardInfoEventsBefore;
    case ECardJob::kBackupOfTwo:
        return (!data.FindJob<CBackupJob>() || !data.FindJob<CBackupJob>()->IsRunning())
               && windowEnded(EWindow::kBackup, "Backup Project completed.");
    case ECardJob::kRestoreOver:
    case ECardJob::kRestoreAsNewName:
        return (!data.FindJob<CRestoreJob>() || data.FindJob<CRestoreJob>()->State() == CRestoreJob::kIdle
                || data.FindJob<CRestoreJob>()->State() == CRestoreJob::kLastSent)
               && windowEnded(EWindow::kRestore, "Restore Project completed.");
    case ECardJob::kDeleteOne:
        return true;
    case ECardJob::kDeleteMany:
        return !data.FindJob<CDeleteJob>()->IsRunning() && windowEnded(EWindow::kDelete, "Delete project completed");
    case ECardJob::kDownload:
    case ECardJob::kUpload:
        // A transfer ends once commandFinished has reported its command.
        return m_transferFailed.has_value();
    }
    return false;
}

std::string CCardJobRun::EndText()
{
    const auto label = [&](EWindow window) { return m_projects.Host().Progress(window).Label(); };
    const std::vector<QString> cardInfo = m_projects.Posted().TextsOf(CProjectEvent::kCardInfoDone);
    // "-" when no new card-info event came.
    const std::string lastCardInfo = cardInfo.size() > m_cardInfoEventsBefore ? cardInfo.back().toStdString() : "-";
    const std::vector<CEmulatedProject>& card = Console().Config().projects;
    switch (m_job) {
    case ECardJob::kCardInformation: return lastCardInfo;
    case ECardJob::kBackupOfTwo: return label(EWindow::kBackup);
    case ECardJob::kRestoreOver:
    case ECardJob::kRestoreAsNewName: return label(EWindow::kRestore);
    case ECardJob::kDeleteOne: return Find(card, "Gamma") ? "Gamma kept" : "Gamma deleted";
    case ECardJob::kDeleteMany: return label(EWindow::kDelete);
    case ECardJob::kRename: return std::string(Find(card, "Bravo") ? "renamed, " : "not renamed, ") + lastCardInfo;
    case ECardJob::kDownload:
    case ECardJob::kUpload:
        if (!m_transferFailed)
            return "-";
        // A failed transfer shows the failure text the manager recorded for it; a successful one
        // shows "done".
        return *m_transferFailed ? CTransferFailures::Text(Manager().TransferFailureOf(m_transferCommand))
                                       .toStdString()
                                 : std::string("done");
    }
    return "-";
}

CJobOutcome CCardJobRun::Finish(std::uint64_t boundMilliseconds)
{
    CJobOutcome outcome;
    constexpr std::uint64_t kStep = 100;
    // Because of <=, a bound of 30 000 ms gives 301 checks and up to 300 steps of 100 ms.
    for (std::uint64_t waited = 0; waited <= boundMilliseconds; waited += kStep) {
        if (HasEnded()) {
            outcome.ended = true;
            break;
        }
        m_projects.AdvanceMilliseconds(kStep);
    }
    // Measured before the 3 s settle below, so the settle time is not counted.
    outcome.milliseconds = (m_projects.Link().Clock().Now() - m_startTime) / 1000;
    if (!outcome.ended)
        outcome.problems.push_back("did not end within " + std::to_string(boundMilliseconds / 1000) + " s");
    // Late replies land, and what they start (a card reading) ends.
    m_projects.AdvanceMilliseconds(3'000);
    // After the settle, up to another 30 s in steps to reach idle.
    for (int i = 0; i < 300 && Data().State() != CProjectManagerData::kIdle; ++i)
        m_projects.AdvanceMilliseconds(kStep);
    // Read after the settle, so events from late replies are included.
    outcome.text = EndText();
    Judge(outcome);
    return outcome;
}

void CCardJobRun::Judge(CJobOutcome& outcome)
{
    std::vector<std::string>& problems = outcome.problems;
    if (Data().State() != CProjectManagerData::kIdle)
        problems.push_back("state " + std::to_string(Data().State()));
    if (Data().IsBusy())
        problems.push_back("busy");
    const std::vector<bool> meters = m_projects.Host().MeterStreamCalls();
    // If the meter streams were switched at all, the last call must have turned them on.
    if (!meters.empty() && !meters.back())
        problems.push_back("meter streams left off");
    const std::vector<QString> timeCode = m_mainWidget->TextsOf(CProjectEvent::kMtcInput);
    // The last time-code event must not be the one that stops the input.
    if (!timeCode.empty() && timeCode.back() == "StopMTCInput")
        problems.push_back("time code input left off");

    // An archive is the earlier one, or the card's project byte for byte.
    for (const char* name : {"A", "B"}) {
        const QByteArray archive = Contents(Archive(name));
        const CEmulatedProject* project = Find(Console().Config().projects, name);
        // Each archive must either still be the earlier one, or match the card's current project
        // byte for byte.
        if (archive != kEarlierArchive && (!project || archive != GoldenArchive(*project)))
            problems.push_back(std::string(name) + ".opi replaced by another archive");
    }
    // Hidden files are listed too, and the name-sorted list must be exactly these two files.
    const QStringList files = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
    if (files != QStringList({"A.opi", "B.opi"}))
        problems.push_back("archive folder holds " + files.join(", ").toStdString());

    // Nothing on the card changed but what the job was asked to change.
    const std::vector<CEmulatedProject>& card = Console().Config().projects;
    for (const CEmulatedProject& before : m_cardBefore) {
        // Projects the job may change are left out of the check.
        if (m_mayChange.count(before.name))
            continue;
        const CEmulatedProject* after = Find(card, before.name);
        if (!after || !SameProject(before, *after))
            problems.push_back("card project " + before.name + " changed");
    }
    // Any project that was not there before and is not allowed to appear is a problem.
    for (const CEmulatedProject& after : card)
        if (!Find(m_cardBefore, after.name) && !m_mayChange.count(after.name))
            problems.push_back("card project " + after.name + " appeared");
    // A restored project is one the console unpacked from an archive sent whole.
    if (m_job == ECardJob::kRestoreOver || m_job == ECardJob::kRestoreAsNewName) {
        const std::string name = m_job == ECardJob::kRestoreOver ? "A" : "NEW";
        const CEmulatedProject* before = Find(m_cardBefore, name);
        const CEmulatedProject* after = Find(card, name);
        // A project that changed must be among the archives the console unpacked whole.
        if (after && !(before && SameProject(*before, *after)) && !Console().RestoredArchives().count(name))
            problems.push_back("card project " + name + " is no archive sent whole");
    }
    // A transfer done has the card's file, whole.
    if (m_transferFailed == false && m_job == ECardJob::kDownload) {
        CEmulatedCardFile memo = CardProject("A").files[0];
        // The downloaded file is expected to hold the memo's tar member, not its raw 700 bytes.
        const Bytes member = CEmulatedCardFileSender::TarMember(kMemoPath, memo);
        if (Contents(m_scratch.filePath("download.txt"))
            != QByteArray(reinterpret_cast<const char*>(member.data()), static_cast<qsizetype>(member.size())))
            problems.push_back("the download is done but the file is not the card's");
    }
    if (m_transferFailed == false && m_job == ECardJob::kUpload) {
        const auto uploaded = Console().UploadedFiles().find(kMemoPath);
        const QByteArray local = Contents(m_scratch.filePath("upload.txt"));
        if (uploaded == Console().UploadedFiles().end()
            || QByteArray(reinterpret_cast<const char*>(uploaded->second.data()),
                          static_cast<qsizetype>(uploaded->second.size()))
                   != local)
            problems.push_back("the upload is done but the card's file is not the computer's");
    }
    // Any bad frame counts as a problem, whatever the job.
    if (m_projects.Link().BadFrameCount() != 0)
        problems.push_back("the host sent a bad frame");
}

std::string CCardJobRun::NextJobProblem()
{
    // Once the console has vanished, no next job is tried and an empty result is returned.
    if (Console().HasVanished())
        return {};
    // All faults are cleared so the next download runs without injected errors.
    Console().ClearFaults();
    Console().FileSender().SetFaults({});
    Console().FileReceiver().SetFaults({});
    m_job = ECardJob::kDownload;
    m_transferFailed.reset();
    // B is a project no job changes.
    m_transferCommand =
        Manager().DownloadFile(Token(), "/ORVANT_VR-2200/bank001/B/memo.txt", m_scratch.filePath("next.txt"));
    // At most 10 s of fake time before the job is reported as not ended.
    for (int i = 0; i < 100 && !m_transferFailed; ++i)
        m_projects.AdvanceMilliseconds(100);
    if (!m_transferFailed)
        return "the next job did not end";
    if (*m_transferFailed)
        return "the next job failed: "
               + CTransferFailures::Text(Manager().TransferFailureOf(m_transferCommand)).toStdString();
    return {};
}
