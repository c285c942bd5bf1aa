#pragma once

#include <QString>

// What the backup and restore confirmations share: from this many lines on
// the list dialog asks instead of a message box; the indent of each listed
// item; the warning when something is overwritten.
inline constexpr int kConfirmationListThreshold = 20;
inline const QString kConfirmationIndent = QStringLiteral("     ");
inline constexpr const char* kOverwriteWarning = "WARNING: The overwritten files will be erased.";
inline constexpr const char* kNoUndo = "There is no undo for this operation.";
