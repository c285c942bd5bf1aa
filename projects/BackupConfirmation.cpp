/*
 * Builds the confirmation text: an overwrite heading with each existing archive or a plain one,
 * then indented project names and the target folder.
 */
#include "projects/BackupConfirmation.h"

QStringList BackupConfirmationLines(const QStringList& existingArchives, const QStringList& names,
                                    const QString& folder)
{
    QStringList lines;
    if (!existingArchives.isEmpty()) {
        lines << QStringLiteral("Overwrite");
        for (const QString& archive : existingArchives)
            lines << kConfirmationIndent + archive;
        lines << QStringLiteral("and Backup");
    } else {
        lines << QStringLiteral("Backup");
    }
    for (const QString& name : names)
        lines << kConfirmationIndent + name;
    lines << QStringLiteral("to ") + folder;
    // For example, 2 archives and 3 names count 5; the warning follows, after an empty line, only
    // when 5 is below kConfirmationListThreshold.
    if (BackupConfirmationCount(existingArchives, names) < kConfirmationListThreshold && !existingArchives.isEmpty())
        lines << QString() << QString::fromLatin1(kOverwriteWarning) << QString::fromLatin1(kNoUndo);
    return lines;
}
