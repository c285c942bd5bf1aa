#pragma once

#include "Brevint/browser/CHostMenuEntry.h"

#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CHostListWidget;
class QAction;

// The places menu behind the Browse button: "Home", "Desktop" (when that
// folder exists), "Volumes(n)" with the root folder and the mounted volumes,
// the favourites whose folders exist, "Add Current folder" and "Remove All
// Favorites". Choosing a folder entry asks the owner panel to show it
// (CHostListItemSelectEvent::kShowFolder). The favourites are read from the
// settings "/hbrowser/fav/0" to "/hbrowser/fav/4" when the menu is made, each
// as the folder it names, ending with "/" (a slot naming no folder is
// skipped), and written back by saveFavorites; five are kept at most.
class CHostBrowserMenu : public QMenu
{
    Q_OBJECT

public:
    enum EId { kHomeId = 1, kDesktopId = 3, kFirstVolumeId = 10, kFirstFavoriteId = 50 };

    // Where the volumes come from: folder paths ending with "/".
    using VolumeSource = std::function<QStringList()>;

    CHostBrowserMenu(QWidget* parent, CHostListWidget* owner);
    ~CHostBrowserMenu() override;

    // "/" first, then every mounted volume that is no pseudo file system.
    static QStringList MountedVolumes();
    // Replaces the volume source for every menu (null: the mounted volumes).
    static void SetVolumeSource(VolumeSource source);

    // Fills the empty menu and entries.
    void rebuildMenu();
    // Empties the menu, its volumes submenu and the entries, then rebuilds.
    void refreshMenu();
    // Appends the folder to the favourites; refused, with a message, when
    // five are held already (only five slots are read back).
    void addFavorite(const QString& path);
    // Writes every favourite to its slot and "invalid" to the slots above.
    void saveFavorites();

    const std::vector<CHostMenuEntry>& entries() const { return m_entries; }
    const QStringList& favorites() const { return m_favorites; }
    QMenu* volumesMenu() const { return m_volumes; }
    // The action of the folder entry with that id, or null.
    QAction* actionOf(int id) const;

public slots:
    void openFolder(const QString& path);
    void itemSelected(QAction* action);
    void addCurrentFolder();
    void removeAllFavs();
    void nullSlot() {}

private:
    void addEntry(QMenu* menu, const QString& label, const QString& path, int id);
    void addVolumes();
    void addFavoriteEntries();

    QMenu* m_volumes;
    CHostListWidget* m_owner;
    std::vector<CHostMenuEntry> m_entries;
    QStringList m_favorites;
};
