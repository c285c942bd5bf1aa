#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The one way worker-side jobs and the windows ask the user something or tell
// them something: message boxes, the list-and-confirm dialog, file dialogs
// and modeless warnings. The application implements it with real boxes owned
// by the main widget; tests answer it from a script (tests/support's
// RecordingPrompt), so no test sits in a modal loop.
//
// The modal calls block until the user answers; call them on the
// user-interface thread and never while holding a lock that the event-queue
// thread takes (a console record's lock, the communicator's lock).
class CPrompt
{
public:
    enum class EIcon { kInformation, kQuestion, kWarning, kCritical };

    // Buttons in the order the box shows them; each has its usual text
    // ("OK", "Cancel", "Yes", "No"), kQuit reads "&Quit" and accepts.
    enum class EButton { kNone, kOk, kCancel, kYes, kNo, kQuit };

    struct CMessage
    {
        EIcon icon = EIcon::kInformation;
        QString title;
        QString text;
        std::vector<EButton> buttons{EButton::kOk};
        // Pressed by Return; kNone leaves the box's own choice.
        EButton defaultButton = EButton::kNone;
        // What Escape and closing the box answer; kNone leaves the box's own
        // choice (the only button, or a reject-role button).
        EButton escapeButton = EButton::kNone;
        // The text is rich text (links, paragraphs) rather than plain.
        bool richText = false;
        // A box of its own rather than one over the main window: for what is
        // said before the main window is shown.
        bool withoutParent = false;
    };

    virtual ~CPrompt() = default;

    // A modal message box; the button the user chose.
    virtual EButton Ask(const CMessage& message) = 0;

    // The modal list-and-confirm dialog: a caption, a question above a list of
    // lines, OK and Cancel. 1 when the user pressed OK; 0 for Cancel, Escape
    // or closing it.
    virtual int ConfirmList(const QString& caption, const QString& question, const QStringList& lines,
                            bool okIsDefault) = 0;

    // File dialogs; an empty text when the user cancelled. The filter is in
    // the form "Archives (*.opi)". The save dialog asks nothing about an
    // existing file: the caller asks about the file it writes.
    virtual QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& path, const QString& filter) = 0;
    virtual QString ExistingFolder(const QString& caption, const QString& folder) = 0;

    // A modeless message: shown, and the call returns at once. Any thread.
    virtual void Warn(const CMessage& message) = 0;

    // A message box with an OK button only.
    EButton Tell(EIcon icon, const QString& title, const QString& text)
    {
        CMessage message;
        message.icon = icon;
        message.title = title;
        message.text = text;
        return Ask(message);
    }
};
