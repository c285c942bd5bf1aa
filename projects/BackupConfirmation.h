#pragma once

#include <QString>
#include <QStringList>

#include "projects/ConfirmationTexts.h"

// The lines of the backup confirmation: "Overwrite", each existing archive,
// "and Backup" (or just "Backup" when none exists), each project name, then
// "to " + folder; below kConfirmationListThreshold lines with archives to
// overwrite, the warning
// follows after an empty line.
QStringList BackupConfirmationLines(const QStringList& existingArchives, const QStringList& names,
                                    const QString& folder);
// How many lines count towards the choice of box: archives plus names.
inline int BackupConfirmationCount(const QStringList& existingArchives, const QStringList& names)
{
    return static_cast<int>(existingArchives.size() + names.size());
}
