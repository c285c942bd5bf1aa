/*
 * Checks a meter row: a header with an expansion button over a body holding one CMeter of channel
 * groups, a caption above each group and an optional master pair captioned "L R". Caption
 * positions and widths are checked against the meter's own MeterX() layout. Expanding and
 * collapsing is checked through clicks and SetExpand(), with every ExpandStateChange recorded in
 * order. The caption label's side rules and the expansion button's triangle image are compared
 * pixel by pixel.
 */
#include "OWidgets/CExpansionButton.h"
#include "OWidgets/CMeter.h"
#include "OWidgets/CMeterLabel.h"
#include "OWidgets/CMeterRow.h"

#include "MeterTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace NOrvant;
using namespace meter_test;

namespace
{
// A press and release in the middle of the widget, as a user's click.
void Click(QWidget& widget)
{
    // The centre is in widget coordinates, and its global position is passed too because
    // QMouseEvent carries both.
    const QPointF centre = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    // After the release no button is held, so the buttons argument is NoButton while the button is
    // still LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// The x of a widget inside the row's body.
int BodyX(const CMeterRow& row, const QWidget& widget) { return widget.mapTo(row.Body(), QPoint(0, 0)).x(); }

std::vector<QString> CaptionTexts(const CMeterRow& row)
{
    std::vector<QString> texts;
    // Captions() is read in its own order, so the comparison also checks the left-to-right order
    // of the groups.
    for (const CMeterLabel* caption : row.Captions())
        texts.push_back(caption->Text());
    return texts;
}

struct ExpandRecorder
{
    std::vector<bool> states;
    void Attach(CMeterRow& row)
    {
        // Each emission is appended, so a repeated announcement shows up as a duplicate entry
        // rather than being merged.
        QObject::connect(&row, &CMeterRow::ExpandStateChange, [this](bool expand) { states.push_back(expand); });
    }
};

class MeterRowTest : public testing::Test
{
protected:
    // The meters bind to kLevel and kPeak, so those parameters must exist in the registry before
    // any row is built.
    void SetUp() override { RegisterLevelParameters(); }
};

TEST_F(MeterRowTest, CaptionsStandOverTheirGroups)
{
    // With 24 meters, groups of 8 and 24 as the third number, captions count from 25: 25 - 32, 33
    // - 40, 41 - 48. The last argument -1 leaves no master pair, as the null MasterMeter() shows.
    CMeterRow row(nullptr, QStringLiteral("CHANNELS 25 - 48"), 24, 8, 24, 0, kLevel, kPeak, -1);
    row.show();
    EXPECT_EQ(CaptionTexts(row), (std::vector<QString>{"25 - 32", "33 - 40", "41 - 48"}));
    const CMeter& meter = *row.RowMeter();
    // Each group is a 15-pixel ruler plus 8 meters of 18, which is 159, with 18 between groups.
    // That gives 3 × 159 + 2 × 18 = 513.
    EXPECT_EQ(meter.size(), QSize(513, 81));
    for (int group = 0; group < 3; ++group) {
        const CMeterLabel& caption = *row.Captions()[group];
        EXPECT_EQ(BodyX(row, caption), BodyX(row, meter) + meter.MeterX(group * 8)) << group;
        // A caption spans its group's eight 18-pixel pitches less 6, which is 138.
        EXPECT_EQ(caption.width(), 8 * 18 - 6);
        // Captions are above the meters.
        EXPECT_LE(caption.mapTo(row.Body(), QPoint(0, caption.height())).y(), meter.mapTo(row.Body(), QPoint(0, 0)).y());
    }
    EXPECT_EQ(row.MasterMeter(), nullptr);
    // With no master pair, showing and hiding must do nothing rather than touch a null meter.
    row.ShowMasterMeters(); // nothing to show
    row.HideMasterMeters();
    EXPECT_EQ(row.size(), row.sizeHint());
}

TEST_F(MeterRowTest, AShortLastGroupGetsANarrowCaption)
{
    // Thirty-six meters in groups of 8 make five groups, the last holding 4. Its caption is 4 × 18
    // - 6 = 66 wide.
    CMeterRow row(nullptr, QStringLiteral("MIXER AND AUX BUSS"), 36, 8, 0, 0, kLevel, kPeak, -1);
    row.show();
    ASSERT_EQ(row.Captions().size(), 5u);
    const CMeterLabel& last = *row.Captions()[4];
    EXPECT_EQ(last.Text(), QStringLiteral("33 - 36"));
    EXPECT_EQ(last.width(), 66);
    EXPECT_EQ(BodyX(row, last), BodyX(row, *row.RowMeter()) + row.RowMeter()->MeterX(32));
}

TEST_F(MeterRowTest, TheMasterPairStandsUnderLR)
{
    // With 1 and 72 as the last numbers a master pair is built whose first index is 72. The pair
    // is 51 wide, one 15-pixel ruler plus two 18-pixel meters.
    CMeterRow row(nullptr, QStringLiteral("CHANNELS 1 - 24"), 24, 8, 0, 1, kLevel, kPeak, 72);
    row.show();
    const CMeter* pair = row.MasterMeter();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->size(), QSize(51, 81));
    EXPECT_EQ(pair->FirstIndex(), 72);
    ASSERT_EQ(row.Captions().size(), 4u);
    const CMeterLabel& lr = *row.Captions()[3];
    EXPECT_EQ(lr.Text(), QStringLiteral("L R"));
    EXPECT_EQ(lr.width(), 30);
    EXPECT_EQ(BodyX(row, lr), BodyX(row, *pair) + pair->MeterX(0));
    // The pair sits one 18-pixel gap after the 513-wide row meter.
    EXPECT_EQ(BodyX(row, *pair), BodyX(row, *row.RowMeter()) + 513 + 18);

    row.HideMasterMeters();
    // Hiding the pair must hide its "L R" caption with it.
    EXPECT_TRUE(pair->isHidden());
    EXPECT_TRUE(lr.isHidden());
    row.ShowMasterMeters();
    EXPECT_TRUE(pair->isVisible());
    EXPECT_TRUE(lr.isVisible());
}

TEST_F(MeterRowTest, AClickCollapsesTheRowToItsHeader)
{
    CMeterRow row(nullptr, QStringLiteral("CHANNELS 1 - 24"), 24, 8, 0, 0, kLevel, kPeak, 72);
    row.show();
    const int expandedHeight = row.height();
    ExpandRecorder recorder;
    recorder.Attach(row);

    Click(*row.ExpandButton());
    EXPECT_EQ(recorder.states, std::vector<bool>{false});
    EXPECT_FALSE(row.IsExpanded());
    EXPECT_FALSE(row.ExpandButton()->isChecked());
    // Collapsing hides the body, so the row shrinks by exactly the body's height and only the
    // header remains.
    EXPECT_EQ(row.height(), expandedHeight - row.Body()->height());
    EXPECT_EQ(row.size(), row.sizeHint());

    Click(*row.ExpandButton());
    EXPECT_EQ(recorder.states, (std::vector<bool>{false, true}));
    EXPECT_TRUE(row.IsExpanded());
    EXPECT_EQ(row.height(), expandedHeight);
}

TEST_F(MeterRowTest, SetExpandFromCodeAlsoRunsThroughTheButton)
{
    CMeterRow row(nullptr, QStringLiteral("CHANNELS 1 - 24"), 24, 8, 0, 0, kLevel, kPeak, -1);
    row.show();
    ExpandRecorder recorder;
    recorder.Attach(row);
    // A change from code is announced twice: once through the button being unchecked and once by
    // SetExpand() itself. Setting the same state again gives only the second.
    row.SetExpand(false);
    EXPECT_EQ(recorder.states, (std::vector<bool>{false, false}));
    recorder.states.clear();
    row.SetExpand(false); // unchanged: only its own announcement
    EXPECT_EQ(recorder.states, std::vector<bool>{false});
}

TEST_F(MeterRowTest, SetRowWidthWidensTheHeader)
{
    CMeterRow row(nullptr, QStringLiteral("CHANNELS 1 - 24"), 24, 8, 0, 0, kLevel, kPeak, 72);
    row.show();
    const int bodyWidth = row.Body()->width();
    // The extra width goes to the header; the body keeps its natural width.
    row.SetRowWidth(bodyWidth + 40);
    EXPECT_EQ(row.width(), bodyWidth + 40);
    EXPECT_EQ(row.Body()->width(), bodyWidth);
}

TEST(MeterLabelTest, RulesBesideTheTextOnlyWhenThereIsRoom)
{
    const QColor colour = MeterCaptionColour();
    EXPECT_EQ(colour, QColor(200, 200, 100));

    // Counting 8 from 0 gives the text "1 - 8". At width 138 there is room for rules at mid-height
    // on both sides of the text, ending before column 134.
    CMeterLabel wide(nullptr, 8, 0, 138, colour);
    EXPECT_EQ(wide.Text(), QStringLiteral("1 - 8"));
    EXPECT_EQ(wide.height(), wide.fontMetrics().height());
    ASSERT_GT(wide.TextLeft(), 7);
    const int y = wide.height() / 2;
    const QImage wideImage = Grab(wide);
    EXPECT_EQ(wideImage.pixelColor(5, y), colour);
    EXPECT_EQ(wideImage.pixelColor(wide.TextLeft() - 2, y), colour);
    EXPECT_EQ(wideImage.pixelColor(wide.TextRight() + 2, y), colour);
    EXPECT_EQ(wideImage.pixelColor(133, y), colour);
    EXPECT_NE(wideImage.pixelColor(134, y), colour);

    // Counting 2 from 72, then replacing the text with "L R". At width 30 the text starts at
    // column 7 or earlier, so no rule is drawn in columns 1 to 4.
    CMeterLabel narrow(nullptr, 2, 72, 30, colour);
    narrow.SetText(QStringLiteral("L R"));
    ASSERT_LE(narrow.TextLeft(), 7);
    const QImage narrowImage = Grab(narrow);
    for (int x = 0; x < 4; ++x)
        EXPECT_NE(narrowImage.pixelColor(x + 1, y), colour) << x;
}

TEST(ExpansionButtonTest, DrawsTheTriangleOfItsState)
{
    CExpansionButton button(QStringLiteral("SETTINGS"));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.font().pixelSize(), 10);
    EXPECT_EQ(button.font().weight(), QFont::Bold);
    EXPECT_EQ(button.palette().color(QPalette::WindowText), QColor(50, 50, 50));
    button.resize(button.sizeHint());

    for (bool checked : {true, false}) {
        button.setChecked(checked);
        QImage expected(9, 9, QImage::Format_RGB32);
        expected.fill(button.palette().color(QPalette::Window));
        // The temporary QPainter ends at the end of the statement, so drawing is finished before
        // expected is copied. Only the first 8 of its 9 columns are compared, because the text
        // begins in the ninth.
        QPainter(&expected).drawImage(0, 0, QImage(QStringLiteral(":/OWidgets/images/") + (checked ? "expansion_triangle_open.png" : "expansion_triangle_closed.png")));
        // The text starts in the image's last column.
        EXPECT_TRUE(RegionEquals(Grab(button), 0, 0, expected.copy(0, 0, 8, 9))) << checked;
    }
}
} // namespace
