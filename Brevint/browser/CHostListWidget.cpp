/*
 * Builds the host panel: a strip-textured tool bar of Back, Forward, Up and Browse above a
 * CHostListView, and decides which folder the list shows. Every folder change ends in showRoot,
 * which deletes the old root row and builds a new one, so rows of a previous root do not survive a
 * change. Up and kShowFolder requests push a path onto m_history, while Back, Forward and their
 * menus only move m_historyIndex. setDirectory never touches the history and ends by re-enabling
 * the buttons from the index and the shown root.
 */
#include "Brevint/browser/CHostListWidget.h"

#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/browser/CHostListItem.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/common/TextureBackground.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const QString kImages = QStringLiteral(":/Brevint/images/");

// With a disabled image the icon shows it while the button is disabled; without one Qt derives the
// disabled look from the normal image.
QIcon ButtonIcon(const char* image, const char* disabledImage)
{
    QIcon icon(kImages + QString::fromLatin1(image));
    if (disabledImage)
        icon.addFile(kImages + QString::fromLatin1(disabledImage), QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

// QDir::homePath has no trailing slash, so one is added to match the form FolderOf returns.
QString HomeFolder() { return QDir::homePath() + QLatin1Char('/'); }
} // namespace

CHostListWidget::CHostListWidget(QWidget* parent, const QString& startFolder, const QString& name, bool compact)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_name(name)
    , m_compact(compact)
{
    SetStripTextureBackground(*this);
    createToolBar();
    createListView(startFolder);
    // The history starts with the path as given even when setStartDir fell back to home, so a
    // later Back returns to that path, shown only if it is a folder by then.
    m_history.clear();
    pushHistory(startFolder);
    updateButtons();
}

CHostListWidget::~CHostListWidget() = default;

void CHostListWidget::createToolBar()
{
    m_layout->addSpacing(9);
    m_toolBarHolder = new QWidget(this);
    SetStripTextureBackground(*m_toolBarHolder);
    auto* holderLayout = new QHBoxLayout(m_toolBarHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(m_toolBarHolder);
    m_toolBar->setContentsMargins(0, 0, 0, 0);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(48, 48));
    holderLayout->addWidget(m_toolBar);

    m_browserMenu = new CHostBrowserMenu(m_toolBarHolder, this);
    m_backPopup = new QMenu(this);
    m_forwardPopup = new QMenu(this);
    connect(m_backPopup, &QMenu::aboutToShow, this, &CHostListWidget::updateBackMenu);
    connect(m_forwardPopup, &QMenu::aboutToShow, this, &CHostListWidget::updateFwdMenu);

    const auto button = [this](const char* image, const char* disabledImage, const char* text, void (CHostListWidget::*slot)()) {
        auto* toolButton = new QToolButton(m_toolBar);
        toolButton->setIcon(ButtonIcon(image, disabledImage));
        toolButton->setText(QString::fromLatin1(text));
        toolButton->setToolTip(QString::fromLatin1(text));
        connect(toolButton, &QToolButton::clicked, this, slot);
        m_toolBar->addWidget(toolButton);
        return toolButton;
    };
    // Back and Forward run their slot on a click; held down they show their popup, refilled from
    // the history on aboutToShow.
    m_backButton = button("back48.png", "back_disabled48.png", "Back", &CHostListWidget::backButtonClicked);
    m_backButton->setMenu(m_backPopup);
    m_backButton->setPopupMode(QToolButton::DelayedPopup);
    m_forwardButton = button("forward48.png", "forward_disabled48.png", "Forward", &CHostListWidget::forwardButtonClicked);
    m_forwardButton->setMenu(m_forwardPopup);
    m_forwardButton->setPopupMode(QToolButton::DelayedPopup);
    m_upButton = button("up48.png", nullptr, "Up", &CHostListWidget::upButtonClicked);
    m_toolBar->addSeparator();
    m_browseButton = button("history48.png", nullptr, "Browse", &CHostListWidget::menuClicked);
    m_browseButton->setMenu(m_browserMenu);
    // The button opens the menu itself and sends no clicked: the menu is
    // rebuilt as it is about to show.
    m_browseButton->setPopupMode(QToolButton::InstantPopup);
    connect(m_browserMenu, &QMenu::aboutToShow, this, &CHostListWidget::menuClicked);

    m_toolBarHolder->setMinimumHeight(66);
    m_toolBarHolder->setMinimumWidth(400);
    m_layout->addWidget(m_toolBarHolder);
    m_layout->addSpacing(10);
}

void CHostListWidget::createListView(const QString& startFolder)
{
    // false: the list shows archives as well as folders.
    m_list = new CHostListView(this, false);
    m_list->setGeometry(0, 0, 50, 100);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date Modified"), QStringLiteral("Size")});
    m_list->header()->setSortIndicatorShown(true);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->setIndentation(20);
    // Comes after setHeaderLabels so that showRoot's column-resizing loop sees all three columns.
    setStartDir(startFolder);
    m_layout->addWidget(m_list);
}

QString CHostListWidget::FolderOf(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

void CHostListWidget::setStartDir(const QString& path)
{
    const QString folder = FolderOf(path);
    showRoot(folder.isEmpty() ? HomeFolder() : folder);
    // Only the starting root row is selected; later changes through setDirectory select nothing.
    m_rootRow->setSelected(true);
    m_list->setAllColumnsShowFocus(true);
}

void CHostListWidget::showRoot(const QString& path)
{
    // Deleting the root row takes its children with it; on the first call it is null and delete
    // does nothing.
    delete m_rootRow;
    m_rootRow = new CHostListItem(m_list, path);
    m_rootRow->openRoot();
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    // Backups started elsewhere now go to the new folder until a folder row is pressed.
    m_list->setCurrentPath(path);
}

void CHostListWidget::setDirectory(const QString& path)
{
    // A path that is no folder leaves the rows as they are, but the buttons are still updated from
    // the current history index.
    const QString folder = FolderOf(path);
    if (!folder.isEmpty())
        showRoot(folder);
    updateButtons();
}

void CHostListWidget::refresh()
{
    // Lists the root row's column-0 text again; if that folder has vanished the old rows stay on
    // screen.
    setDirectory(m_rootRow->text(0));
}

QString CHostListWidget::currentDir() const
{
    return m_rootRow->fullPath();
}

void CHostListWidget::pushHistory(const QString& path)
{
    // Forward entries past the current index are dropped first; the min keeps the start inside an
    // empty list. Example: [a,b,c] at index 0, push d gives [a,d] at index 1.
    m_history.erase(m_history.begin() + std::min<qsizetype>(m_historyIndex + 1, m_history.size()), m_history.end());
    // With more than 30 entries the oldest goes before the append, so at most 31 remain; the index
    // is then set to the last entry either way.
    if (m_history.size() > kMaxHistoryBeforePush)
        m_history.removeFirst();
    m_history.append(path);
    m_historyIndex = static_cast<int>(m_history.size()) - 1;
}

void CHostListWidget::updateButtons()
{
    // Back is off only at index 0; Up is off when the shown root has no parent, as at the
    // filesystem root.
    m_backButton->setEnabled(m_historyIndex != 0);
    m_forwardButton->setEnabled(m_historyIndex + 1 < m_history.size());
    QDir parent(m_list->rootPath());
    m_upButton->setEnabled(parent.cdUp());
}

void CHostListWidget::backButtonClicked()
{
    // A null neighbour blocks the move; otherwise only the index moves and no entry is pushed.
    if (m_historyIndex > 0 && !m_history[m_historyIndex - 1].isNull()) {
        --m_historyIndex;
        setDirectory(m_history[m_historyIndex]);
    }
}

void CHostListWidget::forwardButtonClicked()
{
    if (m_historyIndex + 1 < m_history.size() && !m_history[m_historyIndex + 1].isNull()) {
        ++m_historyIndex;
        setDirectory(m_history[m_historyIndex]);
    }
}

void CHostListWidget::upButtonClicked()
{
    const QString root = m_list->rootPath();
    QDir folder(root);
    // Example: root /home/u/music/ goes up to /home/u, which gets its slash back before it is
    // pushed and shown.
    if (root.isEmpty() || !folder.cdUp())
        return;
    QString path = folder.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    pushHistory(path);
    setDirectory(path);
}

void CHostListWidget::recallHistoryIn(int index)
{
    if (index < 0 || index >= m_history.size())
        return;
    // The index is taken even for a null entry, which then changes nothing on screen.
    m_historyIndex = index;
    if (!m_history[index].isNull())
        setDirectory(m_history[index]);
}

void CHostListWidget::fillHistoryMenu(QMenu* menu, int first, int last, int step)
{
    menu->clear();
    // Runs from first to last inclusive in either direction; an empty range yields an empty menu,
    // e.g. at index 0 Back's loop starts at -1, which equals last + step, and stops at once.
    for (int index = first; index != last + step; index += step) {
        if (index < 0 || index >= m_history.size() || m_history[index].isNull())
            continue;
        QAction* entry = menu->addAction(m_history[index]);
        entry->setData(index);
        // The clear at the top deletes these menu-owned actions and their connections on each
        // rebuild.
        connect(entry, &QAction::triggered, this, [this, index] { recallHistoryIn(index); });
    }
}

void CHostListWidget::updateBackMenu()
{
    // Older entries, nearest first.
    fillHistoryMenu(m_backPopup, m_historyIndex - 1, 0, -1);
}

void CHostListWidget::updateFwdMenu()
{
    fillHistoryMenu(m_forwardPopup, m_historyIndex + 1, static_cast<int>(m_history.size()) - 1, 1);
}

void CHostListWidget::menuClicked()
{
    m_browserMenu->refreshMenu();
}

void CHostListWidget::customEvent(QEvent* event)
{
    // Custom events of other types are ignored.
    const auto* request = dynamic_cast<const CHostListItemSelectEvent*>(event);
    if (!request)
        return;
    const QString path = request->path();
    if (request->kind() == CHostListItemSelectEvent::kAddFavorite) {
        // A favourite is added only for a path that exists at that moment.
        if (!path.isNull() && QDir(path).exists())
            m_browserMenu->addFavorite(path);
    } else if (request->kind() == CHostListItemSelectEvent::kShowFolder) {
        // The path enters the history before setDirectory checks that it is a folder.
        pushHistory(path);
        setDirectory(path);
    }
}

void CHostListWidget::setPrompt(CPrompt* prompt)
{
    // The prompt is held by the list only and must outlive it.
    m_list->setPrompt(prompt);
}

CPrompt& CHostListWidget::prompt() const
{
    return m_list->prompt();
}

void CHostListWidget::renameSelectedItem() { m_list->renameSelectedItem(); }
void CHostListWidget::deleteSelectedFiles() { m_list->deleteSelectedFiles(); }
void CHostListWidget::editSelectedMemo() { m_list->editSelectedMemo(); }
void CHostListWidget::setListDisabled(bool disabled) { m_list->setDisabled(disabled); }
void CHostListWidget::saveFavoritesOfMenu() { m_browserMenu->saveFavorites(); }

QStringList CHostListWidget::selectedFullPaths() const
{
    QStringList paths;
    for (const CHostListItem* row : m_list->selectedRows())
        paths.append(row->fullPath());
    return paths;
}
