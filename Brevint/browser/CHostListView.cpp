/*
 * Implements the computer-side tree: selection, in-place rename, deletion of archive files, memo
 * editing inside an archive, a right-click menu, and drag and drop with the paired card list.
 * Presses and releases pass through m_mouse and the ListMouse helpers before itemSelected chooses
 * between starting a rename and showing the popup. Requests to the panel go to the parent widget
 * as posted CHostListItemSelectEvent objects, list refreshes go through PostToMainWidget, and
 * console transfers go through the replaceable m_transfers. A refresh can rebuild the rows at any
 * turn of the event loop, so paths are copied before modal prompts.
 */
#include "Brevint/browser/CHostListView.h"

#include "Brevint/browser/CArchiveTransfers.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/cardlist/CEditMemoDialog.h"
#include "Brevint/browser/CHostListItem.h"
#include "Brevint/cardlist/CRenameDelegate.h"
#include "Brevint/common/CWidgetPrompt.h"
#include "Brevint/common/ListMouse.h"
#include "core/CStorageOPIFile.h"
#include "core/SafeFileName.h"
#include "link/CProjectEvent.h"
#include "projects/CardFolder.h"
#include "projects/CardMemo.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUrl>

namespace
{
const QString kArchiveSuffix = QStringLiteral(".opi");
const QString kMemoMember = QString::fromUtf8(CardFolder::kMemoFile);
const QString kMemoTitle = QStringLiteral("Edit Memo");

bool IsArchiveName(const QString& name) { return name.endsWith(kArchiveSuffix, Qt::CaseInsensitive); }

// Null when the item is null or not a CHostListItem.
CHostListItem* HostRow(QTreeWidgetItem* row) { return dynamic_cast<CHostListItem*>(row); }

CPrompt::CMessage Message(CPrompt::EIcon icon, const QString& title, const QString& text)
{
    CPrompt::CMessage message;
    message.icon = icon;
    message.title = title;
    message.text = text;
    return message;
}

// OK and Cancel, with the given default; Escape answers Cancel.
CPrompt::CMessage OkCancel(CPrompt::EIcon icon, const QString& title, const QString& text, CPrompt::EButton preset)
{
    CPrompt::CMessage message = Message(icon, title, text);
    message.buttons = {CPrompt::EButton::kOk, CPrompt::EButton::kCancel};
    message.defaultButton = preset;
    message.escapeButton = CPrompt::EButton::kCancel;
    return message;
}

enum class EMemoRead { kRead, kNotOpened, kInvalid, kTooLarge };

// The memo of the archive at path. Only a memo a mixer could hold is read, so
// a damaged size never decides how much is allocated.
EMemoRead ReadArchiveMemo(const QString& path, QString& memo)
{
    CStorageOPIFile archive(path);
    // An archive that cannot be opened gives kNotOpened, which the caller drops without a message;
    // an archive without a memo member is a successful read of an empty memo.
    if (!archive.OpenReadOnly())
        return EMemoRead::kNotOpened;
    try {
        std::uint64_t size = 0;
        if (!archive.FindMember(kMemoMember, &size))
            return EMemoRead::kRead;
        if (size > static_cast<std::uint64_t>(CardMemo::kMaxBytes))
            return EMemoRead::kTooLarge;
        // Decoded as Latin-1 to match the toLatin1 in WriteArchiveMemo, so each stored byte maps
        // to one character.
        memo = QString::fromLatin1(archive.read(static_cast<qint64>(size)));
        return EMemoRead::kRead;
    } catch (const CStorageOPIFileException&) {
        return EMemoRead::kInvalid;
    }
}

// Puts the memo into the archive at path as it is now: read afresh, since
// another program may have replaced it while the editor was open, and
// written whole beside it before it replaces the file. The memo goes back
// under the member it is read from (ReplaceMember finds the same one); a
// first memo goes into the project's folder. Throws CStorageOPIFileException.
void WriteArchiveMemo(const QString& path, const QString& memo)
{
    CStorageOPIFile archive(path);
    if (!archive.OpenReadOnly())
        throw CStorageOPIFileException("cannot open the archive");
    QString member = kMemoMember;
    // Without a memo member, the memo goes under the folder named by the first header, with
    // trailing slashes stripped: a header "Song1//" gives "Song1/" followed by the memo file name.
    if (!archive.FindMember(kMemoMember)) {
        QString folder = archive.ReadFirstHeader();
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        member = folder + QLatin1Char('/') + kMemoMember;
    }
    archive.ReplaceMember(member, memo.toLatin1());
}

// WriteArchiveMemo, answering why the memo was not written; empty when it was.
// An archive the user protected (or a folder now at its name) is refused
// before anything of it is read or written.
QString SaveArchiveMemo(const QString& path, const QString& memo)
{
    const QString failed = QStringLiteral("There was an error when writing the memo to the OPI file.");
    // The refusal is appended under the general failure line, so the dialog shows both.
    if (const QString refusal = SaveTargetRefusal(path); !refusal.isEmpty())
        return failed + QLatin1Char('\n') + refusal;
    try {
        WriteArchiveMemo(path, memo);
        return {};
    } catch (const CStorageOPIFileException& error) {
        QString text = failed;
        // An exception with an empty cause leaves only the general line.
        if (!error.Cause().isEmpty())
            text += QStringLiteral("\n\"%1\" could not be written: %2.").arg(QFileInfo(path).fileName(), error.Cause());
        return text;
    }
}
} // namespace

CHostListView::CHostListView(QWidget* parent, bool foldersOnly)
    : QTreeWidget(parent)
    , m_foldersOnly(foldersOnly)
    , m_hoverTimer(new QTimer(this))
    , m_renameDelegate(new CRenameDelegate(this))
    , m_transfers(&CArchiveTransfers::Default())
{
    // Extended selection lets deletes and drags cover several archives, while rename and memo use
    // only the first selected row.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Edits start only from the second click, F2 and the main menu.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Drops are enabled on the viewport too, because the tree's drag and drop events arrive
    // through it.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The timer repeats every kHoverMilliseconds until openFolder or a drag event stops it;
    // hoverOver restarts it for each new row.
    m_hoverTimer->setInterval(kHoverMilliseconds);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { slotFolderDoubleClicked(row); });
    connect(m_renameDelegate, &CRenameDelegate::itemRenamed, this, &CHostListView::listItemRenamed);
    connect(m_hoverTimer, &QTimer::timeout, this, &CHostListView::openFolder);
    // Expanding calls openRoot, which lists the root once and does nothing for other rows;
    // collapsing only changes the root's icon.
    connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* row) {
        if (CHostListItem* item = HostRow(row))
            item->openRoot();
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* row) {
        if (CHostListItem* item = HostRow(row))
            item->showRootOpen(false);
    });
}

CHostListView::~CHostListView() = default;

CHostListItem* CHostListView::rootItem() const
{
    return HostRow(topLevelItem(0));
}

QList<CHostListItem*> CHostListView::selectedRows() const
{
    QList<CHostListItem*> rows;
    // Walks the whole tree in tree order, so rows.front() is the topmost selected row, not the
    // last clicked. The const_cast exists because the iterator takes a non-const widget.
    for (QTreeWidgetItemIterator it(const_cast<CHostListView*>(this), QTreeWidgetItemIterator::Selected); *it; ++it)
        if (CHostListItem* row = HostRow(*it))
            rows.append(row);
    return rows;
}

QString CHostListView::rootPath() const
{
    const CHostListItem* root = rootItem();
    // The root's textPath is its label: the folder path with its trailing "/".
    return root ? root->textPath() : QString();
}

void CHostListView::setCardList(CCFListView* cardList)
{
    m_cardList = cardList;
}

CCFListView* CHostListView::cardList() const
{
    return m_cardList;
}

tToken CHostListView::pairedConsoleToken() const
{
    // With no card list set, kNoToken is used.
    return m_cardList ? m_cardList->mixerToken() : kNoToken;
}

CPrompt& CHostListView::prompt() const
{
    // A prompt set from outside takes precedence; otherwise a CWidgetPrompt is made on first use
    // and kept for later calls.
    if (m_prompt)
        return *m_prompt;
    if (!m_ownPrompt)
        m_ownPrompt = std::make_unique<CWidgetPrompt>();
    return *m_ownPrompt;
}

void CHostListView::setTransfers(CArchiveTransfers* transfers)
{
    // A null argument restores the default, so m_transfers is never null.
    m_transfers = transfers ? transfers : &CArchiveTransfers::Default();
}

CHostListItem* CHostListView::hoverRow() const
{
    // m_hoverRow is a persistent index, so a row deleted by a refresh yields a null item instead
    // of a dangling pointer.
    return HostRow(itemFromIndex(m_hoverRow));
}

bool CHostListView::hoverTimerActive() const
{
    return m_hoverTimer->isActive();
}

void CHostListView::postRefresh() const
{
    // Any change to the folder is answered by a refresh of the whole archive list, with the same
    // label text whatever the cause.
    PostToMainWidget(new CProjectEvent(CProjectEvent::kArchiveListChanged, QStringLiteral("Item renamed"), 0, kNoToken));
}

// Rename ------------------------------------------------------------------

void CHostListView::renameSelectedItem()
{
    const QList<CHostListItem*> rows = selectedRows();
    // The root cannot be renamed; with several rows selected, only the first in tree order is
    // edited.
    if (rows.isEmpty() || rows.front()->isRoot())
        return;
    rows.front()->setRenameEnabled(true);
    rows.front()->startRename(0);
}

void CHostListView::listItemRenamed(QTreeWidgetItem* row, int column, const QString& text)
{
    CHostListItem* item = HostRow(row);
    // Only a column-0 edit that was enabled by renameSelectedItem or a second click is applied; a
    // refresh is posted in every case, so the list shows what is on disk.
    if (item && column == 0 && item->renameEnabled()) {
        // The row shows its old name until the refresh lists the folder again.
        item->resetTexts();
        renameRow(item, text);
        // Disabled after each attempt, so later edit signals from this row are ignored until a
        // rename is started again.
        item->setRenameEnabled(false);
    }
    postRefresh();
}

void CHostListView::renameRow(CHostListItem* row, const QString& name)
{
    const CHostListItem::ERename result = row->renameOnDisk(name);
    // A refusal or failure is reported in a warning box; kDone gives no message.
    if (result != CHostListItem::ERename::kDone)
        prompt().Tell(CPrompt::EIcon::kWarning, QStringLiteral("Rename"), row->refusalText(result, name));
}

// Delete ------------------------------------------------------------------

void CHostListView::deleteSelectedFiles()
{
    const QList<CHostListItem*> rows = selectedRows();
    // Deletes only when every selected row is an archive: two archives selected with one folder
    // delete nothing.
    if (rows.isEmpty() || std::any_of(rows.begin(), rows.end(), [](const CHostListItem* r) { return !r->isArchive(); }))
        return;
    // Taken before the question: a refresh arriving while it is open
    // rebuilds the list and deletes these rows.
    QStringList names;
    QStringList paths;
    for (const CHostListItem* row : rows) {
        names.append(row->text(0));
        paths.append(row->fullPath());
    }
    if (confirmDelete(names)) {
        // A file already gone is skipped; the posted refresh then lists what is left.
        for (const QString& path : paths)
            if (QFileInfo::exists(path))
                QFile(path).remove();
    }
    postRefresh();
}

bool CHostListView::confirmDelete(const QStringList& names)
{
    QString text = QStringLiteral("Are you sure you want to delete ") +
                   (names.size() <= 1 ? QStringLiteral("this project?") : QStringLiteral("these projects?")) +
                   QStringLiteral("\n\n");
    QStringList lines;
    for (const QString& name : names) {
        text += name + QLatin1Char('\n');
        lines.append(QStringLiteral("     ") + name);
    }
    // Up to kMaxBoxDeleteLines names go into a question box with Cancel as the default; a longer
    // list goes to ConfirmList, where an answer of 1 confirms.
    if (names.size() <= kMaxBoxDeleteLines)
        return prompt().Ask(OkCancel(CPrompt::EIcon::kQuestion, QStringLiteral("Delete project"), text,
                                     CPrompt::EButton::kCancel)) == CPrompt::EButton::kOk;
    return prompt().ConfirmList(QStringLiteral("Delete?"), QStringLiteral("Are you sure you want to delete these projects?"),
                                lines, false) == 1;
}

// Memo --------------------------------------------------------------------

void CHostListView::editSelectedMemo()
{
    const QList<CHostListItem*> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QString path = rows.front()->fullPath();
    // A file that vanished since the listing is ignored without a message.
    if (!QFileInfo::exists(path))
        return;
    QString memo;
    switch (ReadArchiveMemo(path, memo)) {
    case EMemoRead::kRead: break;
    case EMemoRead::kNotOpened: return;
    case EMemoRead::kInvalid:
        prompt().Tell(CPrompt::EIcon::kWarning, kMemoTitle,
                      QStringLiteral("This appears to be an invalid project file. Unable to edit its memo."));
        return;
    case EMemoRead::kTooLarge:
        prompt().Tell(CPrompt::EIcon::kWarning, kMemoTitle,
                      QStringLiteral("The memo in this project file is larger than a mixer can hold. "
                                     "Unable to edit its memo."));
        return;
    }
    // The dialog is local, so the save lambda's reference to path stays valid for the whole of
    // exec.
    CEditMemoDialog dialog(this);
    dialog.SetPrompt(&prompt(), kMemoTitle);
    dialog.SetMemoText(CardMemo::WithoutTrailingSpaces(memo));
    // Written before the editor closes: one that fails stays open with the
    // text. A memo left as it was is not written: the archive stays as it is.
    dialog.SetSave([&path](const QString& text) { return SaveArchiveMemo(path, text); });
    dialog.exec();
}

// Clicks, popup, keys -----------------------------------------------------

void CHostListView::itemSelected(int button, QTreeWidgetItem* clicked, const QPoint& globalPosition, int column)
{
    Q_UNUSED(column);
    CHostListItem* row = HostRow(clicked);
    // A click on a folder or on the root records its path, which the add-favourite request sends
    // later.
    if (row && (row->isFolder() || row->isRoot()))
        m_currentPath = row->fullPath();
    if (selectedItems().isEmpty())
        m_lastClicked.clear();
    const CHostListItem* root = rootItem();
    // After a click on the root, the next click only records its own row and returns, with no
    // rename or popup.
    if (root && m_lastClicked == root->text(0)) {
        m_lastClicked = row ? row->text(0) : QString();
        return;
    }
    if (button == Qt::LeftButton && row) {
        if (row->isSelected()) {
            // A rename starts on a second left click on a row that is already the only selected
            // one; a click on an unselected row resets the sequence.
            if (row->text(0) == m_lastClicked && selectedItems().size() == 1) {
                row->setRenameEnabled(true);
                row->startRename(0);
            }
            m_lastClicked = row->text(0);
        } else {
            m_lastClicked.clear();
        }
    } else if (button == Qt::RightButton) {
        showPopup(row, globalPosition);
    }
}

void CHostListView::showPopup(QTreeWidgetItem* clicked, const QPoint& globalPosition)
{
    CHostListItem* row = HostRow(clicked);
    // The previous popup is deleted before a new one is made, so only one exists; popup() shows it
    // without blocking.
    delete m_popup;
    m_popup = new QMenu(this);
    const auto add = [this](const QString& text, int id) {
        connect(m_popup->addAction(text), &QAction::triggered, this, [this, id] { popupMenuSelected(id); });
    };
    if (row && (row->isFolder() || row->isRoot())) {
        add(QStringLiteral("Add to Browser Menu"), kPopupFavorite);
        m_popup->addSeparator();
        m_currentPath = row->fullPath();
    } else if (row && IsArchiveName(row->textPath())) {
        // Archive rows are recognised by the ".opi" suffix of the shown path, in any case.
        add(QStringLiteral("Delete Project"), kPopupDelete);
        add(tr("Edit Project Memo"), kPopupMemo);
        m_popup->addSeparator();
    }
    add(QStringLiteral("Refresh"), kPopupRefresh);
    m_popup->popup(globalPosition);
}

void CHostListView::popupMenuSelected(int id)
{
    switch (id) {
    case kPopupRename: renameSelectedItem(); break;
    case kPopupRefresh: postRefresh(); break;
    case kPopupDelete: deleteSelectedFiles(); break;
    case kPopupMemo: editSelectedMemo(); break;
    case kPopupFavorite:
        // Sent to the parent panel with the path recorded when the popup was built.
        if (QWidget* panel = parentWidget())
            QCoreApplication::postEvent(panel, new CHostListItemSelectEvent(CHostListItemSelectEvent::kAddFavorite,
                                                                            m_currentPath));
        break;
    default: break;
    }
}

void CHostListView::slotFolderDoubleClicked(QTreeWidgetItem* clicked)
{
    const CHostListItem* row = HostRow(clicked);
    if (!row)
        return;
    if (row->isFolder()) {
        if (QWidget* panel = parentWidget())
            QCoreApplication::postEvent(panel, new CHostListItemSelectEvent(CHostListItemSelectEvent::kShowFolder,
                                                                            row->fullPath()));
    } else if (row->isArchive()) {
        // A double-clicked archive is restored to the paired console only when IsMixerReady
        // passes; otherwise nothing happens.
        const tToken token = pairedConsoleToken();
        if (!m_transfers->IsMixerReady(token))
            return;
        m_transfers->RestoreProjects(token, {row->fullPath()});
    }
}

void CHostListView::slotFolderSelected(QTreeWidgetItem* clicked)
{
    if (const CHostListItem* row = HostRow(clicked); row && m_foldersOnly)
        emit folderSelected(row->fullPath());
}

void CHostListView::sendProjectRequested()
{
    // Uses textPath, the shown names joined from the root; unlike the double-click, it asks no
    // readiness before sending.
    QStringList paths;
    for (const CHostListItem* row : selectedRows())
        paths.append(row->textPath());
    if (!paths.isEmpty())
        m_transfers->RestoreProjects(pairedConsoleToken(), paths);
}

void CHostListView::setDir(const QString& path)
{
    CHostListItem* found = rootItem();
    if (!found)
        return;
    // Searches the subtree under the last match for a row whose text equals each component.
    // Example: with root "/home/u/", the path "/home/u/docs" splits into "home", "u" and "docs",
    // and only "docs" matches its folder row, which becomes current.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        for (QTreeWidgetItemIterator it(found); *it; ++it) {
            if ((*it)->text(0) == part) {
                found = HostRow(*it);
                found->openRoot();
                break;
            }
        }
    }
    setCurrentItem(found);
}

void CHostListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete: deleteSelectedFiles(); break;
    case Qt::Key_F2: renameSelectedItem(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter reports the current row as a folder choice and still gets the default handling.
        slotFolderSelected(currentItem());
        QTreeWidget::keyPressEvent(event);
        break;
    default: QTreeWidget::keyPressEvent(event); break;
    }
}

// Mouse and drags ---------------------------------------------------------

void CHostListView::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the selection first; then PressArmsDrag decides whether a move from
    // this point may start the list's own drag.
    QTreeWidget::mousePressEvent(event);
    const QPoint position = event->position().toPoint();
    const CHostListItem* row = HostRow(itemAt(position));
    const bool armsDrag = row && PressArmsDrag(*this, *row, position);
    m_mouse.Press(position, armsDrag);
    if (armsDrag && row->isFolder())
        m_currentPath = row->fullPath();
}

void CHostListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The click status is taken before the base release handler runs; only a release judged a
    // click reaches itemSelected.
    const bool isClick = m_mouse.ReleaseIsClick();
    QTreeWidget::mouseReleaseEvent(event);
    if (!isClick)
        return;
    const CListClick click = ClickOfRelease(*this, *event);
    itemSelected(click.button, click.row, click.globalPosition, click.column);
}

void CHostListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    m_mouse.DoubleClick();
}

void CHostListView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only ever start the list's own drag.
    if (m_mouse.MoveStartsDrag(event->position().toPoint()))
        startOwnDrag();
}

void CHostListView::startDrag(Qt::DropActions supportedActions)
{
    // Qt's built-in drag is turned off; drags start only through startOwnDrag.
    Q_UNUSED(supportedActions);
}

QMimeData* CHostListView::dragPayload() const
{
    QList<QUrl> urls;
    // Only selected archives that exist at their shown path become file URLs; folders are left
    // out.
    for (const CHostListItem* row : selectedRows()) {
        const QString path = row->textPath();
        if (IsArchiveName(path) && QFile::exists(path))
            urls.append(QUrl::fromLocalFile(path));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void CHostListView::startOwnDrag()
{
    // A drag starts even when no archive is selected; it carries no file then.
    ExecProjectDrag(*viewport(), dragPayload());
}

bool CHostListView::isCardListSource(const QObject* source) const
{
    // A card-list drag is recognised by its source having the paired card list as parent, with the
    // object name "CFListView".
    return source && m_cardList && source->parent() == m_cardList &&
           m_cardList->objectName() == QLatin1String("CFListView");
}

bool CHostListView::canDecode(const QMimeData* data, const QObject* source) const
{
    // Accepts any URLs or a drag from the paired card list; the URLs are checked only at the drop.
    return data && (data->hasUrls() || isCardListSource(source));
}

void CHostListView::hoverOver(QTreeWidgetItem* row)
{
    m_hoverTimer->stop();
    // Stores a persistent index and restarts the timer, so the delay counts from the last change
    // of row.
    m_hoverRow = row ? QPersistentModelIndex(indexFromItem(row)) : QPersistentModelIndex();
    m_hoverTimer->start();
}

void CHostListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!canDecode(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = event->proposedAction();
    // Copy, move and link proposals are accepted and others ignored; in either case a folder under
    // the cursor still starts the hover timer.
    if (action == Qt::CopyAction || action == Qt::MoveAction || action == Qt::LinkAction)
        event->acceptProposedAction();
    else
        event->ignore();
    QTreeWidgetItem* row = itemAt(event->position().toPoint());
    if (const CHostListItem* item = HostRow(row); item && item->isFolder())
        hoverOver(row);
}

void CHostListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!canDecode(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->accept();
    QTreeWidgetItem* row = itemAt(event->position().toPoint());
    // The timer restarts only when the row under the cursor changes, so resting on one row lets it
    // fire.
    if (row != itemFromIndex(m_hoverRow))
        hoverOver(row);
}

void CHostListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event);
    m_hoverTimer->stop();
    m_hoverRow = QPersistentModelIndex();
}

void CHostListView::openFolder()
{
    m_hoverTimer->stop();
    // Only the root row opens; folder and archive rows stay as they are.
    if (CHostListItem* row = hoverRow(); row && !row->isExpanded() && row->isRoot()) {
        row->openRoot();
        viewport()->update();
    }
}

void CHostListView::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = event->proposedAction();
    if (!dropData(event->mimeData(), event->source(), itemAt(event->position().toPoint()), action)) {
        event->ignore();
        return;
    }
    if (action == Qt::LinkAction || action == Qt::MoveAction)
        event->acceptProposedAction();
    event->accept();
}

QString CHostListView::dropDestination(const QTreeWidgetItem* target) const
{
    // Example: with root "/home/u/", no row or the root gives "/home/u/", folder "docs" gives
    // "/home/u/docs/", and an archive gives its parent's path, "/home/u/".
    const auto* row = dynamic_cast<const CHostListItem*>(target);
    if (!row) {
        const CHostListItem* root = rootItem();
        return root ? root->text(0) : QString();
    }
    if (row->isRoot())
        return row->textPath();
    if (row->isFolder())
        return row->textPath() + QLatin1Char('/');
    return row->parentRow()->textPath();
}

bool CHostListView::dropData(const QMimeData* data, const QObject* source, QTreeWidgetItem* row,
                             Qt::DropAction action)
{
    m_hoverTimer->stop();
    if (!canDecode(data, source))
        return false;
    QString text = (action == Qt::LinkAction ? QStringLiteral("Link") : QStringLiteral("Backup")) +
                   QStringLiteral("\n\n");
    if (source) {
        // Because a source is set, the drag came from this application; a source other than the
        // card list is accepted and does nothing.
        if (!isCardListSource(source))
            return true;
        // Backs up the card list's selected projects by name into the destination folder; with
        // nothing selected, no request is sent.
        QStringList names;
        for (const QTreeWidgetItem* project : m_cardList->selectedProjectItems())
            names.append(project->text(0));
        if (!names.isEmpty())
            m_transfers->BackupProjects(pairedConsoleToken(), names, dropDestination(row));
        return true;
    }
    if (!data->hasUrls())
        return false;
    int archives = 0;
    for (const QUrl& url : data->urls()) {
        const QString file = url.toLocalFile();
        // Only local files with an archive name are listed: dropping "a.opi" and "b.txt" lists
        // "a.opi" and counts 1.
        if (url.isLocalFile() && IsArchiveName(file)) {
            text += file + QLatin1Char('\n');
            ++archives;
        }
    }
    const CHostListItem* target = HostRow(row);
    const CHostListItem* root = rootItem();
    text += QStringLiteral("\nTo\n\n   %1").arg(target ? target->textPath() : (root ? root->text(0) : QString()));
    // The box appears only when at least one archive was listed.
    if (archives > 0)
        prompt().Ask(OkCancel(CPrompt::EIcon::kInformation, QStringLiteral("Drop target"), text, CPrompt::EButton::kOk));
    return true;
}
