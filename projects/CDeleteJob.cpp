#include "projects/CDeleteJob.h"

#include "core/CJobProgress.h"
#include "core/CPrompt.h"
#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

constexpr std::uint8_t kTransferModeStart = 1;
constexpr std::uint8_t kTransferModeDone = 2;

CJobProgress* DeleteWindow(CProjectManager& manager)
{
    CProjectHost* host = manager.Host();
    return host ? &host->JobProgress(CProjectHost::EJobWindow::kDelete) : nullptr;
}

void SetMeterStreams(CProjectManager& manager, bool on)
{
    if (CProjectHost* host = manager.Host())
        host->SetMeterStreams(on);
}

void PostTimeCodeInput(tToken token, bool on)
{
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput,
                                       QString::fromLatin1(on ? "StartMTCInput" : "StopMTCInput"), on ? 1 : 0, token));
}

} // namespace

bool CDeleteJob::Start(CProjectManager& manager, CProjectManagerData& data, const QStringList& names)
{
    CProjectHost* host = manager.Host();
    if (names.isEmpty() || !host || IsRunning())
        return false;
    // No lock is held across the modal dialog.
    if (host->Prompt().ConfirmList(QStringLiteral("Delete?"),
                                   QStringLiteral("Are you sure you want to delete these projects?"), names, true)
        != 1)
        return false;

    CPortingLocker hold(data.Lock());
    if (data.IsBusy())
        return false;
    m_names = names;
    m_refused.clear();
    m_percent = 0;
    m_step = 100.0f / static_cast<float>(names.size());
    CJobProgress& window = host->JobProgress(CProjectHost::EJobWindow::kDelete);
    window.SetAutoHide(host->HideProgress());
    window.SetAcknowledgeMode(false);
    window.SetProgress(0);
    window.SetButtonText("Cancel");
    window.SetCaption("Deleting Project");
    window.SetLabel("Requesting Delete");
    window.Show(true);

    PostTimeCodeInput(data.Token(), false);
    // State, busy and deadline before the frame whose status is awaited.
    m_state = kAwaitingMode;
    data.SetBusy(true);
    data.ChangeState(CProjectManagerData::kDelete);
    data.ArmDeadline(CardTiming::kDeleteDeadlineMilliseconds);
    manager.Communicator().SendTransferMode(data.Token(), kTransferModeStart);
    SetMeterStreams(manager, false);
    return true;
}

void CDeleteJob::SendDelete(CProjectManager& manager, CProjectManagerData& data, const QString& name)
{
    data.ArmDeadline(CardTiming::kDeleteDeadlineMilliseconds);
    manager.Communicator().RequestDelete(data.Token(), name.toLatin1().toStdString());
}

void CDeleteJob::DeleteOne(CProjectManager& manager, CProjectManagerData& data, const QString& name)
{
    m_names.clear();
    if (data.State() == CProjectManagerData::kRestore) {
        SendDelete(manager, data, name);
        return;
    }
    SetMeterStreams(manager, false);
    SendDelete(manager, data, name);
    SetMeterStreams(manager, true);
}

void CDeleteJob::OnReply(CProjectManager& manager, CProjectManagerData& data, int code)
{
    if (m_state == kAwaitingMode) {
        // The transfer mode's own status: now the first request.
        m_state = kDeleting;
        SendDelete(manager, data, m_names.first());
        return;
    }
    if (m_names.isEmpty())
        return;
    if (code != CardStatus::kNoError)
        m_refused.append(m_names.first());
    m_names.removeFirst();
    if (m_names.isEmpty()) {
        Complete(manager, data);
        return;
    }
    m_percent += m_step;
    if (CJobProgress* window = DeleteWindow(manager)) {
        window->SetProgress(m_percent);
        window->SetLabel("Deleting " + m_names.first().toLatin1().toStdString());
    }
    SendDelete(manager, data, m_names.first());
}

void CDeleteJob::Complete(CProjectManager& manager, CProjectManagerData& data)
{
    const tToken token = data.Token();
    data.DisarmDeadline();
    manager.Communicator().SendTransferMode(token, kTransferModeDone);
    data.ChangeState(CProjectManagerData::kIdle);
    data.SetRetryCount(0);
    manager.ReloadCardInfo(token);
    PostTimeCodeInput(token, true);
    SetMeterStreams(manager, true);
    m_state = kIdle;
    if (CJobProgress* window = DeleteWindow(manager)) {
        std::string label = "Delete project completed";
        // A status that was no success is no deletion: the user is told which.
        if (!m_refused.isEmpty())
            label += "\nCould not delete: " + m_refused.join(QStringLiteral(", ")).toLatin1().toStdString();
        window->SetProgress(100);
        window->SetLabel(label);
        window->SetButtonText("OK");
    }
}

void CDeleteJob::Finish(CProjectManager& manager, CProjectManagerData& data, const std::string& text)
{
    const tToken token = data.Token();
    if (CJobProgress* window = DeleteWindow(manager)) {
        window->SetProgress(0);
        window->SetAcknowledgeMode(true);
        window->SetLabel(text);
        window->SetButtonText("OK");
    }
    PostTimeCodeInput(token, true);
    SetMeterStreams(manager, true);
    manager.Communicator().SendTransferMode(token, kTransferModeDone);
    m_state = kIdle;
    m_names.clear();
}

void CDeleteJob::Abort(CProjectManager& manager, CProjectManagerData& data, const std::string& text)
{
    Finish(manager, data, text);
    manager.Communicator().SendStatusReply(data.Token(), 0, CardStatus::kCancelled, HostStatusText::kAbort);
}
