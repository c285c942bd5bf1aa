#include "Brevint/common/ShortenedNames.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{
const QChar kEllipsis(0x2026);
// The room of the progress window's status line.
constexpr int kWidth = 286;

QString Name(int length, const QString& start = QStringLiteral("Head"), const QString& end = QStringLiteral("Tail"))
{
    return start + QString(length - int(start.size() + end.size()), u'm') + end;
}

// A text made of a template whose "%1", "%2"... stand for names, each once.
struct CCase
{
    const char* what;
    QString pattern;
    QStringList names;
    int lines;
    bool cut; // whether any name must be shortened
};

QString Filled(const QString& pattern, const QStringList& names)
{
    QString text = pattern;
    for (qsizetype i = names.size(); i >= 1; --i)
        text.replace(QStringLiteral("%") + QString::number(i), names[i - 1]);
    return text;
}

// What the shown text keeps of each name, read through the pattern (every
// other character must be the pattern's own); empty when it does not match.
std::optional<QStringList> ShownNames(const QString& pattern, qsizetype count, const QString& shown)
{
    QString expression = QRegularExpression::escape(pattern);
    for (qsizetype i = 1; i <= count; ++i)
        expression.replace(QRegularExpression::escape(QStringLiteral("%") + QString::number(i)),
                           QStringLiteral("(.+?)"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\A") + expression + QStringLiteral("\\z"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(shown);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList kept;
    for (qsizetype i = 1; i <= count; ++i)
        kept << match.captured(int(i));
    return kept;
}

// The name cut to `kept` characters, as a reader expects it: its start, the
// ellipsis, its end, the start the longer by one when they differ.
QString CutTo(const QString& name, qsizetype kept)
{
    if (name.size() <= kept)
        return name;
    const qsizetype head = (kept + 1) / 2;
    return name.left(head) + kEllipsis + name.right(kept - head);
}

class ShortenNamesToFitTest : public testing::TestWithParam<CCase>
{
protected:
    QFontMetrics m_metrics{QApplication::font()};
};

TEST_P(ShortenNamesToFitTest, ShortensOnlyTheNamesAndOnlyAsFarAsTheTextMustToFit)
{
    const CCase& c = GetParam();
    const QString text = Filled(c.pattern, c.names);
    const QString shown = ShortenNamesToFit(text, m_metrics, kWidth, c.lines);
    SCOPED_TRACE(shown.toStdString());
    if (!c.cut) {
        EXPECT_EQ(shown, text);
        return;
    }
    ASSERT_FALSE(FitsInLines(text, m_metrics, kWidth, c.lines)) << "the case must not fit as it is";
    EXPECT_TRUE(FitsInLines(shown, m_metrics, kWidth, c.lines));

    const std::optional<QStringList> kept = ShownNames(c.pattern, c.names.size(), shown);
    ASSERT_TRUE(kept) << "only the names may change";
    qsizetype keptCount = 0;
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        const QString& shownName = (*kept)[i];
        if (shownName == c.names[i])
            continue;
        ASSERT_EQ(shownName.count(kEllipsis), 1) << "one ellipsis, the character itself";
        keptCount = std::max(keptCount, shownName.size() - 1);
    }
    ASSERT_GT(keptCount, 0) << "a name is shortened";
    // Each name keeps the same number of characters at most, its start and
    // its end: the longest are cut, the short ones stay whole.
    for (qsizetype i = 0; i < c.names.size(); ++i)
        EXPECT_EQ((*kept)[i], CutTo(c.names[i], keptCount)) << "name " << i + 1;
    // One character more of every name would not fit.
    QStringList longer;
    for (const QString& name : c.names)
        longer << CutTo(name, keptCount + 1);
    EXPECT_FALSE(FitsInLines(Filled(c.pattern, longer), m_metrics, kWidth, c.lines))
        << "shortened further than needed";
}

// A quoted part is the name as a whole: an archive's name with its ".opi".
const QString kFileNameFailure = QStringLiteral(
    "Can not write data into file!\n\"%1\" is too long for a file name: 256 bytes, at most 255.");
const QString kBackupAllEnd = kFileNameFailure + QStringLiteral(
    "\nStopped at \"%2\": the 2 projects after it were not backed up.");
const QString kLongName = Name(252);
const QString kLongArchive = kLongName + QStringLiteral(".opi");

INSTANTIATE_TEST_SUITE_P(
    Texts, ShortenNamesToFitTest,
    testing::Values(
        CCase{"a short text stays", QStringLiteral("Backup Project completed."), {}, 1, false},
        CCase{"a quoted name that fits stays", kFileNameFailure, {QStringLiteral("MYSONG.opi")}, 5, false},
        CCase{"a text of several lines that fits stays",
              QStringLiteral("Delete project completed\nCould not delete: %1, %2"),
              {QStringLiteral("Alpha"), QStringLiteral("Beta")}, 3, false},
        CCase{"a text with no name stays even when too long",
              QString(QStringLiteral("no names here at all ")).repeated(40), {}, 3, false},
        CCase{"the archive name of a backup failure", kFileNameFailure, {kLongArchive}, 5, true},
        CCase{"the same in fewer lines", kFileNameFailure, {kLongArchive}, 3, true},
        CCase{"Backup All's end names the project twice", kBackupAllEnd, {kLongArchive, kLongName}, 7, true},
        CCase{"two names, the longer is cut first",
              QStringLiteral("Stopped at \"%1\" after \"%2\": the project after it was not backed up."),
              {QString(40, u'a'), Name(200)}, 4, true},
        CCase{"an unquoted word longer than the line", QStringLiteral("Copying %1"), {Name(240)}, 2, true},
        CCase{"names in quotes that hold blanks",
              QStringLiteral("Unable to rename \"%1\".\nThe name is taken."),
              {QStringLiteral("Beta Mix ").repeated(30)}, 3, true}),
    [](const testing::TestParamInfo<CCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(ShortenNamesToFit, ATextThatCannotFitKeepsACharacterAtEachEndOfItsNames)
{
    const QFontMetrics metrics(QApplication::font());
    const QString cause = QString(QStringLiteral(" a cause of many words")).repeated(30);
    const QString shown = ShortenNamesToFit(QStringLiteral("\"") + Name(100) + QStringLiteral("\"") + cause,
                                            metrics, kWidth, 2);
    EXPECT_EQ(shown, QStringLiteral("\"H") + kEllipsis + QStringLiteral("l\"") + cause);
}
} // namespace
