// The main window's construction and layout: its widgets, the button
// column, and the console windows it owns.

#include "Brevint/mainwindow/CMainWindow.h"

#include "Brevint/app/CSettings.h"
#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/common/CWidgetPrompt.h"
#include "Brevint/common/TextureBackground.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/mainwindow/CMenu.h"
#include "Brevint/mainwindow/CMixerInfoBox.h"
#include "Brevint/mainwindow/CMixerPopup.h"
#include "Brevint/mainwindow/MainWidget.h"
#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/routing/CRoutingScreen.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "core/CBlockingEventQueue.h"
#include "link/CDiagnosticsReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CScreenShotReceiver.h"
#include "link/ConsoleParameters.h"
#include "projects/CProjectManager.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace
{
// Every image comes from this resource folder; a name that is not in it gives a null pixmap, so
// the label or button is shown without a picture.
const QString kImages = QStringLiteral(":/Brevint/images/");

QPixmap Image(const char* name) { return QPixmap(kImages + QString::fromLatin1(name)); }

// This is the fixed width of the middle column and of each transfer button in it.
constexpr int kButtonColumnWidth = 130;
} // namespace

// The window owns its CWidgetPrompt, and m_prompt is the plain pointer to it that
// createCentralWidgets later hands to the host browser.
CMainWindow::CMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ownPrompt(std::make_unique<CWidgetPrompt>())
    , m_prompt(m_ownPrompt.get())
{
    // This registers this window as the program's main widget; the destructor clears it only if it
    // still points here.
    SetMainWidget(this);
    // First of all, so that every receiver and widget built later finds them.
    RegisterConsoleParameters();
    // The "Event Queue Thread" runs from here on and ticks every 100 ms.
    m_eventQueue = std::make_unique<CBlockingEventQueue>(kEventQueueId);
    m_eventQueue->SetTimerRate(kTicksPerSecond);
    // Answers the consoles' date-and-time requests and diagnostics messages.
    m_diagnosticsReceiver = std::make_unique<CDiagnosticsReceiver>(kEventQueueId);
    // The central widgets are built before the progress widgets and the child windows, and they
    // rely on m_prompt already being set from the initializer list.
    setupUi();
    // This is the general progress display, and jobProgressWidget falls back to it for any job
    // kind without a display of its own.
    m_progressWidget = new CProgressWidget(this, false);
    // Backup, restore and delete each get their own progress display, keyed by job kind in
    // m_jobProgressWidgets.
    for (const CProjectHost::EJobWindow job :
         {CProjectHost::EJobWindow::kBackup, CProjectHost::EJobWindow::kRestore, CProjectHost::EJobWindow::kDelete})
        m_jobProgressWidgets[job] = new CProgressWidget(this, false);

    // Its parent, so that window-modal blocks the main window.
    m_firmwareWindow = new CFirmwareWindow(this, Qt::Dialog);
    m_firmwareWindow->setWindowModality(Qt::WindowModal);
    m_firmwareWindow->setWindowTitle(QStringLiteral("BVT: Firmware Updater"));
    m_firmwareWindow->move(150, 150);
    // The labels are filled before any console target is set; createMixerWindows sets the target
    // later.
    m_firmwareWindow->updateFirmwareInfo();

    // Like the firmware window, it has this window as its parent and is window-modal, so while it
    // is shown it blocks only the main window.
    m_preferenceWindow = new CPreferenceWindow(this, Qt::Dialog);
    m_preferenceWindow->setWindowModality(Qt::WindowModal);
    m_preferenceWindow->setWindowTitle(QStringLiteral("BVT: Preferences"));

    // The timecode and routing windows have no parent, so they are separate top-level windows that
    // the destructor has to delete itself.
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
    // First: what the jobs post from here on is dropped instead of reaching
    // a window half taken down.
    if (MainWidget() == this)
        SetMainWidget(nullptr);
    // Every window is hidden first and only then deleted.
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
    // The two receivers were built with the event queue's id, and they are released before the
    // queue itself.
    m_screenShotReceiver.reset();
    m_diagnosticsReceiver.reset();
    m_eventQueue.reset();
}

// A job kind without its own entry gets the general progress widget.
CProgressWidget* CMainWindow::jobProgressWidget(CProjectHost::EJobWindow window) const
{
    const auto own = m_jobProgressWidgets.find(window);
    return own != m_jobProgressWidgets.end() ? own->second : m_progressWidget;
}

void CMainWindow::setupUi()
{
    // This bold 8-point font is applied to the mixer information box.
    m_font = std::make_unique<QFont>(QStringLiteral("Arial"), 8, QFont::Bold);

    const QPixmap splash = Image("splash.png");
    // The splash is a separate splash-screen window centred on the first screen; with a 1920x1080
    // screen and a 600x400 image it lands at (660, 340). It stays hidden here, and with no screens
    // it keeps its default position.
    m_splashLabel = new QLabel(this, Qt::SplashScreen);
    m_splashLabel->setPixmap(splash);
    m_splashLabel->resize(splash.size());
    if (const QList<QScreen*> screens = QGuiApplication::screens(); !screens.isEmpty()) {
        const QSize screen = screens.first()->geometry().size();
        m_splashLabel->move(screen.width() / 2 - splash.width() / 2, screen.height() / 2 - splash.height() / 2);
    }
    m_splashLabel->hide();

    setWindowTitle(QString::fromLatin1(kTitle));
    // This minimum is only a starting value, because applyMinimumSize replaces it once the layouts
    // are filled.
    setMinimumSize(800, 580);
    setGeometry(0, 20, 800, 580);
    SetStripTextureBackground(*this);
    setWindowIcon(QIcon(Image("BrevintIcon.png")));
    createCentralWidgets();
}

void CMainWindow::createCentralWidgets()
{
    // The window is moved to the top-left of the primary screen's available area, which overrides
    // the position just set in setupUi.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    SetStripTextureBackground(*this);
    setMaximumSize(1200, 1000);

    // There are three columns in one row: the info box above the card list on the left, the button
    // column in the middle and the host browser on the right.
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

    // It is created before the card list so that it sits at the top of the left column.
    createMixerInfoBox();
    m_cardList = new CCFListView(m_centralWidget, this);
    m_cardList->setMinimumSize(270, 100);
    m_cardList->setMaximumSize(320, 1100);
    m_leftColumn->addWidget(m_cardList);

    m_middleColumn->addWidget(createButtonColumn());
    createHostBrowser();
    m_rightColumn->addWidget(m_hostBrowser);
    // The host list takes drops of card projects from this card list.
    m_hostBrowser->listView()->setCardList(m_cardList);
    m_hostBrowser->setPrompt(m_prompt);
    // This has to run after every widget is in the layouts; createMixerWindows runs it again once
    // the menu bar exists.
    applyMinimumSize();
}

// 912 x 330, or more where the layout needs more (the button column's 330
// pixels under the menu bar and the margins): at its smallest the window
// still shows every button whole.
void CMainWindow::applyMinimumSize()
{
    // expandedTo takes the larger value in each dimension, so a layout minimum of 930x300 gives
    // 930x330.
    setMinimumSize(QSize(912, 330).expandedTo(layout()->totalMinimumSize()));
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
    // The width is fixed, and the height can range from 330 to 1000 pixels.
    auto* column = new QWidget(m_centralWidget);
    column->setFixedWidth(kButtonColumnWidth);
    column->setMinimumSize(kButtonColumnWidth, 330);
    column->setMaximumSize(kButtonColumnWidth, 1000);

    const QPixmap logo = Image("orvant_logo.png");
    auto* logoLabel = new QLabel(column);
    logoLabel->setPixmap(logo);
    // The logo sits at the top, indented by 10 pixels, and the icon sits directly under it at the
    // logo's height.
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
    // Each button's y is its top plus the icon heights of the buttons before it, and its height is
    // its own icon's height minus 10. With 48-pixel icons the tops come out as 150, 213 and 276,
    // each 38 pixels high.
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
    // Only a null string falls back to the home folder with a trailing slash; an empty string that
    // is not null is kept as it is.
    QString folder = CSettings().GetLastFolder();
    if (folder.isNull())
        folder = QDir::homePath() + QLatin1Char('/');
    m_hostBrowser = new CHostListWidget(m_centralWidget, folder, QString::fromLatin1(kHostBrowserTitle), false);
    m_hostBrowser->setMinimumSize(320, 200);
    m_hostBrowser->setMaximumSize(820, 1000);
}

// This may run more than once. It only adds bridges for tokens that do not have one yet, so
// bridges are never duplicated, and existing ones are never removed here.
void CMainWindow::createMixerWindows()
{
    CMixerRegistry& registry = GetMixerRegistry();
    for (const tToken token : registry.GetMixerTokens()) {
        if (m_meterBridges.count(token))
            continue;
        auto* bridge = new CMeterBridgeWindow(nullptr, token, Qt::Window);
        bridge->setWindowTitle(QString::fromStdU16String(registry.DisplayNameOf(token)));
        bridge->hide();
        m_meterBridges[token] = bridge;
        // May show it, as it was when the program last ended.
        CSettings().LoadMeterBridgeSettings(*bridge);
    }

    CMidiManager& midi = GetMidiManager();
    const int mtcPort = registry.GetMtcInPort();
    // A port is selected only if it is non-negative, lies within the input device count and is not
    // the input of a known console.
    if (mtcPort >= 0 && mtcPort < midi.GetInputDeviceCount() && registry.TokenOfInputDevice(mtcPort) == kNoToken)
        m_preferenceWindow->selectMtcPort(mtcPort);
    m_preferenceWindow->transportPopup()->RefillMixerList();
    m_preferenceWindow->fillMtcPortList();

    // The saved id tag is resolved to a token, and that same token becomes the transport target in
    // both the preferences and the timecode window.
    const tToken transportTarget = registry.FindByIdTag(CSettings().GetTransportTarget());
    m_preferenceWindow->setTransportTarget(transportTarget);
    m_timecodeWindow->SetTargetMixer(transportTarget);

    // The menu is built only on the first call. Adding a menu bar raises the layout's minimum, so
    // the minimum size is computed again.
    if (!m_menu) {
        m_menu = new CMenu(this);
        setMenuBar(m_menu);
        applyMinimumSize();
    }
    m_mixerInfoBox->refreshConnectionStatus();

    // The first console is the firmware window's and the updater's target;
    // the updater hands it to its transfer receiver when it has one.
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    // With no consoles registered, the target becomes kNoToken.
    m_firmwareWindow->setTargetMixer(tokens.empty() ? kNoToken : tokens.front());
}

void CMainWindow::displayAboutBox()
{
    // The box deletes itself on close and does not block other windows.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About BVT"));
    box->setIcon(QMessageBox::NoIcon);
    box->setIconPixmap(Image("BrevintIcon.png"));
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setWindowModality(Qt::NonModal);
    box->setText(QStringLiteral("ORVANT Deskhand, the companion of the VR-2200 and VR-4400 consoles.\n"
                                "Copyright ORVANT. All rights reserved.\n\n") +
                 QStringLiteral("Version: ") + QLatin1String(kVersionText) + QStringLiteral("\nBuild: ") +
                 QLatin1String(kBuildText));
    m_aboutBox = box;
    // m_aboutBox is cleared only if it still names this box, so a newer box opened in the meantime
    // stays tracked.
    connect(box, &QObject::destroyed, this, [this, box] {
        if (m_aboutBox == box)
            m_aboutBox = nullptr;
    });
    box->show();
}
