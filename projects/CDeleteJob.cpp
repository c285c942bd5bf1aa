/*
 * Deletes projects from a console's card, either as a confirmed list or as single requests for
 * other callers. Start confirms with the user, then under the record's lock enters kDelete, stops
 * time-code input and meters, and sends TransferMode::kStart. That mode's status moves the job
 * from kAwaitingMode to kDeleting and sends the first name. Each later status answers the head of
 * m_names, which is removed before the next name goes out, until Complete closes the session.
 * Time-outs, cancels and operation ends go through Finish, which restores the window, time-code
 * input and meters.
 */
#include "projects/CDeleteJob.h"

#include "core/CJobProgress.h"
#include "core/CPrompt.h"
#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "projects/CCardReply.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CRestoreJob.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

// Null when the manager has no host; every caller then skips its window updates.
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

// Posts to the main widget the event that stops (0) or restarts (1) time-code input; a deletion
// stops it at Start and restarts it in Complete or Finish.
void PostTimeCodeInput(tToken token, bool on)
{
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput,
                                       QString::fromLatin1(on ? "StartMTCInput" : "StopMTCInput"), on ? 1 : 0, token));
}

const char* const kOperationEndedText = "Delete error: operation ended on the mixer";

} // namespace

CDeleteJob::CDeleteJob(CProjectManager& manager, CProjectManagerData& data)
    : m_manager(manager)
    , m_data(data)
{
}

bool CDeleteJob::Start(const QStringList& names)
{
    CProjectHost* host = m_manager.Host();
    if (names.isEmpty() || !host || IsRunning())
        return false;
    // No lock is held across the modal dialog.
    if (host->Prompt().ConfirmList(QStringLiteral("Delete?"),
                                   QStringLiteral("Are you sure you want to delete these projects?"), names, true)
        != 1)
        return false;

    CPortingLocker hold(m_data.Lock());
    // Checked again under the lock: the record may have become busy while the dialog was open
    // without it.
    if (m_data.IsBusy())
        return false;
    m_names = names;
    m_refused.clear();
    m_percent = 0;
    // The share of each name: three names give 33.33 per status. names is not empty here, so the
    // divisor is never zero.
    m_step = 100.0f / static_cast<float>(names.size());
    CJobProgress& window = host->JobProgress(CProjectHost::EJobWindow::kDelete);
    window.SetAutoHide(host->HideProgress());
    window.SetAcknowledgeMode(false);
    window.SetProgress(0);
    window.SetButtonText("Cancel");
    window.SetCaption("Deleting Project");
    window.SetLabel("Requesting Delete");
    window.Show(true);

    PostTimeCodeInput(m_data.Token(), false);
    // State, busy and deadline before the frame whose status is awaited.
    m_state = kAwaitingMode;
    m_data.BeginJob(*this, CProjectManagerData::kDelete);
    m_data.ArmDeadline(CardTiming::kDeleteDeadlineMilliseconds);
    m_manager.Communicator().SendTransferMode(m_data.Token(), TransferMode::kStart);
    SetMeterStreams(m_manager, false);
    return true;
}

// Each request rearms the deadline, so every status gets the full time; the name goes out as
// Latin-1 text.
void CDeleteJob::SendDelete(const QString& name)
{
    m_data.ArmDeadline(CardTiming::kDeleteDeadlineMilliseconds);
    m_manager.Communicator().RequestDelete(m_data.Token(), name.toLatin1().toStdString());
}

void CDeleteJob::DeleteOne(const QString& name)
{
    // With m_names empty, OnStatus has no name to count this request's status against.
    m_names.clear();
    if (m_data.State() == CProjectManagerData::kRestore) {
        SendDelete(name);
        return;
    }
    // Meters go off only while the request is sent; EndJob follows at once, before the console can
    // answer.
    m_data.BeginJob(*this, CProjectManagerData::kDelete);
    SetMeterStreams(m_manager, false);
    SendDelete(name);
    SetMeterStreams(m_manager, true);
    m_data.EndJob();
}

void CDeleteJob::DeleteOneInSession(const QString& name)
{
    CVRCommunicator& communicator = m_manager.Communicator();
    communicator.SendTransferMode(m_data.Token(), TransferMode::kStart);
    DeleteOne(name);
    communicator.SendTransferMode(m_data.Token(), TransferMode::kDone);
}

// Example with names A and B: the mode's status sends A. A failed status for A puts A in
// m_refused, moves to 50 % and sends B. B's status empties the list and Complete runs.
void CDeleteJob::OnStatus(int code)
{
    if (m_state == kAwaitingMode) {
        // The transfer mode's own status: now the first request.
        m_state = kDeleting;
        SendDelete(m_names.first());
        return;
    }
    // A status with no name left to answer, as after Finish cleared the list, is ignored.
    if (m_names.isEmpty())
        return;
    if (code != CardStatus::kNoError)
        m_refused.append(m_names.first());
    m_names.removeFirst();
    if (m_names.isEmpty()) {
        Complete();
        return;
    }
    m_percent += m_step;
    if (CJobProgress* window = DeleteWindow(m_manager)) {
        window->SetProgress(m_percent);
        window->SetLabel("Deleting " + m_names.first().toLatin1().toStdString());
    }
    SendDelete(m_names.first());
}

void CDeleteJob::Complete()
{
    const tToken token = m_data.Token();
    // The deadline goes first, so no time-out can fire against a finished deletion.
    m_data.DisarmDeadline();
    m_manager.Communicator().SendTransferMode(token, TransferMode::kDone);
    m_data.EndJob();
    m_data.SetRetryCount(0);
    m_manager.ReloadCardInfo(token);
    PostTimeCodeInput(token, true);
    SetMeterStreams(m_manager, true);
    m_state = kIdle;
    if (CJobProgress* window = DeleteWindow(m_manager)) {
        std::string label = "Delete project completed";
        // A status that was no success is no deletion: the user is told which.
        if (!m_refused.isEmpty())
            label += "\nCould not delete: " + m_refused.join(QStringLiteral(", ")).toLatin1().toStdString();
        window->SetProgress(100);
        window->SetLabel(label);
        window->SetButtonText("OK");
    }
}

// Restores the window, time-code input and meters and closes the session, but does not end the
// record's job: each caller calls EndJob after it.
void CDeleteJob::Finish(const std::string& text)
{
    const tToken token = m_data.Token();
    if (CJobProgress* window = DeleteWindow(m_manager)) {
        window->SetProgress(0);
        window->SetAcknowledgeMode(true);
        window->SetLabel(text);
        window->SetButtonText("OK");
    }
    PostTimeCodeInput(token, true);
    SetMeterStreams(m_manager, true);
    m_manager.Communicator().SendTransferMode(token, TransferMode::kDone);
    m_state = kIdle;
    m_names.clear();
}

void CDeleteJob::Abort(const std::string& text)
{
    Finish(text);
    m_manager.Communicator().SendStatusReply(m_data.Token(), 0, CardStatus::kCancelled, HostStatusText::kAbort);
}

// ---- what the manager hands on ----

bool CDeleteJob::OnReply(const CCardReply& reply)
{
    if (reply.Letter() != 'S')
        return false;
    // A delete answered while the restore runs outside kRestore still belongs to it.
    if (CRestoreJob* restore = m_data.FindJob<CRestoreJob>();
        restore && restore->State() >= CRestoreJob::kAwaitingMode && restore->State() <= CRestoreJob::kRequested)
        return restore->OnReply(reply);
    if (IsRunning()) {
        OnStatus(CardStatus::FromByte(reply.Byte(CardReplyField::kStatusCodeOffset)));
    } else {
        m_manager.Communicator().SendTransferMode(m_data.Token(), TransferMode::kDone);
        m_data.EndJob();
    }
    return true;
}

bool CDeleteJob::OnLateReply(const CCardReply& reply)
{
    return ReloadCardOnFirstStatusAfterEnd(reply, m_manager, m_data);
}

void CDeleteJob::OnDeadline()
{
    if (!IsRunning())
        return;
    // The console gets the time-out status first, then Abort's cancelled status.
    m_manager.Communicator().SendStatusReply(m_data.Token(), 0, CardStatus::kReceiveTimeout, HostStatusText::kTimeout);
    Abort("Aborted delete: timed out.");
    m_data.EndJob();
}

void CDeleteJob::EndOperation()
{
    if (IsRunning())
        Finish(kOperationEndedText);
    m_data.DisarmDeadline();
    m_data.EndJob();
}

void CDeleteJob::PollCancel()
{
    CJobProgress* window = DeleteWindow(m_manager);
    // Acts only when a deletion runs, a window exists and its cancel was pressed; otherwise the
    // poll does nothing.
    if (!IsRunning() || !window || !window->IsCancelled())
        return;
    Abort("Canceled Project Backup");
    m_data.EndJob();
}
