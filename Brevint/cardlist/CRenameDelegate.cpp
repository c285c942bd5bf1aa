#include "Brevint/cardlist/CRenameDelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace
{
// Kept out of the header: moc does not read raw string literals.
const char* const kNamePattern = R"([^\\/:*?"<>|]+)";
} // namespace

CRenameDelegate::CRenameDelegate(QTreeWidget* list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
    list->setItemDelegate(this);
}

QRegularExpression CRenameDelegate::NameExpression()
{
    return QRegularExpression(QString::fromLatin1(kNamePattern));
}

QWidget* CRenameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new QRegularExpressionValidator(NameExpression(), line));
    return editor;
}

void CRenameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The validator holds back Return on an unacceptable text, but a focus
    // change still commits: such a text never reaches the row.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->hasAcceptableInput())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
    if (QTreeWidgetItem* item = m_list->itemFromIndex(index))
        emit const_cast<CRenameDelegate*>(this)->itemRenamed(item, index.column(), item->text(index.column()));
}
