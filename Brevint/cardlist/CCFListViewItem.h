#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

class QTreeWidget;

// A row of the card project list, and the base of the computer-side list's
// rows. A row is renamed in place: startRename opens the line editor of the
// list's CRenameDelegate, which checks the characters and reports the new
// name when the edit is committed.
class CCFListViewItem : public QTreeWidgetItem
{
public:
    // The card list's root row.
    explicit CCFListViewItem(QTreeWidget* parent);
    // A project row under the root.
    explicit CCFListViewItem(QTreeWidgetItem* parent);
    // A row with its column texts (only the first eight are used).
    CCFListViewItem(QTreeWidget* parent, const QStringList& texts);
    CCFListViewItem(QTreeWidgetItem* parent, const QStringList& texts);

    // Whether the row may be edited; only startRename opens an editor.
    void setRenameEnabled(bool enabled);
    bool renameEnabled() const;
    // Opens the column's line editor, when the row may be renamed and sits in a list.
    virtual void startRename(int column);

    // Free for the rows derived from this one; the card list never sets it.
    void* userPointer() const { return m_userPointer; }
    void setUserPointer(void* pointer) { m_userPointer = pointer; }

    static constexpr int kMaxColumnTexts = 8;

private:
    void setTexts(const QStringList& texts);

    void* m_userPointer = nullptr;
};
