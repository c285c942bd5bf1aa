#pragma once

#include "core/CPrompt.h"

#include <QObject>

class QMessageBox;

// The prompts as real boxes: message boxes, the list-and-confirm dialog and
// the file dialogs are modal and owned by the main widget, or by none while
// a window-modal window is shown over it; warnings are modeless boxes that
// delete themselves when closed.
class CWidgetPrompt : public QObject, public CPrompt
{
    Q_OBJECT

public:
    explicit CWidgetPrompt(QObject* parent = nullptr);

    // A plain text as the box shows it: a word no line of the box could hold
    // (a long file name) may break anywhere, so that it and what follows it
    // are seen whole; the text is otherwise the same.
    static QString PlainBoxText(const QMessageBox& box, const QString& text);

    EButton Ask(const CMessage& message) override;
    int ConfirmList(const QString& caption, const QString& question, const QStringList& lines,
                    bool okIsDefault) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& path, const QString& filter) override;
    QString ExistingFolder(const QString& caption, const QString& folder) override;
    // From any thread: the box is built and shown on the user-interface thread.
    void Warn(const CMessage& message) override;
};
