/*
 * Builds the places menu from fixed folders, a volume list and stored favourites, and keeps a
 * parallel entry list that maps each action's integer id to its folder. The constructor reads the
 * favourites once from the settings, then rebuildMenu fills the menu, and refreshMenu empties and
 * refills it. A chosen action is looked up by id in m_entries and, when its folder still exists,
 * posted to the owner panel as a show-folder event. Favourites change only in memory until
 * saveFavorites writes them back, while removeAllFavs writes every slot at once.
 */
#include "Brevint/browser/CHostBrowserMenu.h"

#include "Brevint/browser/CHostListItem.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/app/CSettings.h"
#include "core/CPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>

namespace
{
const QString kInvalidSlot = QStringLiteral("invalid");

// Kernel and memory file systems: nothing the user keeps archives on.
const QSet<QByteArray>& PseudoFileSystems()
{
    static const QSet<QByteArray> types{
        "proc",    "sysfs",      "devtmpfs", "devpts",  "tmpfs",      "cgroup", "cgroup2",
        "pstore",  "securityfs", "debugfs",  "tracefs", "configfs",   "fusectl", "mqueue",
        "hugetlbfs", "bpf",      "autofs",   "binfmt_misc", "nsfs",   "efivarfs", "rpc_pipefs",
        "ramfs",   "selinuxfs",  "overlay",  "squashfs", "fuse.portal", "fuse.gvfsd-fuse"};
    return types;
}

CHostBrowserMenu::VolumeSource& VolumeSourceSlot()
{
    // One source shared by every menu instance; an empty std::function makes addVolumes fall back
    // to MountedVolumes.
    static CHostBrowserMenu::VolumeSource source;
    return source;
}

QString WithSlash(QString path)
{
    // Normalises paths so that "/media/usb" and "/media/usb/" compare equal in the duplicate check
    // of MountedVolumes.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

CHostBrowserMenu::CHostBrowserMenu(QWidget* parent, CHostListWidget* owner)
    : QMenu(parent)
    , m_volumes(new QMenu(this))
    , m_owner(owner)
{
    CSettings settings;
    for (int slot = 0; slot < CSettings::kFavoriteSlots; ++slot) {
        const QString stored = settings.GetFavorite(slot);
        // A slot holding the "invalid" marker counts as empty; otherwise FolderOf turns the stored
        // value into a folder, and an empty result drops the slot, so m_favorites stays packed
        // with no gaps.
        const QString folder = stored == kInvalidSlot ? QString() : CHostListWidget::FolderOf(stored);
        if (!folder.isEmpty())
            m_favorites.append(folder);
    }
    rebuildMenu();
    connect(this, &QMenu::triggered, this, &CHostBrowserMenu::itemSelected);
}

CHostBrowserMenu::~CHostBrowserMenu()
{
    m_entries.clear();
    m_favorites.clear();
}

QStringList CHostBrowserMenu::MountedVolumes()
{
    QStringList volumes{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || PseudoFileSystems().contains(volume.fileSystemType()))
            continue;
        const QString path = WithSlash(volume.rootPath());
        if (!volumes.contains(path))
            volumes.append(path);
    }
    return volumes;
}

void CHostBrowserMenu::SetVolumeSource(VolumeSource source)
{
    VolumeSourceSlot() = std::move(source);
}

void CHostBrowserMenu::addEntry(QMenu* menu, const QString& label, const QString& path, int id)
{
    QAction* action = menu->addAction(label);
    action->setData(id);
    m_entries.push_back({label, path, id});
}

void CHostBrowserMenu::rebuildMenu()
{
    // Only appends; calling it on a filled menu would repeat every entry, so refreshMenu clears
    // first.
    addEntry(this, QStringLiteral("Home"), QDir::home().path() + QLatin1Char('/'), kHomeId);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        addEntry(this, QStringLiteral("Desktop"), WithSlash(QDir::fromNativeSeparators(desktop)), kDesktopId);
    addSeparator();
    addVolumes();
    addSeparator();
    addFavoriteEntries();
    addSeparator();
    connect(addAction(QStringLiteral("Add Current folder")), &QAction::triggered, this,
            &CHostBrowserMenu::addCurrentFolder);
    connect(addAction(QStringLiteral("Remove All Favorites")), &QAction::triggered, this,
            &CHostBrowserMenu::removeAllFavs);
}

void CHostBrowserMenu::addVolumes()
{
    const VolumeSource& source = VolumeSourceSlot();
    // Ids follow the list position: three volumes get ids 10, 11 and 12, and the submenu reads
    // "Volumes(3)".
    const QStringList volumes = source ? source() : MountedVolumes();
    for (int position = 0; position < volumes.size(); ++position)
        addEntry(m_volumes, volumes[position], volumes[position], kFirstVolumeId + position);
    m_volumes->setTitle(QStringLiteral("Volumes(") + QString::number(volumes.size()) + QLatin1Char(')'));
    addMenu(m_volumes);
}

void CHostBrowserMenu::addFavoriteEntries()
{
    // The id follows the position, so a folder gone missing leaves a gap.
    for (int position = 0; position < m_favorites.size(); ++position) {
        const QString& path = m_favorites[position];
        if (QDir(path).exists())
            addEntry(this, path, path, kFirstFavoriteId + position);
    }
}

void CHostBrowserMenu::refreshMenu()
{
    // The submenu object survives clear() as a child of this menu, so it is emptied and added
    // again instead of being recreated.
    m_volumes->clear();
    clear();
    m_entries.clear();
    rebuildMenu();
}

QAction* CHostBrowserMenu::actionOf(int id) const
{
    // Searches the top menu and the volumes submenu; separators, the submenu's own action and the
    // two command entries carry no data and are skipped by the isValid test.
    for (const QMenu* menu : {static_cast<const QMenu*>(this), static_cast<const QMenu*>(m_volumes)})
        for (QAction* action : menu->actions())
            if (action->data().isValid() && action->data().toInt() == id)
                return action;
    return nullptr;
}

void CHostBrowserMenu::itemSelected(QAction* action)
{
    // By id: a path's "&" would change the action's text.
    if (!action || !action->data().isValid())
        return;
    const int id = action->data().toInt();
    // Example: the favourite at position 2 has id 52; the entry with that id is found in
    // m_entries, and a folder deleted since the menu was built is not opened.
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                    [id](const CHostMenuEntry& e) { return e.id == id; });
    if (entry != m_entries.end() && !entry->path.isEmpty() && QDir(entry->path).exists())
        openFolder(entry->path);
}

void CHostBrowserMenu::openFolder(const QString& path)
{
    // Posted rather than called, so the panel handles the request later from the event loop; a
    // null owner means nothing is sent.
    if (m_owner)
        QCoreApplication::postEvent(m_owner, new CHostListItemSelectEvent(CHostListItemSelectEvent::kShowFolder, path));
}

void CHostBrowserMenu::addCurrentFolder()
{
    // Rejects a null path, a path of one character such as "/", and a folder already among the
    // favourites; the new favourite is held only in memory until saveFavorites.
    const QString path = m_owner->currentDir();
    if (path.isNull() || path.size() <= 1 || m_favorites.contains(path))
        return;
    if (QDir(path).exists())
        addFavorite(path);
}

void CHostBrowserMenu::addFavorite(const QString& path)
{
    // Once every settings slot is taken, the new folder is refused with a message instead of
    // replacing one.
    if (m_favorites.size() >= CSettings::kFavoriteSlots) {
        m_owner->prompt().Tell(CPrompt::EIcon::kInformation, QStringLiteral("Browser Menu"),
                               QStringLiteral("The Browser Menu holds five favorites. "
                                              "Remove them to add another."));
        return;
    }
    m_favorites.append(path);
}

void CHostBrowserMenu::removeAllFavs()
{
    // Every slot, also those whose folder was missing at start: none may return.
    CSettings settings;
    for (int slot = 0; slot < CSettings::kFavoriteSlots; ++slot)
        settings.SetFavorite(kInvalidSlot, slot);
    m_favorites.clear();
}

void CHostBrowserMenu::saveFavorites()
{
    CSettings settings;
    // Example: two favourites are written to slots 0 and 1, and "invalid" goes to the remaining
    // slots, so folders from an earlier session do not reappear.
    for (int slot = 0; slot < CSettings::kFavoriteSlots; ++slot)
        settings.SetFavorite(slot < m_favorites.size() ? m_favorites[slot] : kInvalidSlot, slot);
}
