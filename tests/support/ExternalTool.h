#pragma once

// Programs the tests check our files against (GNU tar, Python), run to completion.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
bool HasTool(const QString& program);
// Runs a program to completion in a folder, with TZ=UTC and the C locale.
ToolResult RunTool(const QString& program, const QStringList& arguments, const QString& folder);
