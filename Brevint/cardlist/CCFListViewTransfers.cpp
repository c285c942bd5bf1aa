// The card list's transfers: drags of card projects out, drops of archives
// in, and the memo's download, edit and upload.

#include "Brevint/cardlist/CCFListView.h"

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "core/CPrompt.h"
#include "core/CTarMemberHead.h"
#include "link/CMixerRegistry.h"
#include "projects/CProjectManager.h"
#include "projects/CardFolder.h"
#include "projects/CardMemo.h"
#include "projects/CTransferFailures.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryFile>
#include <QUrl>

namespace
{
const QString kArchiveSuffix = QStringLiteral(".opi");

const QString kMemoTitle = QStringLiteral("Edit Project Memo");

QString MemoReadFailureText(ETransferFailure failure)
{
    if (failure == ETransferFailure::kTooLarge)
        return QStringLiteral("The memo is larger than a mixer can hold (%1 bytes).").arg(CardMemo::kMaxBytes);
    return CTransferFailures::Text(failure);
}

QString MimeType() { return QString::fromLatin1(CCFListView::kProjectNamesMimeType); }

// A new, empty file of our own in the temporary folder; null when none can be made.
std::unique_ptr<QTemporaryFile> NewMemoFile()
{
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/memo-XXXXXX.txt"));
    if (!file->open())
        return nullptr;
    file->close();
    return file;
}
} // namespace

QMimeData* CCFListView::dragPayload() const
{
    QStringList names;
    for (const QTreeWidgetItem* row : selectedProjectItems())
        names.append(row->text(kNameColumn));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << names;
    auto* data = new QMimeData;
    data->setData(MimeType(), bytes);
    return data;
}

QStringList CCFListView::DraggedProjectNames(const QMimeData* data)
{
    QStringList names;
    if (data && data->hasFormat(MimeType()))
    {
        QDataStream in(data->data(MimeType()));
        in >> names;
    }
    return names;
}

void CCFListView::startDrag()
{
    if (!selectedProjectItems().isEmpty())
        ExecProjectDrag(*viewport(), dragPayload());
}

bool CCFListView::acceptsDrop(const QMimeData* data) const
{
    return data && data->hasUrls() && isConsoleReady();
}

QStringList CCFListView::droppedArchives(const QMimeData* data) const
{
    QStringList paths;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    } else if (m_mainWindow) {
        paths = m_mainWindow->hostBrowser()->selectedFullPaths();
    }
    QStringList archives;
    for (const QString& path : paths)
        if (path.endsWith(kArchiveSuffix, Qt::CaseInsensitive))
            archives.append(path);
    return archives;
}

bool CCFListView::dropArchives(const QMimeData* data)
{
    if (!acceptsDrop(data))
        return false;
    const QStringList archives = droppedArchives(data);
    if (!archives.isEmpty() && isConsoleIdle())
        GetProjectManager().RestoreProjects(m_token, archives);
    return true;
}

void CCFListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CCFListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event->mimeData()) && topLevelItemCount() != 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CCFListView::dropEvent(QDropEvent* event)
{
    if (dropArchives(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

QString CCFListView::MemoCardPath(int mixerModel, const QString& projectName)
{
    // A console of no known model is never asked for a memo.
    if (CardFolder::ModelFolder(mixerModel).empty())
        return {};
    return QString::fromStdString(CardFolder::ProjectBankPath(mixerModel)) + projectName + QLatin1Char('/')
        + QString::fromUtf8(CardFolder::kMemoFile);
}

QByteArray CCFListView::MemoArchiveMember(const QString& cardPath, const QString& text, qint64 secondsSince1970)
{
    const std::string member = CTarMemberHead::ConsoleFileMember(
        cardPath.mid(cardPath.startsWith(QLatin1Char('/')) ? 1 : 0).toLatin1().toStdString(),
        text.toLatin1().toStdString(), static_cast<std::uint64_t>(secondsSince1970));
    return QByteArray::fromStdString(member);
}

QString CCFListView::memoLocalPath() const
{
    return m_memoFile ? m_memoFile->fileName() : QString();
}

void CCFListView::fetchProjectMemo()
{
    const QList<QTreeWidgetItem*> selected = selectedProjectItems();
    if (selected.isEmpty() || !isConsoleIdle())
        return;
    const QString name = selected.front()->text(kNameColumn);
    const QString cardPath = MemoCardPath(GetMixerRegistry().MixerModelOf(m_token), name);
    if (cardPath.isEmpty())
        return;
    endMemo();
    m_memoFile = NewMemoFile();
    if (!m_memoFile)
        return;
    // Made on the first memo: a list that never edits one leaves the manager
    // alone. Queued, as from the event-queue thread: the editor never runs
    // inside the manager's reply handling.
    connect(&GetProjectManager(), &CProjectManager::commandFinished, this, &CCFListView::ProcessTransferredFile,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    m_memoCardPath = cardPath;
    m_memoPhase = EMemoPhase::kDownloading;
    // A memo no mixer could hold is not taken in: the download ends as soon
    // as it shows, so neither the file nor the editor holds more.
    m_memoDownloadId = GetProjectManager().DownloadFile(m_token, m_memoCardPath, m_memoFile->fileName(),
                                                        static_cast<std::uint64_t>(CardMemo::kMaxBytes));
}

void CCFListView::ProcessTransferredFile(int command, bool failed)
{
    if (m_memoPhase == EMemoPhase::kDownloading && command == m_memoDownloadId) {
        const ETransferFailure failure = GetProjectManager().TransferFailureOf(command);
        if (failed && failure == ETransferFailure::kFileNotFound) {
            // No memo on the card yet: the user starts one.
            m_memoFile.reset();
            editMemo(QString());
        } else if (failed) {
            // A memo that could not be read is never shown empty, so it is
            // never saved over the card's own.
            endMemo();
            prompt().Tell(CPrompt::EIcon::kWarning, kMemoTitle,
                          QStringLiteral("Could not read the project memo from the mixer.\n") + MemoReadFailureText(failure));
        } else {
            readDownloadedMemo();
        }
    } else if (m_memoPhase == EMemoPhase::kUploading && command == m_memoUploadId) {
        endMemo();
        if (failed)
            prompt().Tell(CPrompt::EIcon::kWarning, kMemoTitle,
                          QStringLiteral("Could not store the project memo on the mixer."));
    }
}

void CCFListView::readDownloadedMemo()
{
    QFile file(m_memoFile->fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        endMemo();
        return;
    }
    // The memo's data follow its member's head, which Read steps over.
    CTarMemberHead::Read(file);
    QByteArray bytes = file.read(CardMemo::kMaxBytes);
    file.close();
    m_memoFile.reset();
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    editMemo(CardMemo::WithoutTrailingSpaces(QString::fromLatin1(bytes)));
}

void CCFListView::editMemo(const QString& text)
{
    m_memoPhase = EMemoPhase::kEditing;
    CEditMemoDialog dialog(this);
    dialog.SetPrompt(&prompt(), kMemoTitle);
    dialog.SetMemoText(text);
    // A memo left as it was is not sent: the card keeps its own bytes.
    if (dialog.exec() != QDialog::Accepted || !dialog.IsMemoChanged()) {
        endMemo();
        return;
    }
    uploadMemo(dialog.StoredMemoText());
}

void CCFListView::uploadMemo(const QString& text)
{
    m_memoFile = NewMemoFile();
    const QByteArray member = MemoArchiveMember(m_memoCardPath, text, QDateTime::currentSecsSinceEpoch());
    if (!m_memoFile || member.isEmpty() || !m_memoFile->open() || m_memoFile->write(member) != member.size()) {
        endMemo();
        return;
    }
    m_memoFile->close();
    m_memoPhase = EMemoPhase::kUploading;
    m_memoUploadId = GetProjectManager().UploadFile(m_token, m_memoCardPath, m_memoFile->fileName());
}

void CCFListView::endMemo()
{
    m_memoFile.reset();
    m_memoCardPath.clear();
    m_memoPhase = EMemoPhase::kIdle;
}
