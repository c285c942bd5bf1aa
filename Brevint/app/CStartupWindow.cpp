/*
 * Builds the connection-error window shown when no mixer is found, with a label that opens the
 * read-me when pressed. The label opens its address itself through openLink, which turns file
 * addresses into local paths. The window's size is fixed to its layout's hint and refitted
 * whenever a text or a label's visibility changes. Quit, the close box and the offline request
 * each end the program or leave this window.
 */
#include "Brevint/app/CStartupWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

CUrlLabel::CUrlLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setupLink();
}

void CUrlLabel::setupLink()
{
    setCursor(Qt::PointingHandCursor);
    // mightBeRichText is only a guess. A plain text gets a dummy anchor just for the link look;
    // the press handler opens the address, not the anchor.
    if (!Qt::mightBeRichText(text()))
        setText(QStringLiteral("<a href=\"#\">") + text() + QStringLiteral("</a>"));
}

void CUrlLabel::mousePressEvent(QMouseEvent* event)
{
    // Nothing opens while no address is set, and the press is still passed to QLabel.
    if (!m_address.isNull())
        CStartupWindow::openLink(m_address);
    QLabel::mousePressEvent(event);
}

const QString& CStartupWindow::UsbHintText()
{
    static const QString text = QStringLiteral("Please check USB connection with mixer.");
    return text;
}

const QString& CStartupWindow::PortsInUseText()
{
    static const QString text =
        QStringLiteral("There are MIDI ports already in use on this system.\n") +
        QStringLiteral("Please check that the first USB-MIDI port for the mixer is not being held by another app.");
    return text;
}

// Built once, on the first call, and shared by every window.
const QString& CStartupWindow::VersionText()
{
    static const QString text = QStringLiteral("BVT Version: ") + QStringLiteral("1.50") +
                                QStringLiteral("\nBuild: ") + QStringLiteral("77107");
    return text;
}

CStartupWindow::CStartupWindow(QWidget* mainWindow, Qt::WindowFlags flags)
    : QWidget(mainWindow, flags)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("Startup"));
    setContentsMargins(10, 0, 10, 0);

    m_layout = new QVBoxLayout(this);
    m_layout->addSpacing(20);
    m_layout->addWidget(new QLabel(QStringLiteral("No compatible mixer was found."), this));
    m_hintLabel = new QLabel(UsbHintText(), this);
    m_hintLabel->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_hintLabel);
    m_layout->addSpacing(10);
    m_layout->addWidget(new QLabel(QStringLiteral("Click the following link for more info:"), this));
    auto* link = new CUrlLabel(QStringLiteral("Readme.rtf"), this);
    // The read-me is looked for next to the executable.
    link->setAddress(QStringLiteral("file://") + QCoreApplication::applicationDirPath() + QStringLiteral("/Readme.rtf"));
    link->setObjectName(QStringLiteral("ReadmeLink"));
    m_layout->addWidget(link);

    m_layout->addSpacing(10);
    m_versionText = VersionText();
    m_versionLabel = new QLabel(m_versionText, this);
    m_versionLabel->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_versionLabel);
    m_layout->addSpacing(10);

    auto* buttonRow = new QWidget(this);
    m_buttonLayout = new QHBoxLayout(buttonRow);
    m_buttonLayout->addStretch();
    m_quitButton = new QPushButton(QStringLiteral("Quit"), buttonRow);
    m_quitButton->setGeometry(0, 0, 95, 32);
    m_buttonLayout->addWidget(m_quitButton);
    m_layout->addWidget(buttonRow);
    m_layout->addSpacing(10);

    // Enter presses Quit, the window's only button.
    m_quitButton->setDefault(true);
    connect(m_quitButton, &QPushButton::clicked, qApp, &QCoreApplication::quit);

    setWindowTitle(QStringLiteral("Connection error"));
    // The window is fixed to its hint so it cannot be resized; each method that changes a label's
    // text or visibility refits it.
    setFixedSize(sizeHint());
}

CStartupWindow::~CStartupWindow() = default;

QString CStartupWindow::hintText() const
{
    return m_hintLabel->text();
}

void CStartupWindow::setHintText(const QString& text)
{
    m_hintLabel->setText(text);
}

void CStartupWindow::showPortsInUseHint()
{
    setHintText(PortsInUseText());
    // The two-line hint is taller than the USB hint, so the size is refitted.
    setFixedSize(sizeHint());
}

void CStartupWindow::openLink(const QString& address)
{
    // A file address is taken as a path, so a folder name with "%" or "#"
    // in it still names the read-me.
    static const QString filePrefix = QStringLiteral("file://");
    // The prefix is seven characters, and everything after it goes to fromLocalFile as a path.
    const QUrl url = address.startsWith(filePrefix) ? QUrl::fromLocalFile(address.mid(filePrefix.size()))
                                                    : QUrl(address);
    QDesktopServices::openUrl(url);
}

void CStartupWindow::offlineRequested()
{
    hide();
    // A handler replaces the default of showing the main window; with neither set, the window only
    // hides.
    if (m_offlineHandler) {
        m_offlineHandler();
    } else if (m_mainWindow) {
        m_mainWindow->show();
    }
}

void CStartupWindow::aboutRequested()
{
    // This toggles the label: a hidden version label is shown and a shown one is hidden, then the
    // window is refitted.
    m_versionLabel->setVisible(m_versionLabel->isHidden());
    setFixedSize(sizeHint());
}

void CStartupWindow::closeEvent(QCloseEvent* event)
{
    // Closed by its title bar, it would leave the program running with every
    // window hidden; the user asked to end it, as with "Quit".
    event->accept();
    QCoreApplication::quit();
}
