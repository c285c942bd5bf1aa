/*
 * Checks the project information box: its three labels and memo field with their texts, geometries
 * and normal-weight 8 point Arial font, the order of its direct children, and how setName builds
 * the name label's text.
 */
#include "Brevint/mainwindow/CProjectInfoBox.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(ProjectInfoBoxTest, LinesTheirTextsFontAndPlaces)
{
    QWidget parent;
    CProjectInfoBox box(&parent);
    EXPECT_EQ(box.parentWidget(), &parent);
    // Unlike the mixer information box, this box has no title.
    EXPECT_TRUE(box.title().isEmpty());

    const struct
    {
        QLabel* label;
        const char* text;
        QRect geometry;
    } lines[] = {
        {box.nameLabel(), "Name: No Project selected", {10, 15, 240, 20}},
        {box.detailLabel(), "Detail info comes here", {10, 35, 240, 20}},
        {box.memoCaption(), "Memo:", {10, 55, 50, 20}},
    };
    for (const auto& line : lines) {
        EXPECT_EQ(line.label->text(), QString::fromLatin1(line.text));
        EXPECT_EQ(line.label->geometry(), line.geometry) << line.text;
        EXPECT_EQ(line.label->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(line.label->font().pointSize(), 8);
        EXPECT_EQ(line.label->font().weight(), QFont::Normal);
    }
    // The memo field starts empty and sits right of the 50 wide Memo caption: 10 + 50 = 60.
    EXPECT_TRUE(box.memoField()->text().isEmpty());
    EXPECT_EQ(box.memoField()->geometry(), QRect(60, 55, 200, 20));
    // Declaration order is the order of the children.
    const QList<QWidget*> children = box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children[0], box.nameLabel());
    EXPECT_EQ(children[3], box.memoField());
}

TEST(ProjectInfoBoxTest, SetNameFollowsThePrefixWithoutASpace)
{
    CProjectInfoBox box(nullptr);
    // setName appends the name right after "Name:", so a leading space in the name is the only
    // space shown.
    box.setName(QStringLiteral(" Song 1"));
    EXPECT_EQ(box.nameLabel()->text(), QStringLiteral("Name: Song 1"));
    box.setName(QStringLiteral("X"));
    EXPECT_EQ(box.nameLabel()->text(), QStringLiteral("Name:X"));
}
