#pragma once

// Programs the tests check our files against (GNU tar, Python), run to completion.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
bool HasTool(const QString& program);
// Success when the program is installed; else a failure that names the
// Debian package bringing it. A test needing a tool asserts it, so a machine
// without the tool fails the test rather than leaving it out:
//   ASSERT_TRUE(ToolInstalled("tar", "tar"));
testing::AssertionResult ToolInstalled(const QString& program, const QString& package);
// Runs a program to completion in a folder, with TZ=UTC and the C locale.
ToolResult RunTool(const QString& program, const QStringList& arguments, const QString& folder);
