#include "projects/CardMemo.h"

#include <gtest/gtest.h>

// Only the spaces that end a memo go; line breaks, no-break spaces and the
// spaces inside stay.
TEST(CardMemo, WithoutTrailingSpaces)
{
    const struct
    {
        QString memo;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("Mix  on Friday   "), QStringLiteral("Mix  on Friday")},
        {QStringLiteral("  ok"), QStringLiteral("  ok")},
        {QStringLiteral("ok \n"), QStringLiteral("ok \n")},
        {QStringLiteral("ok\u00A0"), QStringLiteral("ok\u00A0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardMemo::WithoutTrailingSpaces(c.memo), c.shown) << c.memo.toStdString();
}
