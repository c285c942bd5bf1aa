#pragma once

#include "Brevint/cardlist/CCFListViewItem.h"

#include <QEvent>
#include <QString>

#include <cstdint>

class CHostListView;

// A request to the "Your Host Computer" panel, posted to it: Qt event type
// 1000 + kind, with a folder path.
class CHostListItemSelectEvent : public QEvent
{
public:
    static constexpr int kBaseType = 1000;
    // Add the folder to the browser menu's favourites.
    static constexpr int kAddFavorite = 8;
    // Show the folder, with a history entry.
    static constexpr int kShowFolder = 9;

    CHostListItemSelectEvent(int kind, const QString& path);

    static QEvent::Type TypeOf(int kind) { return static_cast<QEvent::Type>(kBaseType + kind); }

    int kind() const { return m_kind; }
    QString path() const { return m_path; }

private:
    int m_kind;
    QString m_path;
};

// A row of the computer-side list: the root row (the folder shown, its path
// ending with "/"), or under it a folder row or an archive row (a file whose
// name ends in ".opi" in any case). Date and size are read when the row is
// made. Columns: name, "yyyy/MM/dd, hh:mm", size in whole KB (archives only).
//
// QTreeWidgetItem's setText and setExpanded are not virtual, so the file on
// disk is renamed by renameOnDisk and the root is listed by openRoot.
class CHostListItem : public CCFListViewItem
{
public:
    // The root row for a folder path.
    CHostListItem(CHostListView* list, const QString& path);
    // A folder or archive row under the root.
    CHostListItem(CHostListItem* parent, const QString& name, bool archive);

    // Root: its path; others: the parent's fullPath + name, with "/" after a folder's.
    QString fullPath() const;
    // The column-0 texts joined from the root down; a folder's has no trailing "/".
    QString textPath() const;
    QString dateText() const;
    // Has a parent row and is no archive.
    bool isFolder() const { return m_parentRow && !m_archive; }
    bool isArchive() const { return m_archive; }
    bool isRoot() const { return m_root; }
    std::uint32_t size() const { return m_size; }
    CHostListItem* parentRow() const { return m_parentRow; }

    // Only the root row opens: it lists its folder the first time (nothing
    // when the folder cannot be read, and the row stays closed).
    void openRoot();
    // The icon for the root row closed or open; the list calls it as it collapses or expands.
    void showRootOpen(bool open);

    // Why a rename did not happen: kNoProjectName is an archive name that a
    // mixer could not hold as the name of the project restored from it,
    // kTooLong a name longer than a file name in the folder may be.
    enum class ERename { kDone, kRefusedName, kNoProjectName, kTaken, kTooLong, kFailed };
    // Renames the file or folder in its own folder. The name must be one
    // file name (the house's one check), not begin with ".", and survive
    // 8-bit text; an archive's name must also be a name that a console can
    // hold (7-bit). A file that does not end in ".opi" (exactly) gets it.
    // Never overwrites; the name the row has is kept without a word. The
    // row keeps its text until the refresh.
    ERename renameOnDisk(const QString& name);
    // kDone when renameOnDisk would take the name, else why it refuses it.
    ERename checkName(const QString& name) const;
    // The text of the box that tells why renameOnDisk did not rename to `name`.
    QString refusalText(ERename why, const QString& name) const;
    // The path renameOnDisk would give the row; empty when the name is refused.
    QString renamedPath(const QString& name) const;

    // Sets the three column texts from the row's name, date and size again
    // (after an in-place edit, which changes only the text shown).
    void resetTexts();

    static constexpr int kSizeColumn = 2;

private:
    void setItemPixmap(const char* image);
    // The row's path with its own name replaced by `name` (".opi" added to a
    // file's name that does not end in it), unchecked.
    QString pathFor(const QString& name) const;
    void listFolder();

    QString m_name;
    CHostListItem* m_parentRow = nullptr;
    QString m_rootLabel;
    std::uint32_t m_size = 0;
    QString m_dateText;
    bool m_foldersOnly = false;
    bool m_root = false;
    bool m_archive = false;
};
