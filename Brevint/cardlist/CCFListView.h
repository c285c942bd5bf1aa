#pragma once

#include "Brevint/common/ListMouse.h"
#include "link/MixerToken.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

class CCFListViewItem;
class CMainWindow;
class CPrompt;
class CRenameDelegate;
class QMenu;
class QMimeData;
class QTemporaryFile;

// The card project list: one root row for the shown console's card and one
// row per project on it. From here the user renames (second click, F2, the
// popup), deletes (Delete, the popup), backs up (double click, a drag to the
// computer-side list), restores (a drop of archives) and edits a project's
// memo. The list only reads the project manager's data and calls its
// operations; every card action does nothing unless the console has a
// record whose state is idle.
//
// Its object name "CFListView" lets the computer-side list recognise drags
// that come from here: their source is this list's viewport, and the names
// travel under kProjectNamesMimeType (DraggedProjectNames reads them).
class CCFListView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr const char* kProjectNamesMimeType = "application/x-orvant-card-project-names";
    // The columns, left to right: a project's name (the root row shows the
    // card there) and its date. Their header texts and what a project row
    // shows in each are listed once, in the source; a column sorts by the
    // texts its rows show.
    enum EColumn { kNameColumn = 0, kDateColumn = 1, kColumnCount = 2 };

    CCFListView(QWidget* parent, CMainWindow* mainWindow);
    ~CCFListView() override;

    tToken mixerToken() const { return m_token; }
    // Shows the console's card: clear, then fillProjectList.
    void setMixerToken(tToken token);
    // Adds the rows of the console's card (the caller clears the list first);
    // nothing unless the console is ready and its project list complete.
    void fillProjectList();

    // The selected rows in list order, or every row (the root first).
    QList<QTreeWidgetItem*> selectedProjectItems(bool all = false) const;
    // The row names a locked project of the console (case-sensitive).
    bool isProtected(const QTreeWidgetItem* row) const;
    bool isAnySelectedProtected(const QList<QTreeWidgetItem*>& rows) const;

    void renameSelectedProject();
    void fetchProjectMemo();

    // The names of the selected rows, for a drag.
    QMimeData* dragPayload() const;
    // The names a drag from the card list carries; empty for other data.
    static QStringList DraggedProjectNames(const QMimeData* data);
    // Whether a drop of this data would be taken: a URI list, and the shown
    // console in the registry and ready.
    bool acceptsDrop(const QMimeData* data) const;
    // The archives a drop restores: the local files of the URI list (or,
    // without one, the computer-side list's selected files) that end in
    // ".opi" in any case.
    QStringList droppedArchives(const QMimeData* data) const;
    // A drop's handling: false when refused; otherwise the kept archives go
    // to the restore.
    bool dropArchives(const QMimeData* data);

    // The memo member the card gets: a header for that card path (without its
    // leading slash), the text's Latin-1 bytes, zeros up to the next block
    // (a whole block when the text fills its blocks exactly).
    static QByteArray MemoArchiveMember(const QString& cardPath, const QString& text, qint64 secondsSince1970);
    // The card path of a project's memo, empty for an unknown model.
    static QString MemoCardPath(int mixerModel, const QString& projectName);

    // The date column: 2007/5/03, 09:05.
    static QString DateText(int yearMinus2000, int month, int day, int hour, int minute);

    // The popup shown last (a child of the list), or null.
    QMenu* popupMenu() const { return m_popup; }
    // A memo transfer is under way (downloading, editing or uploading).
    bool isMemoBusy() const { return m_memoPhase != EMemoPhase::kIdle; }
    QString memoLocalPath() const;

signals:
    void renameableItemLostFocus();
    void renameableItemGotFocus();

public slots:
    void deleteSelectedProject();
    void ProcessTransferredFile(int command, bool failed);
    void itemSelected(int button, QTreeWidgetItem* row, const QPoint& globalPosition, int column);
    void getProjEntryInfoRequested(int id);
    void slotItemDoubleClicked(QTreeWidgetItem* row);
    void listItemRenamed(QTreeWidgetItem* row, int column, const QString& text);
    void handleSelectionChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class EMemoPhase { kIdle, kDownloading, kEditing, kUploading };

    // The console has a record and it is idle: card actions may start.
    bool isConsoleIdle() const;
    bool isConsoleReady() const;
    bool isRoot(const QTreeWidgetItem* row) const;
    bool isCurrentProject(const QTreeWidgetItem* row) const;
    CPrompt& prompt() const;
    // Remembers the row's name as the rename's old name and opens its editor.
    void startEdit(QTreeWidgetItem* row);
    void showPopup(const QPoint& globalPosition);
    bool pressArmsDrag(const QTreeWidgetItem* row, const QPoint& position) const;
    void startDrag();
    void editMemo(const QString& text);
    void uploadMemo(const QString& text);
    void readDownloadedMemo();
    // Every way out of a memo transfer: the temporary file removed.
    void endMemo();

    tToken m_token = kNoToken;
    CMainWindow* m_mainWindow;
    CRenameDelegate* m_renameDelegate;
    QMenu* m_popup = nullptr;
    CListMouse m_mouse;
    QString m_rememberedName;

    EMemoPhase m_memoPhase = EMemoPhase::kIdle;
    std::unique_ptr<QTemporaryFile> m_memoFile;
    QString m_memoCardPath;
    int m_memoDownloadId = 0;
    int m_memoUploadId = 0;
};
