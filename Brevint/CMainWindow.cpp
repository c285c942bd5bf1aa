/*
 * Builds the main window and owns the program's secondary windows. The constructor registers the
 * window as main widget and the console parameters, starts the event-queue thread and diagnostics
 * receiver, then builds three columns: mixer box and card list, transfer buttons, host browser.
 * The firmware, timecode and routing windows have no parent and the destructor deletes them; the
 * preferences window is a child. Preference setters keep a member flag and the preferences window
 * in step, some also writing the settings, and the MTC helpers store and restore the timecode
 * input.
 */
#include "Brevint/CMainWindow.h"

#include "Brevint/CCFListView.h"
#include "Brevint/CFirmwareWindow.h"
#include "Brevint/CHostListWidget.h"
#include "Brevint/CMenu.h"
#include "Brevint/CMeterBridgeWindow.h"
#include "Brevint/CMixerInfoBox.h"
#include "Brevint/CPreferenceWindow.h"
#include "Brevint/CProgressWidget.h"
#include "Brevint/CRoutingScreen.h"
#include "Brevint/CSettings.h"
#include "Brevint/CTimecodeWindow.h"
#include "Brevint/MainWidget.h"
#include "Brevint/TextureBackground.h"
#include "core/CBlockingEventQueue.h"
#include "link/CDiagnosticsReceiver.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace
{
const QString kImages = QStringLiteral(":/Brevint/images/");

QPixmap Image(const char* name) { return QPixmap(kImages + QString::fromLatin1(name)); }

constexpr int kButtonColumnWidth = 130;
} // namespace

CMainWindow::CMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    SetMainWidget(this);
    // First of all, so that every receiver and widget built later finds them.
    RegisterConsoleParameters();
    // The "Event Queue Thread" runs from here on and ticks every 100 ms.
    m_eventQueue = std::make_unique<CBlockingEventQueue>(kEventQueueId);
    m_eventQueue->SetTimerRate(kTicksPerSecond);
    // Answers the consoles' date-and-time requests and diagnostics messages.
    m_diagnosticsReceiver = std::make_unique<CDiagnosticsReceiver>(kEventQueueId);
    setupUi();
    m_progressWidget = new CProgressWidget(this, false);

    // Parentless, so it is its own top-level dialog and the destructor deletes it explicitly.
    m_firmwareWindow = new CFirmwareWindow(nullptr, Qt::Dialog);
    m_firmwareWindow->setWindowModality(Qt::WindowModal);
    m_firmwareWindow->setWindowTitle(QStringLiteral("BVT: Firmware Updater"));
    m_firmwareWindow->move(150, 150);
    m_firmwareWindow->updateFirmwareInfo();

    // A child of the main window, deleted with it; the preference setters below update its boxes,
    // so it must exist before they run.
    m_preferenceWindow = new CPreferenceWindow(this, Qt::Dialog);
    m_preferenceWindow->setWindowModality(Qt::WindowModal);
    m_preferenceWindow->setWindowTitle(QStringLiteral("BVT: Preferences"));

    // Like the routing screen, a separate top-level window kept hidden until asked for.
    m_timecodeWindow = new CTimecodeWindow(nullptr, Qt::Window);
    m_timecodeWindow->setWindowTitle(QStringLiteral("Timecode/Transport"));
    m_timecodeWindow->hide();

    m_routingScreen = new CRoutingScreen(nullptr, Qt::Window);
    m_routingScreen->setWindowTitle(QStringLiteral("VR-2200 Routing"));
    m_routingScreen->hide();
}

// No path of the program reaches this: the main window lives until the end.
CMainWindow::~CMainWindow()
{
    // Every window is hidden before any of them is deleted.
    m_timecodeWindow->hide();
    for (const auto& [token, bridge] : m_meterBridges)
        bridge->hide();
    m_preferenceWindow->hide();
    m_routingScreen->hide();
    m_firmwareWindow->hide();
    delete m_timecodeWindow;
    for (const auto& [token, bridge] : m_meterBridges)
        delete bridge;
    m_meterBridges.clear();
    delete m_routingScreen;
    delete m_firmwareWindow;
    // The receiver was built on the queue's id, so it goes before the queue.
    m_diagnosticsReceiver.reset();
    m_eventQueue.reset();
    // Cleared only if no other widget was registered in the meantime.
    if (MainWidget() == this)
        SetMainWidget(nullptr);
}

void CMainWindow::setupUi()
{
    // Owned here; createMixerInfoBox applies it to the info box.
    m_font = std::make_unique<QFont>(QStringLiteral("Arial"), 8, QFont::Bold);

    const QPixmap splash = Image("splash.png");
    m_splashLabel = new QLabel(this, Qt::SplashScreen);
    m_splashLabel->setPixmap(splash);
    m_splashLabel->resize(splash.size());
    if (const QList<QScreen*> screens = QGuiApplication::screens(); !screens.isEmpty()) {
        const QSize screen = screens.first()->geometry().size();
        // Centres the splash on the first screen: a 400 by 300 image on a 1920 by 1080 screen goes
        // to 760, 390. With no screen it keeps its default position.
        m_splashLabel->move(screen.width() / 2 - splash.width() / 2, screen.height() / 2 - splash.height() / 2);
    }
    m_splashLabel->hide();

    setWindowTitle(QString::fromLatin1(kTitle));
    // createCentralWidgets later replaces this minimum with 912 by 330 and moves the window.
    setMinimumSize(800, 580);
    setGeometry(0, 20, 800, 580);
    SetStripTextureBackground(*this);
    setWindowIcon(QIcon(Image("BrevintIcon.png")));
    createCentralWidgets();
}

void CMainWindow::createCentralWidgets()
{
    // Without a primary screen the geometry set in setupUi stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    SetStripTextureBackground(*this);
    setMinimumSize(912, 330);
    setMaximumSize(1200, 1000);

    m_centralWidget = new QWidget;
    setCentralWidget(m_centralWidget);
    m_outerLayout = new QVBoxLayout(m_centralWidget);
    m_outerLayout->setContentsMargins(15, 15, 15, 15);
    m_rowLayout = new QHBoxLayout;
    m_outerLayout->addLayout(m_rowLayout);
    m_leftColumn = new QVBoxLayout;
    m_middleColumn = new QVBoxLayout;
    m_rightColumn = new QVBoxLayout;
    m_rowLayout->addLayout(m_leftColumn);
    m_rowLayout->addLayout(m_middleColumn);
    m_rowLayout->addLayout(m_rightColumn);

    createMixerInfoBox();
    m_cardList = new CCFListView(m_centralWidget, this);
    m_cardList->setMinimumSize(270, 100);
    m_cardList->setMaximumSize(320, 1100);
    m_leftColumn->addWidget(m_cardList);

    m_middleColumn->addWidget(createButtonColumn());
    createHostBrowser();
    m_rightColumn->addWidget(m_hostBrowser);
}

void CMainWindow::createMixerInfoBox()
{
    m_mixerInfoBox = new CMixerInfoBox(m_centralWidget, this);
    m_mixerInfoBox->setTitle(QStringLiteral("Mixer information"));
    m_mixerInfoBox->setFont(*m_font);
    m_mixerInfoBox->setupMixerInfoBox();
    m_leftColumn->addWidget(m_mixerInfoBox);
}

// The logo, the program icon and the three transfer buttons, placed absolutely.
QWidget* CMainWindow::createButtonColumn()
{
    auto* column = new QWidget(m_centralWidget);
    column->setFixedWidth(kButtonColumnWidth);
    column->setMinimumSize(kButtonColumnWidth, 330);
    column->setMaximumSize(kButtonColumnWidth, 1000);

    const QPixmap logo = Image("orvant_logo.png");
    auto* logoLabel = new QLabel(column);
    logoLabel->setPixmap(logo);
    logoLabel->setGeometry(10, 0, logo.width(), logo.height());

    const QPixmap icon = Image("BrevintIcon.png");
    auto* iconLabel = new QLabel(column);
    iconLabel->setPixmap(icon);
    iconLabel->setGeometry(0, logo.height(), icon.width(), icon.height());

    const struct
    {
        QPushButton** button;
        const char* text;
        const char* image;
        int top; // before the icon heights above it
        void (CMainWindow::*slot)();
    } buttons[] = {
        {&m_backupButton, "Backup", "arrow_right_green48.png", 150, &CMainWindow::backupProject},
        {&m_restoreButton, "Restore", "arrow_left_green48.png", 165, &CMainWindow::restoreProject},
        {&m_backupAllButton, "Backup All", "backup48.png", 180, &CMainWindow::backupAllProject},
    };
    // Each button's top is its table value plus the heights of the icons above: with 48-pixel
    // icons that is 150, 165 + 48 = 213 and 180 + 96 = 276, each 38 pixels tall.
    int iconHeightsAbove = 0;
    for (const auto& b : buttons) {
        const QPixmap buttonIcon = Image(b.image);
        auto* button = new QPushButton(QIcon(buttonIcon), QString::fromLatin1(b.text), column);
        button->setGeometry(0, b.top + iconHeightsAbove, kButtonColumnWidth, buttonIcon.height() - 10);
        button->setIconSize(QSize(32, 32));
        connect(button, &QPushButton::clicked, this, b.slot);
        *b.button = button;
        iconHeightsAbove += buttonIcon.height();
    }
    return column;
}

void CMainWindow::createHostBrowser()
{
    QString folder = CSettings().GetLastFolder();
    // Only a null folder falls back to the home folder; an empty but non-null one is kept.
    if (folder.isNull())
        folder = QDir::homePath() + QLatin1Char('/');
    m_hostBrowser = new CHostListWidget(m_centralWidget, folder, QString::fromLatin1(kHostBrowserTitle), false);
    m_hostBrowser->setMinimumSize(320, 200);
    m_hostBrowser->setMaximumSize(820, 1000);
}

// The transfers come with the main window's operations.
void CMainWindow::backupProject() {}

void CMainWindow::restoreProject() {}

void CMainWindow::backupAllProject() {}

void CMainWindow::displayRoutingScreen()
{
    m_routingScreen->show();
    m_routingScreen->raise();
}

void CMainWindow::setSaveSize(bool save)
{
    // Not written to the settings here, unlike the three setters that follow setSplash.
    m_saveSize = save;
    m_preferenceWindow->setSaveSizeBox(save);
}

void CMainWindow::setSplash(bool splash)
{
    // Stored at quit by the application's saveSplashSetting, not here.
    m_splash = splash;
    m_preferenceWindow->setSplashBox(splash);
}

void CMainWindow::setSkipConf(bool skip)
{
    m_skipConfirmation = skip;
    CSettings().SetSkipConfirmation(skip);
    m_preferenceWindow->setSkipConfBox(skip);
}

void CMainWindow::setDirectQuit(bool direct)
{
    m_noQuitConfirmation = direct;
    CSettings().SetNoQuitConfirmation(direct);
    m_preferenceWindow->setDirectQuitBox(direct);
}

void CMainWindow::setAutoProgressClose(bool hide)
{
    m_hideProgress = hide;
    CSettings().SetHideProgress(hide);
    m_preferenceWindow->setAutoProgressCloseBox(hide);
}

void CMainWindow::timerUpdate()
{
    // Called on each user-interface timer tick; hidden windows are skipped.
    if (m_preferenceWindow->isVisible())
        m_preferenceWindow->updateSystemTime();
    if (m_firmwareWindow->isVisible())
        m_firmwareWindow->checkProgressCancelled();
}

void CMainWindow::openFirmwareFile(const QString& path)
{
    m_firmwareWindow->openFirmwareFile(path);
}

void CMainWindow::saveMtcPortSettings(CSettings& settings)
{
    // The enabled flag is kept under port index 0 only.
    constexpr int kOnlyPort = 0;
    const bool enabled = m_preferenceWindow->isMtcInEnabled();
    settings.SetMtcPortEnabled(enabled, kOnlyPort);
    // The port name and the registry's MTC input device are stored only while MTC input is on.
    if (enabled)
        settings.SetLastMtcPort(m_preferenceWindow->currentMtcPortName(), GetMixerRegistry().GetMtcInPort());
}

void CMainWindow::restoreMtcPort()
{
    constexpr int kOnlyPort = 0;
    CSettings settings;
    int device = 0;
    const QString name = settings.GetLastMtcPort(&device);
    const CMidiManager& midi = GetMidiManager();
    // The stored device is used only if its index exists and the device there still has the stored
    // name; otherwise MTC stays off and the registry is left unchanged.
    const bool known = device >= 0 && device < midi.GetInputDeviceCount() &&
                       QString::fromStdU16String(midi.GetInputDeviceName(device)) == name;
    bool enabled = false;
    if (known) {
        GetMixerRegistry().SetMtcInPort(device);
        m_preferenceWindow->selectMtcPort(device);
        enabled = settings.GetMtcPortEnabled(kOnlyPort);
    }
    // Always called, so the box is off whenever the stored port did not match.
    m_preferenceWindow->setMtcInEnabled(enabled);
}
