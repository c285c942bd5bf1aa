#pragma once

#include <QString>
#include <QStringList>

// The lines of the restore confirmation: "Overwrite", each card project to
// overwrite, "and Restore" (or just "Restore" when none is), then each
// archive path; below kConfirmationListThreshold lines with projects to
// overwrite, the warning
// follows after an empty line.
QStringList RestoreConfirmationLines(const QStringList& namesToOverwrite, const QStringList& paths);
// How many lines count towards the choice of box: projects plus archives.
inline int RestoreConfirmationCount(const QStringList& namesToOverwrite, const QStringList& paths)
{
    return static_cast<int>(namesToOverwrite.size() + paths.size());
}
