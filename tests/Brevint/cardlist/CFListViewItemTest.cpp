/*
 * Checks that a card list row built from nine texts keeps the first eight in columns 0 to 7,
 * leaves column 8 empty, starts with a null user pointer, and can be made a child of another row.
 */
#include "Brevint/cardlist/CCFListViewItem.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(CFListViewItemTest, KeepsAtMostEightColumnTextsAndNoPointer)
{
    QTreeWidget list;
    list.setColumnCount(9);
    QStringList texts;
    for (int column = 0; column < 9; ++column)
        texts << QString::number(column);
    auto* row = new CCFListViewItem(&list, texts);
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(row->text(column), texts[column]);
    EXPECT_TRUE(row->text(8).isEmpty());
    EXPECT_EQ(row->userPointer(), nullptr);
    auto* child = new CCFListViewItem(row, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(child->parent(), row);
    EXPECT_EQ(child->text(1), QStringLiteral("y"));
}
