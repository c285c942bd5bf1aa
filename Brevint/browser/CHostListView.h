#pragma once

#include "Brevint/common/ListMouse.h"
#include "link/MixerToken.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

class CArchiveTransfers;
class CCFListView;
class CHostListItem;
class CPrompt;
class CRenameDelegate;
class QMenu;
class QMimeData;
class QTimer;

// The archive list of the "Your Host Computer" panel: one root row for the
// folder shown and under it that folder's sub-folders and project archives.
// Here the user renames (second click, F2), deletes (Delete, the popup) and
// edits the memo of archives, drags archives onto the card list (a restore,
// handled there) and drops card projects (a backup into the folder under the
// drop). The panel decides which folder is shown; the list asks it to show
// another or to add a favourite by posting a CHostListItemSelectEvent to its
// parent widget. After a rename, a delete question or "Refresh" it posts the
// CProjectEvent::kArchiveListChanged "Item renamed" to the main widget,
// which refreshes the panel.
class CHostListView : public QTreeWidget
{
    Q_OBJECT

public:
    // Popup entries; 0 (rename) is offered by no popup.
    enum EPopupId { kPopupRename = 0, kPopupRefresh = 1, kPopupDelete = 2, kPopupMemo = 3, kPopupFavorite = 20 };
    static constexpr int kHoverMilliseconds = 750;
    // Above this many archives the delete asks with the list dialog.
    static constexpr int kMaxBoxDeleteLines = 20;

    CHostListView(QWidget* parent, bool foldersOnly);
    ~CHostListView() override;

    bool foldersOnly() const { return m_foldersOnly; }

    // The root row, or null.
    CHostListItem* rootItem() const;
    // Every selected row, in list order.
    QList<CHostListItem*> selectedRows() const;
    // textPath of the root row; empty without one.
    QString rootPath() const;

    // Where backups started from the main window or the card list go: the
    // folder shown, or the folder row last pressed or clicked.
    QString currentPath() const { return m_currentPath; }
    void setCurrentPath(const QString& path) { m_currentPath = path; }

    // The card list of the same main window: drags from its viewport are
    // backups; its console is the one archives are restored to.
    void setCardList(CCFListView* cardList);
    CCFListView* cardList() const;
    // The card list's console, -1 without one.
    tToken pairedConsoleToken() const;

    // Questions and messages; by default real boxes. Must outlive the list.
    void setPrompt(CPrompt* prompt) { m_prompt = prompt; }
    CPrompt& prompt() const;
    // Backups and restores; by default the project manager. Must outlive the list.
    void setTransfers(CArchiveTransfers* transfers);
    CArchiveTransfers& transfers() const { return *m_transfers; }

    void renameSelectedItem();
    void deleteSelectedFiles();
    void editSelectedMemo();

    // What a drag of the selection carries: the selected archives that exist, as file URLs.
    QMimeData* dragPayload() const;
    // Whether the list takes data from that source at all: URLs, or the card list's drag.
    bool canDecode(const QMimeData* data, const QObject* source) const;
    // A drop onto a row (null: below every row). From the card list: a backup
    // of its selected projects into the folder the row stands for. From
    // another program: a note of the archives, nothing copied. False when
    // the data is refused.
    bool dropData(const QMimeData* data, const QObject* source, QTreeWidgetItem* row, Qt::DropAction action);
    // Where card projects dropped onto the row are backed up.
    QString dropDestination(const QTreeWidgetItem* row) const;

    // The popup shown last (a child of the list), or null.
    QMenu* popupMenu() const { return m_popup; }
    // The row the hover timer will open, and whether the timer runs.
    CHostListItem* hoverRow() const;
    bool hoverTimerActive() const;

signals:
    void folderSelected(const QString& path);

public slots:
    void setDir(const QString& path);
    void slotFolderSelected(QTreeWidgetItem* row);
    void slotFolderDoubleClicked(QTreeWidgetItem* row);
    void openFolder();
    void itemSelected(int button, QTreeWidgetItem* row, const QPoint& globalPosition, int column);
    void sendProjectRequested();
    void listItemRenamed(QTreeWidgetItem* row, int column, const QString& text);
    void popupMenuSelected(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The list starts its own drags from mouseMoveEvent.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    bool isCardListSource(const QObject* source) const;
    void startOwnDrag();
    void hoverOver(QTreeWidgetItem* row);
    void showPopup(QTreeWidgetItem* row, const QPoint& globalPosition);
    void postRefresh() const;
    void renameRow(CHostListItem* row, const QString& name);
    bool confirmDelete(const QStringList& names);

    bool m_foldersOnly;
    // A row of the root being replaced must not be opened later.
    QPersistentModelIndex m_hoverRow;
    QTimer* m_hoverTimer;
    CListMouse m_mouse;
    QString m_currentPath;
    QString m_lastClicked;
    QPointer<CCFListView> m_cardList;
    CRenameDelegate* m_renameDelegate;
    QMenu* m_popup = nullptr;
    CPrompt* m_prompt = nullptr;
    mutable std::unique_ptr<CPrompt> m_ownPrompt;
    CArchiveTransfers* m_transfers;
};
