#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class CHostBrowserMenu;
class CHostListItem;
class CHostListView;
class CPrompt;
class QMenu;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The "Your Host Computer" panel: a tool bar with Back, Forward, Up and
// Browse above the archive list. It decides which folder the list shows,
// keeps a history of shown folders (at most 31) for Back, Forward and their
// held-down menus, and carries out the list's and the browser menu's
// requests (CHostListItemSelectEvent::kAddFavorite: add a favourite;
// kShowFolder: show a folder).
class CHostListWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxHistoryBeforePush = 30;

    // A start folder that is no folder (gone, a file) shows the home folder
    // instead; the history still starts with the given path.
    CHostListWidget(QWidget* parent, const QString& startFolder, const QString& name, bool compact);
    ~CHostListWidget() override;

    // The folder a path names, as the panel shows folders: ending with "/"
    // however it was given (a stored "/home/u/music" is "/home/u/music/").
    // Empty when the path names no folder: gone, a file, or empty.
    static QString FolderOf(const QString& path);

    // The folder shown (the root row's fullPath), ending with "/".
    QString currentDir() const;
    // Lists the shown folder again; the history does not change.
    void refresh();
    // Shows the folder when it is one; the history is the caller's.
    void setDirectory(const QString& path);
    void pushHistory(const QString& path);

    CHostListView* listView() const { return m_list; }
    CHostBrowserMenu* browserMenu() const { return m_browserMenu; }
    QToolButton* backButton() const { return m_backButton; }
    QToolButton* forwardButton() const { return m_forwardButton; }
    QToolButton* upButton() const { return m_upButton; }
    QToolButton* browseButton() const { return m_browseButton; }
    QMenu* backPopup() const { return m_backPopup; }
    QMenu* forwardPopup() const { return m_forwardPopup; }
    const QStringList& history() const { return m_history; }
    int historyIndex() const { return m_historyIndex; }

    // The questions of the list and the menu; by default real boxes.
    void setPrompt(CPrompt* prompt);
    CPrompt& prompt() const;

    // The list's operations, for the main window.
    void renameSelectedItem();
    void deleteSelectedFiles();
    void editSelectedMemo();
    // The selected rows' full paths, in list order.
    QStringList selectedFullPaths() const;
    void setListDisabled(bool disabled);
    void saveFavoritesOfMenu();

public slots:
    void menuClicked();
    void backButtonClicked();
    void forwardButtonClicked();
    void upButtonClicked();
    void recallHistoryIn(int index);
    void updateBackMenu();
    void updateFwdMenu();

protected:
    void customEvent(QEvent* event) override;

private:
    void createToolBar();
    void createListView(const QString& startFolder);
    void setStartDir(const QString& path);
    void showRoot(const QString& path);
    void updateButtons();
    void fillHistoryMenu(QMenu* menu, int first, int last, int step);

    QVBoxLayout* m_layout;
    QWidget* m_toolBarHolder = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QToolButton* m_browseButton = nullptr;
    QToolButton* m_upButton = nullptr;
    CHostListView* m_list = nullptr;
    CHostListItem* m_rootRow = nullptr;
    QMenu* m_backPopup = nullptr;
    QMenu* m_forwardPopup = nullptr;
    CHostBrowserMenu* m_browserMenu = nullptr;
    QString m_name;
    bool m_compact;
    int m_historyIndex = 0;
    QStringList m_history;
};
