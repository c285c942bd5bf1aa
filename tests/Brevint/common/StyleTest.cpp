/*
 * Checks CBVTStyle: the six layout margin and spacing metrics report zero and a real nested layout
 * picks them up, other metrics come from a Fusion base style, and a QMessageBox styled with it
 * still gets margins at least Fusion's left margin and nonzero spacing.
 */
#include "Brevint/common/CBVTStyle.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TEST(CBVTStyleTest, LayoutsStartWithNoMarginsAndNoSpacing)
{
    CBVTStyle style;
    for (QStyle::PixelMetric metric :
         {QStyle::PM_LayoutLeftMargin, QStyle::PM_LayoutTopMargin, QStyle::PM_LayoutRightMargin,
          QStyle::PM_LayoutBottomMargin, QStyle::PM_LayoutHorizontalSpacing, QStyle::PM_LayoutVerticalSpacing})
        EXPECT_EQ(style.pixelMetric(metric), 0) << metric;

    QWidget top;
    top.setStyle(&style);
    auto* outer = new QVBoxLayout(&top);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    row->addWidget(new QPushButton(QStringLiteral("a")));
    row->addWidget(new QPushButton(QStringLiteral("b")));
    // adjustSize activates the layouts, so the margins and spacing read below are the ones taken
    // from the style.
    top.adjustSize();
    EXPECT_EQ(outer->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(outer->spacing(), 0);
    EXPECT_EQ(row->spacing(), 0);
}

TEST(CBVTStyleTest, EverythingElseIsFusion)
{
    CBVTStyle style;
    ASSERT_NE(style.baseStyle(), nullptr);
    EXPECT_EQ(style.baseStyle()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent), style.baseStyle()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // A nonzero button margin shows the zeroing is limited to layout metrics.
    EXPECT_GT(style.pixelMetric(QStyle::PM_ButtonMargin), 0);
}

TEST(CBVTStyleTest, MessageBoxesKeepReadableMargins)
{
    CBVTStyle style;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Warning"), QStringLiteral("Some text"), QMessageBox::Ok);
    box.setStyle(&style);
    box.ensurePolished();
    box.adjustSize();
    ASSERT_NE(box.layout(), nullptr);
    const QMargins margins = box.layout()->contentsMargins();
    // Fusion's left layout margin is the reference for all four sides of the box.
    const int fusion = style.baseStyle()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    EXPECT_GT(fusion, 0);
    EXPECT_GE(margins.left(), fusion);
    EXPECT_GE(margins.top(), fusion);
    EXPECT_GE(margins.right(), fusion);
    EXPECT_GE(margins.bottom(), fusion);
    EXPECT_GT(box.layout()->spacing(), 0);
}
