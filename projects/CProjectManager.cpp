#include "projects/CProjectManager.h"

#include <algorithm>

#include <QMetaObject>
#include <QThread>

#include "core/CFolderSaveFile.h"
#include "core/CPortingLock.h"
#include "core/CPrompt.h"
#include "core/SafeFileName.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "projects/BackupConfirmation.h"
#include "projects/CBackupJob.h"
#include "projects/CCardReply.h"
#include "projects/CDeleteJob.h"
#include "projects/CDownloadJob.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectListStore.h"
#include "projects/CProjectManagerData.h"
#include "projects/CRenameJob.h"
#include "projects/CUploadJob.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

using namespace CardReplyField;
using namespace CardNotice;

const char* const kErrorOutText = "Error out";

// The console of an input device, asked of the registry again only after
// its devices changed: every packet of a transfer arrives this way. Kept per
// thread, so that no lock guards it.
tToken TokenOfInputDevice(const CMixerRegistry& registry, int device)
{
    struct CLastAnswer
    {
        const CMixerRegistry* registry = nullptr;
        std::uint32_t changes = 0;
        int device = -1;
        tToken token = kNoToken;
    };
    thread_local CLastAnswer last;
    // The count is read before the token, so a change in between is seen next time.
    const std::uint32_t changes = registry.DeviceChanges();
    if (last.registry != &registry || last.changes != changes || last.device != device)
        last = {&registry, changes, device, registry.TokenOfInputDevice(device)};
    return last.token;
}

bool InCardExchange(int state)
{
    return state == CProjectManagerData::kCardInfo || state == CProjectManagerData::kProjectList;
}

} // namespace

CProjectManager::CProjectManager(CMixerRegistry& registry, CVRCommunicator& communicator, CProjectHost* host)
    : m_registry(registry)
    , m_communicator(communicator)
    , m_host(host)
    , m_store(std::make_unique<CProjectListStore>(communicator))
{
}

CProjectManager::~CProjectManager()
{
    m_lastFound.store(nullptr);
    for (auto& [token, data] : m_records)
        delete data;
    m_records.clear();
    m_store.reset();
}

CProjectManagerData* CProjectManager::FindData(tToken token) const
{
    // Records live as long as the manager, so the one found last is taken
    // again without the lock: every packet of a transfer asks for it.
    if (CProjectManagerData* last = m_lastFound.load(std::memory_order_acquire); last && last->Token() == token)
        return last;
    std::lock_guard hold(m_recordsMutex);
    const auto found = m_records.find(token);
    if (found == m_records.end())
        return nullptr;
    m_lastFound.store(found->second, std::memory_order_release);
    return found->second;
}

CProjectManagerData* CProjectManager::DataForMixer(tToken token)
{
    if (token == kNoToken || m_registry.IndexOfToken(token) < 0)
        return nullptr;
    std::lock_guard hold(m_recordsMutex);
    const auto found = m_records.find(token);
    if (found != m_records.end())
        return found->second;
    // Records and their timers belong to the user-interface thread.
    if (QThread::currentThread() != thread())
        return nullptr;
    auto* data = new CProjectManagerData(token, this);
    return m_records.emplace(token, data).first->second;
}

// ---- operations ----

void CProjectManager::ReloadCardInfo(tToken token)
{
    if (CProjectManagerData* data = DataForMixer(token)) {
        CPortingLocker hold(data->Lock());
        ReloadCardInfo(*data);
    }
}

void CProjectManager::ReloadCardInfo(CProjectManagerData& data)
{
    m_store->ClearMixer(data.Token());
    data.SetListRequestPending(true);
    data.SetRetryCount(data.RetryCount() + 1);
    RequestPart(data, kPresencePart);
}

void CProjectManager::RequestCardInfoPart(tToken token, std::uint8_t part)
{
    if (CProjectManagerData* data = DataForMixer(token)) {
        CPortingLocker hold(data->Lock());
        RequestPart(*data, part);
    }
}

void CProjectManager::RequestPart(CProjectManagerData& data, std::uint8_t part)
{
    CancelEntryResend(data.Token());
    // All set before the frame that expects the reply goes out.
    data.SetBusy(true);
    data.ChangeState(CProjectManagerData::kCardInfo);
    data.ArmDeadline(CardTiming::kCardInfoDeadlineMilliseconds);
    m_communicator.RequestCardInfo(data.Token(), part);
}

void CProjectManager::ReloadProjectList(tToken token)
{
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return;
    CPortingLocker hold(data->Lock());
    const int state = data->State();
    if (state != CProjectManagerData::kIdle && state != CProjectManagerData::kCardInfo)
        return;
    CancelEntryResend(token);
    data->ChangeState(CProjectManagerData::kProjectList);
    data->SetBusy(true);
    m_store->ClearEntries(token);
    data->ArmDeadline(CardTiming::kCardInfoDeadlineMilliseconds);
    m_communicator.RequestProjectCount(token);
}

CCFInfo CProjectManager::GetCFInfo(tToken token) const { return m_store->CFInfo(token); }

CCFProjectEntry CProjectManager::GetProjectEntry(tToken token, int index) const
{
    return m_store->ProjectEntry(token, index);
}

std::string CProjectManager::GetCurrentProjectName(tToken token) const { return m_store->CurrentProjectName(token); }

QStringList CProjectManager::ProjectNames(tToken token) const
{
    QStringList names;
    for (const CCFProjectEntry& entry : m_store->ProjectEntries(token))
        names.append(QString::fromLatin1(entry.name));
    return names;
}

QStringList CProjectManager::ProtectedProjectNames(const QStringList& names, tToken token) const
{
    QStringList protectedNames;
    if (m_store->ListPhase(token) != CProjectListStore::kEntries)
        return protectedNames;
    const std::vector<CCFProjectEntry> entries = m_store->ProjectEntries(token);
    for (const QString& name : names) {
        const std::string narrow = name.toLatin1().toStdString();
        for (const CCFProjectEntry& entry : entries) {
            if (entry.locked && entry.name == narrow) {
                protectedNames.append(name);
                break;
            }
        }
    }
    return protectedNames;
}

bool CProjectManager::IsValidProjectName(const QString& name)
{
    // A byte of 0x80 or above would end the system-exclusive message; the
    // link would have to change it.
    constexpr char16_t kFirstEightBitCode = 0x80;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() != 0 && c.unicode() < kFirstEightBitCode; });
}

void CProjectManager::DeleteProject(tToken token, const QString& name)
{
    CProjectManagerData* data = DataForMixer(token);
    if (!data || name.isEmpty())
        return;
    CPortingLocker hold(data->Lock());
    // The restore deletes a project it overwrites; anyone else only on an idle console.
    if (data->State() != CProjectManagerData::kRestore && !data->IsIdle())
        return;
    data->Job<CDeleteJob>(*this).DeleteOne(name);
}

void CProjectManager::DeleteProjectInSession(tToken token, const QString& name)
{
    CProjectManagerData* data = DataForMixer(token);
    if (!data || name.isEmpty())
        return;
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return;
    data->Job<CDeleteJob>(*this).DeleteOneInSession(name);
}

bool CProjectManager::DeleteProjects(tToken token, const QStringList& names)
{
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return false;
    CDeleteJob* job = nullptr;
    {
        CPortingLocker hold(data->Lock());
        if (!data->IsIdle())
            return false;
        job = &data->Job<CDeleteJob>(*this);
    }
    // Its confirmation is asked with no lock held.
    return job->Start(names);
}

bool CProjectManager::RenameProject(tToken token, const std::string& oldName, const std::string& newName)
{
    if (!CRenameJob::FitsOneFrame(oldName, newName))
        return false;
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return false;
    CPortingLocker hold(data->Lock());
    return data->Job<CRenameJob>(*this).Start(oldName, newName);
}

// ---- single-file transfers ----

int CProjectManager::DownloadFile(tToken token, const QString& cardPath, const QString& localFileName,
                                  std::uint64_t maxDataBytes)
{
    const int command = m_commandCounter.fetch_add(1);
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    if (!data->Job<CDownloadJob>(*this).Start(command, cardPath, localFileName, maxDataBytes))
        return RefuseTransfer(command, ETransferFailure::kLocalFile);
    return command;
}

int CProjectManager::UploadFile(tToken token, const QString& cardPath, const QString& localFileName)
{
    const int command = m_commandCounter.fetch_add(1);
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    if (!data->Job<CUploadJob>(*this).Start(command, cardPath, localFileName))
        return RefuseTransfer(command, ETransferFailure::kLocalFile);
    return command;
}

int CProjectManager::RefuseTransfer(int command, ETransferFailure failure)
{
    m_transferFailures.Record(command, failure);
    // Queued, so the caller has its id before the result arrives.
    QMetaObject::invokeMethod(this, [this, command] { emit commandFinished(command, true); }, Qt::QueuedConnection);
    return command;
}

void CProjectManager::FinishCommand(int command, ETransferFailure failure)
{
    m_transferFailures.Record(command, failure);
    emit commandFinished(command, failure != ETransferFailure::kNone);
}

ETransferFailure CProjectManager::TransferFailureOf(int command) const { return m_transferFailures.Of(command); }

void CProjectManager::ArmDeadline(tToken token, std::uint64_t milliseconds)
{
    if (CProjectManagerData* data = DataForMixer(token))
        data->ArmDeadline(milliseconds);
}

void CProjectManager::EndOperation(tToken token)
{
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return;
    CPortingLocker hold(data->Lock());
    // A job's end that comes after the card is being read again (the
    // console's status to a delete starts that reading) must not cut it short.
    if (InCardExchange(data->State()))
        return;
    if (CCardJob* job = data->RunningJob()) {
        job->EndOperation();
        return;
    }
    data->DisarmDeadline();
    data->ChangeState(CProjectManagerData::kIdle);
}

void CProjectManager::FailCardExchange(CProjectManagerData& data, const char* statusText)
{
    const tToken token = data.Token();
    data.SetRetryCount(0);
    data.DisarmDeadline();
    CancelEntryResend(token);
    m_store->ClearMixer(token);
    PostToApplication(new CProjectEvent(CProjectEvent::kCardInfoDone, QString::fromLatin1(kErrorOutText), 0, token));
    m_communicator.SendStatusReply(token, 0, CardStatus::kReceiveTimeout, statusText);
    m_communicator.SendTransferMode(token, TransferMode::kEnd);
    data.ChangeState(CProjectManagerData::kIdle);
}

void CProjectManager::CancelEntryResend(tToken token)
{
    m_communicator.Lock();
    if (CMixerLink* link = m_communicator.GetLink(token)) {
        if (link->expectedReply == CVRCommunicator::kExpectedProjectEntryReply)
            link->resendPending = false;
    }
    m_communicator.Unlock();
}

// ---- backup ----

void CProjectManager::BackupProjects(tToken token, const QStringList& names, const QString& folder)
{
    CProjectManagerData* data = DataForMixer(token);
    CProjectHost* host = Host();
    // Asked only of an idle console, and checked again after the question:
    // another job may have started meanwhile.
    if (!data || !host || !data->IsIdle() || ConfirmBackup(token, names, folder))
        return;
    CPortingLocker hold(data->Lock());
    CBackupJob& job = data->Job<CBackupJob>(*this);
    if (!data->IsIdle() || job.IsRunning())
        return;
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, QStringLiteral("StopMTCInput"), 0, token));
    job.Start(names, folder);
}

bool CProjectManager::ConfirmBackup(tToken token, const QStringList& names, const QString& folder)
{
    CProjectHost* host = Host();
    if (!host)
        return true;
    CPrompt& prompt = host->Prompt();
    const QString current = QString::fromLatin1(GetCurrentProjectName(token));
    if (names.contains(current)) {
        CPrompt::CMessage message;
        message.title = QStringLiteral("Backup current project");
        message.text = QStringLiteral("Attempting to copy current project. Copy version from CF?");
        message.buttons = {CPrompt::EButton::kYes, CPrompt::EButton::kCancel};
        message.defaultButton = CPrompt::EButton::kYes;
        message.escapeButton = CPrompt::EButton::kCancel;
        if (prompt.Ask(message) != CPrompt::EButton::kYes)
            return true;
    }
    // Only names that stay inside the folder are looked for there; a link
    // at the name, even a dangling one, is asked about as the archive it
    // would be replaced by. A folder at the name is never replaced (the
    // backup refuses it with the reason), so it is not said to be erased.
    QStringList existing;
    for (const QString& name : names) {
        const QString path = folder + name + QStringLiteral(".opi");
        if (IsSafeFileName(name) && IsPathTaken(path) && !IsFolderAt(path))
            existing << path;
    }
    if (existing.isEmpty() && host->SkipConfirmation())
        return false;
    const QStringList lines = BackupConfirmationLines(existing, names, folder);
    if (BackupConfirmationCount(existing, names) < kConfirmationListThreshold) {
        CPrompt::CMessage message;
        message.title = QStringLiteral("Backup project");
        message.text = lines.join(QLatin1Char('\n'));
        message.buttons = {CPrompt::EButton::kOk, CPrompt::EButton::kCancel};
        message.defaultButton = CPrompt::EButton::kOk;
        message.escapeButton = CPrompt::EButton::kCancel;
        // Existing archives are replaced only once a backup completes.
        return prompt.Ask(message) != CPrompt::EButton::kOk;
    }
    QString question = QStringLiteral("Are you sure you want to backup these projects?");
    if (!existing.isEmpty())
        question += QStringLiteral("\n\n") + QString::fromLatin1(kOverwriteWarning) + QStringLiteral("\n")
                    + QString::fromLatin1(kNoUndo);
    return prompt.ConfirmList(QStringLiteral("Backup?"), question, lines, true) != 1;
}

// ---- replies ----

void CProjectManager::DispatchReply(const std::uint8_t* message, int inputDevice, int length)
{
    const tToken token = TokenOfInputDevice(m_registry, inputDevice);
    if (token == kNoToken)
        return;
    // The token was just found registered: a record made for it earlier is
    // taken without asking the registry again (every packet of a transfer
    // comes this way).
    CProjectManagerData* data = FindData(token);
    if (!data)
        data = DataForMixer(token);
    if (!data)
        return;
    const CCardReply reply(message, length);
    if (!reply.IsWellFormed())
        return;

    CPortingLocker hold(data->Lock());
    if (!reply.HasValidChecksum()) {
        OnBadChecksum(*data);
        return;
    }
    const int letter = reply.Letter();
    // The running job first, then the jobs that have ended; what they leave
    // is the manager's.
    if (CCardJob* job = data->RunningJob(); job && job->OnReply(reply))
        return;
    if (data->OfferLateReply(reply))
        return;
    // A card-information reply that comes late (after "Error out", or into a
    // job that has started since) must not move that job.
    if (letter >= 'B' && letter <= 'E' && !InCardExchange(data->State()))
        return;
    switch (letter) {
    case 'A':
        OnNotice(*data, reply);
        break;
    case 'B':
        m_store->OnCardInfo(*data, reply);
        break;
    case 'C':
        m_store->OnProjectCount(*data, reply);
        break;
    case 'D':
        m_store->OnProjectEntry(*data, reply);
        break;
    case 'E':
        if (m_store->OnCurrentProjectName(*data, reply) == 0)
            data->SetListRequestPending(false);
        break;
    case 'O':
        m_store->OnProjectFlag(*data, reply);
        break;
    default:
        break; // 'F' to 'N' are ignored; the statuses, listing and transfer replies are the jobs'
    }
}

void CProjectManager::OnBadChecksum(CProjectManagerData& data)
{
    if (CCardJob* job = data.RunningJob()) {
        job->OnBadChecksum();
        return;
    }
    if (!InCardExchange(data.State()))
        return;
    if (data.RetryCount() <= CardTiming::kMaxCardInfoRetries)
        ReloadCardInfo(data);
    else
        FailCardExchange(data, HostStatusText::kChecksum);
}

void CProjectManager::OnNotice(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    switch (reply.Byte(kNoticeKindOffset)) {
    case kNoticeCardChanged:
        m_store->ClearMixer(token);
        RequestPart(data, kPresencePart);
        data.SetListRequestPending(true);
        break;
    case kNoticeRestoreStepDone:
        if (data.State() == CProjectManagerData::kIdle)
            data.requestProjectList();
        break;
    case kNoticeListChanged:
    case kNoticeListChangedToo:
        if (!data.IsListRequestPending())
            data.requestProjectList();
        break;
    case kNoticeOperationEnded: {
        // The running job has taken a cancel on the console already.
        const int subCode = reply.Byte(kNoticeSubCodeOffset);
        if (subCode == kOperationEndedNormally || subCode == kOperationCancelledOnConsole)
            EndOperation(token);
        break;
    }
    default:
        break;
    }
}

// ---- time-outs ----

void CProjectManager::CheckTimeouts(std::uint64_t now)
{
    std::vector<CProjectManagerData*> records;
    {
        std::lock_guard hold(m_recordsMutex);
        for (const auto& [token, data] : m_records)
            records.push_back(data);
    }
    for (CProjectManagerData* data : records) {
        CPortingLocker hold(data->Lock());
        if (data->IsDeadlineArmed() && now > data->Deadline() && data->IsBusy()) {
            data->DisarmDeadline();
            if (InCardExchange(data->State()))
                OnCardExchangeTimeout(*data);
            else if (CCardJob* job = data->RunningJob())
                job->OnDeadline();
        } else if (data->State() == CProjectManagerData::kIdle) {
            data->DisarmDeadline();
        }
    }
}

void CProjectManager::OnCardExchangeTimeout(CProjectManagerData& data)
{
    if (data.RetryCount() > CardTiming::kMaxCardInfoRetries)
        FailCardExchange(data, HostStatusText::kTimeout);
    else
        ReloadCardInfo(data);
}

// ---- events ----

void CProjectManager::customEvent(QEvent* event)
{
    auto* project = dynamic_cast<CProjectEvent*>(event);
    if (!project || project->GetKind() != CProjectEvent::kPollingChange || project->GetToken() == kNoToken)
        return;
    if (CProjectManagerData* data = FindData(project->GetToken()))
        data->RestartPollingTimer(project->GetValue());
}

CProjectManager& GetProjectManager()
{
    static CProjectManager* manager = [] {
        CMixerRegistry& registry = GetMixerRegistry();
        return new CProjectManager(registry, registry.GetCommunicator());
    }();
    return *manager;
}
