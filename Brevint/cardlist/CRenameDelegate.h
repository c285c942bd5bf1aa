#pragma once

#include <QRegularExpression>
#include <QStyledItemDelegate>

class QTreeWidget;
class QTreeWidgetItem;

// The in-place rename of a list's rows (the card list's and the computer-side
// list's). Its line editor admits one or more characters, none of
// \ / : * ? " < > | (the names must work on the card and on the computer).
// itemRenamed is emitted once for every committed edit, after the row holds
// the new text, whether or not the text changed; a cancelled edit (Escape)
// and an edit left without an acceptable text emit nothing.
class CRenameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:

    // Becomes the list's item delegate; the list owns it.
    explicit CRenameDelegate(QTreeWidget* list);

    // The editor's pattern: one or more characters, none of the reserved ones.
    static QRegularExpression NameExpression();

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    void itemRenamed(QTreeWidgetItem* item, int column, const QString& text);

private:
    QTreeWidget* m_list;
};
