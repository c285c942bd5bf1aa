/*
 * Builds and drives the card project list. fillProjectList turns the project manager's card data
 * into one root row plus one row per project, with each column's text taken from the kColumns
 * table. Key, mouse and popup handlers route the user's actions into rename, delete, backup and
 * memo operations on the project manager. Mouse presses, moves and releases pass through m_mouse,
 * which decides whether a release counts as a click (handed to itemSelected) or a move starts the
 * list's own drag. Renaming shares m_rememberedName: a click or startEdit records the row's old
 * name, and listItemRenamed compares the committed text against it.
 */
#include "Brevint/cardlist/CCFListView.h"

#include "Brevint/cardlist/CCFListViewItem.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/cardlist/CRenameDelegate.h"
#include "Brevint/common/ListMouse.h"
#include "core/CPrompt.h"
#include "link/CMixerRegistry.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectListStore.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CRenameJob.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryFile>
#include <QTreeWidgetItemIterator>

namespace
{
const QString kImages = QStringLiteral(":/Brevint/images/");

// Resolves a file name under the resource prefix; for example, Icon("folder16.png") loads
// ":/Brevint/images/folder16.png".
QIcon Icon(const char* name) { return QIcon(kImages + QString::fromLatin1(name)); }

// Two flags choose one of four icons: current picks the "cur" pair and locked picks the locked
// one, so a current and locked project gets "proj_cur_locked16.png".
const char* ProjectIconName(bool current, bool locked)
{
    if (current)
        return locked ? "proj_cur_locked16.png" : "proj_cur_normal16.png";
    return locked ? "proj_locked16.png" : "proj_normal16.png";
}

// Walks the rows in pre-order, so the root comes before its projects. The const_cast is there only
// because QTreeWidgetItemIterator takes a non-const list; the rows are just read.
QList<QTreeWidgetItem*> RowsOf(const QTreeWidget& list, QTreeWidgetItemIterator::IteratorFlags flags)
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator row(const_cast<QTreeWidget*>(&list), flags); *row; ++row)
        rows.append(*row);
    return rows;
}

// Each column with its header text and the text a project row shows in it,
// which is also the value the list sorts the column by.
struct CColumn
{
    CCFListView::EColumn column;
    const char* header;
    QString (*rowText)(const CCFProjectEntry& entry);
};

// HeaderTexts labels the columns by their position in this table, while fillProjectList writes to
// each entry's column value, so each entry must sit at the index of its EColumn value.
const CColumn kColumns[] = {
    {CCFListView::kNameColumn, "Project Name ",
     [](const CCFProjectEntry& entry) { return QString::fromLatin1(entry.name); }},
    {CCFListView::kDateColumn, "Date Modified",
     [](const CCFProjectEntry& entry) {
         return CCFListView::DateText(entry.yearMinus2000, entry.month, entry.day, entry.hour, entry.minute);
     }},
};
// Fails the build when a column is added to the enum or to the table but not to both.
static_assert(std::size(kColumns) == CCFListView::kColumnCount);

QStringList HeaderTexts()
{
    QStringList texts;
    for (const CColumn& column : kColumns)
        texts.append(QString::fromLatin1(column.header));
    return texts;
}

// The ids each popup action passes to getProjEntryInfoRequested.
enum EPopupEntry { kPopupRename = 0, kPopupDelete = 1, kPopupMemo = 2 };
} // namespace

CCFListView::CCFListView(QWidget* parent, CMainWindow* mainWindow)
    : QTreeWidget(parent)
    , m_mainWindow(mainWindow)
    , m_renameDelegate(new CRenameDelegate(this))
{
    setObjectName(QStringLiteral("CFListView"));
    setHeaderLabels(HeaderTexts());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setSortingEnabled(true);
    // The list opens sorted by project name, ascending; the root is the only top-level row, so
    // sorting reorders only the projects under it.
    sortByColumn(kNameColumn, Qt::AscendingOrder);
    header()->setSortIndicatorShown(true);
    // Edits start only from the clicks, keys and popup entry below.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list starts its own drags; it takes drops of archives.
    setDragEnabled(false);
    setAcceptDrops(true);
    // Drops are delivered to the viewport of a scroll area, so the viewport must accept them as
    // well as the list.
    viewport()->setAcceptDrops(true);

    // Adapts the two-argument itemDoubleClicked signal to the one-argument slot, dropping the
    // column.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { slotItemDoubleClicked(row); });
    connect(m_renameDelegate, &CRenameDelegate::itemRenamed, this, &CCFListView::listItemRenamed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CCFListView::handleSelectionChange);
}

CCFListView::~CCFListView() = default;

// All rows of the previous console are cleared before refilling. If the new console is not ready,
// the list stays empty.
void CCFListView::setMixerToken(tToken token)
{
    m_token = token;
    clear();
    fillProjectList();
}

// The year is stored as an offset from 2000, and the month is not padded. For example, (7, 5, 3,
// 9, 5) gives "2007/5/03, 09:05", with day, hour and minute padded to two digits.
QString CCFListView::DateText(int yearMinus2000, int month, int day, int hour, int minute)
{
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QString::number(2000 + yearMinus2000) + QLatin1Char('/') + QString::number(month) + QLatin1Char('/') +
           twoDigits(day) + QStringLiteral(", ") + twoDigits(hour) + QLatin1Char(':') + twoDigits(minute);
}

void CCFListView::fillProjectList()
{
    const CMixerRegistry& registry = GetMixerRegistry();
    // Nothing is added for a console that is missing from the registry or not ready, or whose
    // project list has not reached its entries phase.
    if (registry.IndexOfToken(m_token) < 0 || !registry.IsMixerReady(m_token))
        return;
    CProjectManager& projects = GetProjectManager();
    if (projects.ListStore().ListPhase(m_token) != CProjectListStore::kEntries)
        return;

    const CCFInfo info = projects.GetCFInfo(m_token);
    // The root becomes topLevelItem(0), which isRoot and the drag and rename checks rely on. Its
    // label reads "Model [volume label]".
    auto* root = new CCFListViewItem(this);
    root->setText(kNameColumn, QString::fromStdU16String(registry.ModelNameOf(m_token)) + QStringLiteral(" [") +
                         QString::fromLatin1(info.volumeLabel) + QLatin1Char(']'));
    root->setIcon(kNameColumn, Icon("folder16.png"));
    // Only enabled: the root can be neither selected nor dragged.
    root->setFlags(Qt::ItemIsEnabled);

    const std::string current = projects.GetCurrentProjectName(m_token);
    // projectCount is unsigned, and each index is cast to int for GetProjectEntry.
    for (std::uint32_t index = 0; index < info.projectCount; ++index) {
        const CCFProjectEntry entry = projects.GetProjectEntry(m_token, static_cast<int>(index));
        auto* row = new CCFListViewItem(root);
        for (const CColumn& column : kColumns)
            row->setText(column.column, column.rowText(entry));
        // A row gets a "cur" icon when its name equals the console's current project name.
        row->setIcon(kNameColumn, Icon(ProjectIconName(entry.name == current, entry.locked)));
        // Rows are not editable here; startEdit adds the editable flag only when a rename begins.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    root->setExpanded(true);
    // Every name whole, the card's own among them, as the computer-side list.
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
}

QList<QTreeWidgetItem*> CCFListView::selectedProjectItems(bool all) const
{
    // With all set, the root is included as well, which listItemRenamed uses to count names across
    // the whole list.
    return RowsOf(*this, all ? QTreeWidgetItemIterator::All : QTreeWidgetItemIterator::Selected);
}

bool CCFListView::isProtected(const QTreeWidgetItem* row) const
{
    if (!row)
        return false;
    const QString name = row->text(kNameColumn);
    // Asks the manager about this single name; a null row counts as not protected.
    return GetProjectManager().ProtectedProjectNames({name}, m_token).contains(name);
}

bool CCFListView::isAnySelectedProtected(const QList<QTreeWidgetItem*>& rows) const
{
    return std::any_of(rows.begin(), rows.end(), [this](const QTreeWidgetItem* row) { return isProtected(row); });
}

bool CCFListView::isRoot(const QTreeWidgetItem* row) const
{
    return row && row == topLevelItem(0);
}

bool CCFListView::isCurrentProject(const QTreeWidgetItem* row) const
{
    // Compares against the manager's current project name, read as Latin-1.
    return row && row->text(kNameColumn) == QString::fromLatin1(GetProjectManager().GetCurrentProjectName(m_token));
}

bool CCFListView::isConsoleReady() const
{
    const CMixerRegistry& registry = GetMixerRegistry();
    return registry.IndexOfToken(m_token) >= 0 && registry.IsMixerReady(m_token);
}

bool CCFListView::isConsoleIdle() const
{
    // No token, no manager record, or any state other than idle all block card actions.
    if (m_token == kNoToken)
        return false;
    const CProjectManagerData* data = GetProjectManager().DataForMixer(m_token);
    return data && data->State() == CProjectManagerData::kIdle;
}

CPrompt& CCFListView::prompt() const
{
    // Uses the main window's prompt when there is one, otherwise the project manager host's
    // prompt.
    if (m_mainWindow)
        return m_mainWindow->prompt();
    return GetProjectManager().Host()->Prompt();
}

void CCFListView::startEdit(QTreeWidgetItem* row)
{
    // Rows that are not CCFListViewItem, and the root, never open an editor.
    auto* item = dynamic_cast<CCFListViewItem*>(row);
    if (!item || isRoot(item))
        return;
    // Records the old name before the editor opens, because listItemRenamed reads it when the edit
    // is committed.
    m_rememberedName = item->text(kNameColumn);
    item->setRenameEnabled(true);
    item->startRename(kNameColumn);
}

void CCFListView::itemSelected(int button, QTreeWidgetItem* row, const QPoint& globalPosition, int column)
{
    Q_UNUSED(column);
    // With nothing selected, the remembered name is dropped, so the next click cannot count as a
    // second click.
    if (selectedItems().isEmpty())
        m_rememberedName.clear();
    if (!row || isRoot(row))
        return;
    if (!isConsoleIdle())
        return;

    if (button == Qt::LeftButton) {
        // A left click that leaves the row unselected, such as a Ctrl-click that deselects it,
        // resets the two-click sequence.
        if (!row->isSelected()) {
            m_rememberedName.clear();
            return;
        }
        // A second click on the one selected row renames it.
        const QString name = row->text(kNameColumn);
        // A rename starts only when the same name was remembered from the previous click and this
        // is the only selected row. The row must not be the current or a protected project, and
        // its name must not match the root's label. For example, clicking A then A starts editing;
        // clicking A then B just remembers B.
        if (name == m_rememberedName && name != topLevelItem(0)->text(kNameColumn) && !isCurrentProject(row) &&
            !isProtected(row) && selectedItems().size() == 1)
            startEdit(row);
        m_rememberedName = name;
    } else if (button == Qt::RightButton) {
        // Remembering the name here means a later left click on the same selected row starts a
        // rename.
        m_rememberedName = row->text(kNameColumn);
        if (!isProtected(row))
            showPopup(globalPosition);
    }
}

void CCFListView::showPopup(const QPoint& globalPosition)
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const bool currentSelected =
        std::any_of(selected.begin(), selected.end(), [this](const QTreeWidgetItem* r) { return isCurrentProject(r); });
    // Only one popup exists at a time: the previous menu is deleted before the new one is built.
    delete m_popup;
    m_popup = new QMenu(this);
    const struct
    {
        const char* text;
        int id;
        bool enabled;
    } entries[] = {
        {"Rename", kPopupRename, !currentSelected},
        {"Delete", kPopupDelete, !currentSelected},
        {"Edit Project Memo", kPopupMemo, true},
    };
    for (const auto& entry : entries) {
        // Only the memo text goes through tr; the other two labels are shown as written.
        QAction* action = m_popup->addAction(entry.id == kPopupMemo ? tr(entry.text) : QString::fromLatin1(entry.text));
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, id = entry.id] { getProjEntryInfoRequested(id); });
    }
    m_popup->popup(globalPosition);
}

void CCFListView::getProjEntryInfoRequested(int id)
{
    switch (id) {
    case kPopupRename:
        // Idleness is checked when the entry is chosen, not when the menu was shown, and the first
        // selected row is the one edited.
        if (isConsoleIdle() && !selectedItems().isEmpty())
            startEdit(selectedProjectItems().front());
        break;
    case kPopupDelete: deleteSelectedProject(); break;
    case kPopupMemo: fetchProjectMemo(); break;
    default: break;
    }
}

void CCFListView::renameSelectedProject()
{
    const QList<QTreeWidgetItem*> selected = selectedProjectItems();
    if (selected.isEmpty() || !isConsoleIdle())
        return;
    if (isAnySelectedProtected(selected)) {
        prompt().Tell(CPrompt::EIcon::kInformation, QStringLiteral("Rename"),
                      QStringLiteral("Can not rename protected project"));
        return;
    }
    // Only the first selected row is renamed, even with several selected.
    startEdit(selected.front());
}

void CCFListView::listItemRenamed(QTreeWidgetItem* row, int column, const QString& text)
{
    if (!row)
        return;
    const QString oldName = m_rememberedName;
    const QString newName = text;
    // Puts the remembered old name back into the edited cell; every rejection below uses it.
    const auto revert = [&] { row->setText(column, oldName); };
    // Nothing to send for an unchanged or empty name.
    if (newName.isEmpty() || newName == oldName || !isConsoleIdle()) {
        revert();
        return;
    }
    const QList<QTreeWidgetItem*> rows = selectedProjectItems(true);
    // The edited row already shows the new name, so a count above one means another row, possibly
    // the root, has the same text.
    const auto sameName = std::count_if(rows.begin(), rows.end(),
                                        [&](const QTreeWidgetItem* r) { return r->text(kNameColumn) == newName; });
    if (sameName > 1 || !CProjectManager::IsValidProjectName(newName) ||
        newName.size() > CProjectListStore::kProjectNameLength) {
        revert();
        return;
    }
    const std::string oldBytes = oldName.toLatin1().toStdString();
    const std::string newBytes = newName.toLatin1().toStdString();
    // The limit covers both names together; for example, a 10-byte old name and a 12-byte new one
    // report 22 against MaxNamesBytes().
    if (!CRenameJob::FitsOneFrame(oldBytes, newBytes)) {
        revert();
        prompt().Tell(CPrompt::EIcon::kInformation, QStringLiteral("Rename"),
                      QStringLiteral("Can not rename \"%1\".\nThe old and the new name together are longer than a "
                                     "mixer takes in one rename: %2 characters, at most %3.")
                          .arg(oldName)
                          .arg(oldBytes.size() + newBytes.size())
                          .arg(CRenameJob::MaxNamesBytes()));
        return;
    }
    // The row keeps the new text; the list is rebuilt once the console confirms.
    if (!GetProjectManager().RenameProject(m_token, oldBytes, newBytes))
        revert();
}

void CCFListView::deleteSelectedProject()
{
    const QList<QTreeWidgetItem*> selected = selectedProjectItems();
    if (selected.isEmpty() || !isConsoleIdle())
        return;
    if (isAnySelectedProtected(selected)) {
        prompt().Tell(CPrompt::EIcon::kInformation, QStringLiteral("Delete"),
                      QStringLiteral("Can not delete protected project"));
        return;
    }
    QString question = QStringLiteral("Are you sure you want to delete\n");
    QStringList names;
    // Any root row in the selection aborts without a message, and the current project aborts with
    // a warning. Both happen before any question, so nothing is deleted when either is selected.
    for (const QTreeWidgetItem* row : selected) {
        if (isRoot(row))
            return;
        if (isCurrentProject(row)) {
            CPrompt::CMessage warning;
            warning.icon = CPrompt::EIcon::kWarning;
            warning.title = QStringLiteral("Delete project");
            warning.text = QStringLiteral("Can't delete current project");
            prompt().Ask(warning);
            return;
        }
        question += row->text(kNameColumn) + QLatin1Char('\n');
        names.append(row->text(kNameColumn));
    }
    // A single project is confirmed here, with Cancel as the default and Escape button, and is
    // deleted through DeleteProjectInSession.
    if (names.size() == 1) {
        CPrompt::CMessage ask;
        ask.icon = CPrompt::EIcon::kQuestion;
        ask.title = QStringLiteral("Delete project");
        ask.text = question;
        ask.buttons = {CPrompt::EButton::kOk, CPrompt::EButton::kCancel};
        ask.defaultButton = CPrompt::EButton::kCancel;
        ask.escapeButton = CPrompt::EButton::kCancel;
        if (prompt().Ask(ask) == CPrompt::EButton::kOk)
            GetProjectManager().DeleteProjectInSession(m_token, names.front());
        return;
    }
    // The delete job asks with its list dialog.
    GetProjectManager().DeleteProjects(m_token, names);
}

void CCFListView::slotItemDoubleClicked(QTreeWidgetItem* row)
{
    // A backup needs the main window, because the target is its host folder.
    if (!row || isRoot(row) || !isConsoleIdle() || !m_mainWindow)
        return;
    GetProjectManager().BackupProjects(m_token, {row->text(kNameColumn)}, m_mainWindow->hostFolder());
}

void CCFListView::handleSelectionChange()
{
    const QList<QTreeWidgetItem*> selected = selectedProjectItems();
    // Only the first selected row decides which signal is sent; an empty selection reports lost
    // focus.
    if (!selected.isEmpty() && !isRoot(selected.front()))
        emit renameableItemGotFocus();
    else
        emit renameableItemLostFocus();
}

void CCFListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Delete and F2 are consumed here and never reach QTreeWidget; every other key does.
    case Qt::Key_Delete: deleteSelectedProject(); break;
    case Qt::Key_F2: renameSelectedProject(); break;
    default: QTreeWidget::keyPressEvent(event); break;
    }
}

void CCFListView::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first, so selection has already changed when m_mouse records the press
    // and whether it may start a drag.
    QTreeWidget::mousePressEvent(event);
    const QPoint position = event->position().toPoint();
    m_mouse.Press(position, pressArmsDrag(itemAt(position), position));
}

bool CCFListView::pressArmsDrag(const QTreeWidgetItem* row, const QPoint& position) const
{
    // Nothing is dragged from an empty list or from the root, nor from a project whose name equals
    // the root's label.
    if (!row || !topLevelItem(0) || row->text(kNameColumn) == topLevelItem(0)->text(kNameColumn))
        return false;
    return PressArmsDrag(*this, *row, position);
}

void CCFListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Whether the release is a click is taken from m_mouse before the base handler processes the
    // release; only clicks reach itemSelected.
    const bool isClick = m_mouse.ReleaseIsClick();
    QTreeWidget::mouseReleaseEvent(event);
    if (!isClick)
        return;
    const CListClick click = ClickOfRelease(*this, *event);
    itemSelected(click.button, click.row, click.globalPosition, click.column);
}

void CCFListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // m_mouse learns of the double click after the base handler has emitted itemDoubleClicked,
    // which starts a backup.
    m_mouse.DoubleClick();
}

void CCFListView::mouseMoveEvent(QMouseEvent* event)
{
    // Once m_mouse reports a drag start, the list runs its own drag, and the base handler never
    // sees this move.
    if (m_mouse.MoveStartsDrag(event->position().toPoint())) {
        startDrag();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}
