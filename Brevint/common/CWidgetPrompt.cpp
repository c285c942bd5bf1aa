#include "Brevint/common/CWidgetPrompt.h"

#include "Brevint/cardlist/CDeleteDialog.h"
#include "Brevint/common/ShortenedNames.h"
#include "Brevint/mainwindow/MainWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <map>

namespace {

QMessageBox::Icon IconOf(CPrompt::EIcon icon)
{
    switch (icon) {
    case CPrompt::EIcon::kQuestion: return QMessageBox::Question;
    case CPrompt::EIcon::kWarning: return QMessageBox::Warning;
    case CPrompt::EIcon::kCritical: return QMessageBox::Critical;
    case CPrompt::EIcon::kInformation: break;
    }
    return QMessageBox::Information;
}

QAbstractButton* AddButton(QMessageBox& box, CPrompt::EButton button)
{
    switch (button) {
    case CPrompt::EButton::kOk: return box.addButton(QMessageBox::Ok);
    case CPrompt::EButton::kCancel: return box.addButton(QMessageBox::Cancel);
    case CPrompt::EButton::kYes: return box.addButton(QMessageBox::Yes);
    case CPrompt::EButton::kNo: return box.addButton(QMessageBox::No);
    case CPrompt::EButton::kQuit: return box.addButton(QStringLiteral("&Quit"), QMessageBox::AcceptRole);
    case CPrompt::EButton::kNone: break;
    }
    return nullptr;
}

// The widest a box's text may be: Qt's message box grows no wider than its
// screen allows (the screen's width less 480, at most 1000; the whole width
// of a screen of 1024 or less).
int WidestBoxText(const QWidget* parent)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const int width = screen->availableGeometry().width();
    return width <= 1024 ? width : std::min(width - 480, 1000);
}

// Fills the box; the buttons it made, by what they mean.
std::map<QAbstractButton*, CPrompt::EButton> Fill(QMessageBox& box, const CPrompt::CMessage& message)
{
    box.setIcon(IconOf(message.icon));
    box.setWindowTitle(message.title);
    box.setTextFormat(message.richText ? Qt::RichText : Qt::PlainText);
    box.setText(message.richText ? message.text : CWidgetPrompt::PlainBoxText(box, message.text));
    std::map<QAbstractButton*, CPrompt::EButton> buttons;
    for (const CPrompt::EButton button : message.buttons) {
        QAbstractButton* made = AddButton(box, button);
        if (!made)
            continue;
        buttons[made] = button;
        if (button == message.defaultButton)
            if (auto* push = qobject_cast<QPushButton*>(made))
                box.setDefaultButton(push);
        if (button == message.escapeButton)
            box.setEscapeButton(made);
    }
    return buttons;
}

// A shown window-modal window (the firmware window, the preferences, a
// progress window) blocks the main window and every window it owns: a box
// owned by the main window then takes no click or key until that window
// closes. Boxes shown then have no parent, like the firmware window's own.
bool WindowModalShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->isVisible() && w->windowModality() == Qt::WindowModal; });
}

QWidget* BoxParent(bool withoutParent = false)
{
    return withoutParent || WindowModalShown() ? nullptr : MainWidget();
}

} // namespace

QString CWidgetPrompt::PlainBoxText(const QMessageBox& box, const QString& text)
{
    // A word wider than half the widest text a box shows (a long file name)
    // would run out of the box, its end and the cause after it cut off.
    const QFontMetrics metrics = box.fontMetrics();
    const int widest = WidestBoxText(box.parentWidget());
    return WithBreaksInWords(
        text, [&](const QString& word) { return widest > 0 && 2 * metrics.horizontalAdvance(word) > widest; });
}

CWidgetPrompt::CWidgetPrompt(QObject* parent)
    : QObject(parent)
{
}

CPrompt::EButton CWidgetPrompt::Ask(const CMessage& message)
{
    QMessageBox box(BoxParent(message.withoutParent));
    const auto buttons = Fill(box, message);
    // A box may be up while the main window is still hidden: closing it must
    // not count as the last window closed, which would quit the program.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.exec();
    const auto clicked = buttons.find(box.clickedButton());
    if (clicked != buttons.end())
        return clicked->second;
    return message.escapeButton;
}

int CWidgetPrompt::ConfirmList(const QString& caption, const QString& question, const QStringList& lines,
                               bool okIsDefault)
{
    CDeleteDialog dialog(BoxParent(), caption, question, lines, okIsDefault);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

QString CWidgetPrompt::OpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(BoxParent(), caption, folder, filter);
}

QString CWidgetPrompt::SaveFileName(const QString& caption, const QString& path, const QString& filter)
{
    // Qt's own dialog: the same under every desktop, and one a test can drive.
    // The caller asks about replacing the file it really writes.
    return QFileDialog::getSaveFileName(BoxParent(), caption, path, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

QString CWidgetPrompt::ExistingFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(BoxParent(), caption, folder);
}

void CWidgetPrompt::Warn(const CMessage& message)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, message] { Warn(message); }, Qt::QueuedConnection);
        return;
    }
    auto* box = new QMessageBox(BoxParent(message.withoutParent));
    Fill(*box, message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    box->show();
}
