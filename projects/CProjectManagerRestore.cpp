// The project manager's side of a restore: the checks and the confirmation
// before it starts.

#include "projects/CProjectManager.h"

#include "core/CJobProgress.h"
#include "core/CPrompt.h"
#include "core/SafeFileName.h"
#include "link/CProjectEvent.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectManagerData.h"
#include "projects/CRestoreJob.h"
#include "projects/ConfirmationTexts.h"
#include "projects/RestoreArchive.h"
#include "projects/RestoreConfirmation.h"

#include <QFileInfo>

#include <vector>

namespace {

const QString kRestoreTitle = QStringLiteral("Restore project");

// One archive the checks refuse, and why.
struct CRefusedArchive
{
    QString path;
    ERestoreRefusal refusal;
};

// "illegal OPI header", then a line for each refused archive, named by its
// file, with its reason, and last what that means for the others: a restore
// starts for all of them or for none.
QString RefusedArchivesText(const std::vector<CRefusedArchive>& refused, qsizetype selected)
{
    QString text = QStringLiteral("illegal OPI header");
    for (const CRefusedArchive& archive : refused)
        text += QStringLiteral("\n\"%1\": %2.")
                    .arg(QFileInfo(archive.path).fileName(), RestoreRefusalText(archive.refusal));
    const qsizetype others = selected - static_cast<qsizetype>(refused.size());
    if (others == 0)
        text += QStringLiteral("\nNothing was restored.");
    else if (others == 1)
        text += QStringLiteral("\nNothing was restored: the other archive was not sent either.");
    else
        text += QStringLiteral("\nNothing was restored: the %1 other archives were not sent either.").arg(others);
    return text;
}

} // namespace

void CProjectManager::RestoreProjects(tToken token, const QStringList& paths)
{
    CProjectManagerData* data = DataForMixer(token);
    CProjectHost* host = Host();
    if (!data || !host || paths.isEmpty())
        return;
    // Nothing is asked, or sent, while another job runs. A console whose
    // card was found absent stays in its card-information state, its reading
    // over: the user is told there is no card.
    const bool noCardFound = data->State() == CProjectManagerData::kCardInfo && !data->IsDeadlineArmed()
                             && !GetCFInfo(token).cardPresent;
    if (!data->IsIdle() && !noCardFound)
        return;
    CPrompt& prompt = host->Prompt();
    const QStringList onCard = ProjectNames(token);
    const QString current = QString::fromLatin1(GetCurrentProjectName(token));
    QStringList names;
    QStringList namesToOverwrite;
    bool restoresCurrent = false;
    std::vector<CRefusedArchive> refused;
    for (const QString& path : paths) {
        const QString name = RestoreProjectName(path);
        if (!IsValidProjectName(name) || !IsSafeFileName(name)) {
            prompt.Tell(CPrompt::EIcon::kCritical, kRestoreTitle,
                        QStringLiteral("Can not restore ") + name + QStringLiteral(" because project name is invalid!"));
            return;
        }
        // A file that can not be read stops the checks at once. Every other
        // archive is read through, so that one box names all that are refused.
        const CRestoreArchiveCheck check = CheckRestoreArchive(path, name);
        if (!check.readable) {
            prompt.Tell(CPrompt::EIcon::kCritical, kRestoreTitle, UnreadableArchiveText(name));
            return;
        }
        if (!check.sound)
            refused.push_back({path, check.refusal});
        names << name;
        if (onCard.contains(name))
            namesToOverwrite << name;
        restoresCurrent = restoresCurrent || name == current;
    }
    // Nothing is asked, or sent, while one of them is no sound archive.
    if (!refused.empty()) {
        prompt.Tell(CPrompt::EIcon::kCritical, kRestoreTitle, RefusedArchivesText(refused, paths.size()));
        return;
    }
    if (restoresCurrent) {
        prompt.Tell(CPrompt::EIcon::kInformation, kRestoreTitle, QStringLiteral("Can not restore mixer's current project."));
        return;
    }
    const QStringList locked = ProtectedProjectNames(names, token);
    if (!locked.isEmpty()) {
        QString text = QStringLiteral("Can not overwrite protected project:\n");
        for (const QString& name : locked)
            text += name + QStringLiteral("\n");
        prompt.Tell(CPrompt::EIcon::kInformation, kRestoreTitle, text);
        return;
    }
    if (!GetCFInfo(token).cardPresent) {
        prompt.Tell(CPrompt::EIcon::kInformation, kRestoreTitle, QStringLiteral("There is no CF in mixer"));
        return;
    }
    if (ConfirmRestore(paths, namesToOverwrite))
        return;

    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return;
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, QStringLiteral("StopMTCInput"), 0, token));
    data->Job<CRestoreJob>(*this).Start(paths, namesToOverwrite);
}

bool CProjectManager::ConfirmRestore(const QStringList& paths, const QStringList& namesToOverwrite)
{
    CProjectHost* host = Host();
    if (!host)
        return true;
    if (namesToOverwrite.isEmpty() && host->SkipConfirmation())
        return false;
    const QStringList lines = RestoreConfirmationLines(namesToOverwrite, paths);
    if (RestoreConfirmationCount(namesToOverwrite, paths) < kConfirmationListThreshold) {
        CPrompt::CMessage message;
        message.icon = CPrompt::EIcon::kQuestion;
        message.title = kRestoreTitle;
        message.text = lines.join(QLatin1Char('\n'));
        message.buttons = {CPrompt::EButton::kOk, CPrompt::EButton::kCancel};
        message.defaultButton = CPrompt::EButton::kOk;
        message.escapeButton = CPrompt::EButton::kCancel;
        return host->Prompt().Ask(message) != CPrompt::EButton::kOk;
    }
    QString question = QStringLiteral("Are you sure you want to restore these projects?");
    if (!namesToOverwrite.isEmpty())
        question += QStringLiteral("\n\n") + QString::fromLatin1(kOverwriteWarning) + QStringLiteral("\n")
                    + QString::fromLatin1(kNoUndo);
    return host->Prompt().ConfirmList(QStringLiteral("Restore?"), question, lines, true) != 1;
}
