/*
 * Turns a restore request into the confirmation box's lines: an "Overwrite … and Restore" heading
 * around the indented card projects when any would be overwritten, else "Restore", then the
 * indented archive paths, then the warning texts for short lists.
 */
#include "projects/RestoreConfirmation.h"

#include "projects/ConfirmationTexts.h"

QStringList RestoreConfirmationLines(const QStringList& namesToOverwrite, const QStringList& paths)
{
    QStringList lines;
    if (!namesToOverwrite.isEmpty()) {
        lines << QStringLiteral("Overwrite");
        for (const QString& name : namesToOverwrite)
            lines << kConfirmationIndent + name;
        lines << QStringLiteral("and Restore");
    } else {
        lines << QStringLiteral("Restore");
    }
    for (const QString& path : paths)
        lines << kConfirmationIndent + path;
    // The warning needs both conditions: some project overwritten, and projects plus archives
    // below the threshold; two projects and three archives count five.
    if (RestoreConfirmationCount(namesToOverwrite, paths) < kConfirmationListThreshold && !namesToOverwrite.isEmpty())
        lines << QString() << QString::fromLatin1(kOverwriteWarning) << QString::fromLatin1(kNoUndo);
    return lines;
}
