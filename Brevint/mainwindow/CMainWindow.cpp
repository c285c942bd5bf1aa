#include "Brevint/mainwindow/CMainWindow.h"

#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/browser/CArchiveTransfers.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/browser/CHostListItem.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMenu.h"
#include "Brevint/mainwindow/CMixerPopup.h"
#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "Brevint/mainwindow/CMixerInfoBox.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/routing/CRoutingScreen.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "Brevint/common/CWidgetPrompt.h"
#include "Brevint/mainwindow/MainWidget.h"
#include "Brevint/common/TextureBackground.h"
#include "core/CBlockingEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CDiagnosticsReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/CScreenShotReceiver.h"
#include "link/ConsoleParameters.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace
{
const QString kImages = QStringLiteral(":/Brevint/images/");

QPixmap Image(const char* name) { return QPixmap(kImages + QString::fromLatin1(name)); }

constexpr int kButtonColumnWidth = 130;
} // namespace

CMainWindow::CMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ownPrompt(std::make_unique<CWidgetPrompt>())
    , m_prompt(m_ownPrompt.get())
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

    // Its parent, so that window-modal blocks the main window.
    m_firmwareWindow = new CFirmwareWindow(this, Qt::Dialog);
    m_firmwareWindow->setWindowModality(Qt::WindowModal);
    m_firmwareWindow->setWindowTitle(QStringLiteral("BVT: Firmware Updater"));
    m_firmwareWindow->move(150, 150);
    m_firmwareWindow->updateFirmwareInfo();

    m_preferenceWindow = new CPreferenceWindow(this, Qt::Dialog);
    m_preferenceWindow->setWindowModality(Qt::WindowModal);
    m_preferenceWindow->setWindowTitle(QStringLiteral("BVT: Preferences"));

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
    m_screenShotReceiver.reset();
    m_diagnosticsReceiver.reset();
    m_eventQueue.reset();
}

void CMainWindow::setupUi()
{
    m_font = std::make_unique<QFont>(QStringLiteral("Arial"), 8, QFont::Bold);

    const QPixmap splash = Image("splash.png");
    m_splashLabel = new QLabel(this, Qt::SplashScreen);
    m_splashLabel->setPixmap(splash);
    m_splashLabel->resize(splash.size());
    if (const QList<QScreen*> screens = QGuiApplication::screens(); !screens.isEmpty()) {
        const QSize screen = screens.first()->geometry().size();
        m_splashLabel->move(screen.width() / 2 - splash.width() / 2, screen.height() / 2 - splash.height() / 2);
    }
    m_splashLabel->hide();

    setWindowTitle(QString::fromLatin1(kTitle));
    setMinimumSize(800, 580);
    setGeometry(0, 20, 800, 580);
    SetStripTextureBackground(*this);
    setWindowIcon(QIcon(Image("BrevintIcon.png")));
    createCentralWidgets();
}

void CMainWindow::createCentralWidgets()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    SetStripTextureBackground(*this);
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
    // The host list takes drops of card projects from this card list.
    m_hostBrowser->listView()->setCardList(m_cardList);
    m_hostBrowser->setPrompt(m_prompt);
    applyMinimumSize();
}

// 912 x 330, or more where the layout needs more (the button column's 330
// pixels under the menu bar and the margins): at its smallest the window
// still shows every button whole.
void CMainWindow::applyMinimumSize()
{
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
    if (folder.isNull())
        folder = QDir::homePath() + QLatin1Char('/');
    m_hostBrowser = new CHostListWidget(m_centralWidget, folder, QString::fromLatin1(kHostBrowserTitle), false);
    m_hostBrowser->setMinimumSize(320, 200);
    m_hostBrowser->setMaximumSize(820, 1000);
}


namespace
{
const QString kQuitQuestion = QStringLiteral("Do you want to quit Brevint?");
const QString kPngSuffix = QStringLiteral(".png");

// The stored point when some screen shows it; otherwise (a screen since
// removed, a desktop made smaller) the primary screen's available top-left,
// where a window opens by default.
QPoint OnScreenPosition(const QPoint& stored)
{
    if (QGuiApplication::screenAt(stored))
        return stored;
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().topLeft() : QPoint(0, 0);
}

CParm* Parm(int id)
{
    return GetParmRegistry().GetParm(id).Get();
}
} // namespace

int CMainWindow::confirmQuit()
{
    if (m_firmwareBusy && m_firmwareBusy())
        return 1;
    if (m_noQuitConfirmation)
        return 0;
    CPrompt::CMessage question;
    question.icon = CPrompt::EIcon::kInformation;
    question.title = QStringLiteral("Brevint");
    question.text = kQuitQuestion;
    question.buttons = {CPrompt::EButton::kYes, CPrompt::EButton::kNo};
    question.defaultButton = CPrompt::EButton::kNo;
    question.escapeButton = CPrompt::EButton::kNo;
    return m_prompt->Ask(question) == CPrompt::EButton::kYes ? 0 : 1;
}

void CMainWindow::setPrompt(CPrompt* prompt)
{
    m_prompt = prompt ? prompt : m_ownPrompt.get();
    m_hostBrowser->setPrompt(m_prompt);
}

// exit, not quit: quit would first ask every window to close, and the main
// window would save and ask a second time.
void CMainWindow::exitApplication()
{
    m_exiting = true;
    QCoreApplication::exit(0);
}

void CMainWindow::loadSettings()
{
    CSettings settings;
    setSaveSize(settings.GetSaveWindowSize());
    if (m_saveSize) {
        const QPoint position = OnScreenPosition(QPoint(settings.GetWindowPosX(), settings.GetWindowPosY()));
        const QSize size(settings.GetWindowWidth(), settings.GetWindowHeight());
        const QPoint timecodePosition =
            OnScreenPosition(QPoint(settings.GetTimecodePosX(), settings.GetTimecodePosY()));
        move(position);
        resize(size);
        m_timecodeWindow->move(timecodePosition);
        m_timecodeWindow->SetBigSize(QSize(settings.GetTimecodeBigWidth(), settings.GetTimecodeBigHeight()));
        m_timecodeWindow->SetDisplayMode(settings.GetTimecodeBigMode());
    }
    m_skipConfirmation = settings.GetSkipConfirmation();
    m_noQuitConfirmation = settings.GetNoQuitConfirmation();
    m_hideProgress = settings.GetHideProgress();
    m_preferenceWindow->setSkipConfBox(m_skipConfirmation);
    m_preferenceWindow->setDirectQuitBox(m_noQuitConfirmation);
    m_preferenceWindow->setAutoProgressCloseBox(m_hideProgress);
    Parm(kParmMeterDecayRate)->SetInt(CIndex(0), settings.GetDecayRate());
    Parm(kParmPeakHoldTime)->SetDouble(CIndex(0), settings.GetPeakHoldTime());
}

void CMainWindow::saveSettings()
{
    CSettings settings;
    settings.SetRestoreTimecode(m_timecodeWindow->isVisible());
    settings.SetSaveWindowSize(m_saveSize);
    if (m_saveSize) {
        settings.SetWindowGeometry(x(), y(), width(), height());
        for (const auto& [token, bridge] : m_meterBridges)
            settings.SaveMeterBridgeSettings(*bridge);
        settings.SetTimecodePos(m_timecodeWindow->x(), m_timecodeWindow->y());
        settings.SetTimecodeBigHeight(m_timecodeWindow->BigSize().height());
        settings.SetTimecodeBigWidth(m_timecodeWindow->BigSize().width());
        settings.SetTimecodeBigMode(m_timecodeWindow->IsBigMode());
    }
    settings.SetSkipConfirmation(m_skipConfirmation);
    settings.SetHideProgress(m_hideProgress);
    settings.SetNoQuitConfirmation(m_noQuitConfirmation);

    saveMtcPortSettings(settings);

    const CMixerRegistry& registry = GetMixerRegistry();
    // The preferences hand every choice of target to the timecode window.
    const tToken target = m_timecodeWindow->TargetMixer();
    settings.SetTransportTarget(registry.IndexOfToken(target) >= 0 ? registry.IdTagOf(target) : tIdTag{});

    settings.SetLastFolder(m_hostBrowser->currentDir());
    m_hostBrowser->browserMenu()->saveFavorites();
    settings.SetDecayRate(Parm(kParmMeterDecayRate)->GetInt(CIndex(0)));
    settings.SetPeakHoldTime(Parm(kParmPeakHoldTime)->GetDouble(CIndex(0)));
}

void CMainWindow::showAndRestore()
{
    show();
    CSettings settings;
    if (settings.GetRestoreTimecode())
        m_timecodeWindow->show();

    restoreMtcPort();
}

// Nothing calls this: the settings reach the parameters when they are loaded.
void CMainWindow::loadMeterSettings()
{
    CSettings settings;
    Parm(kParmMeterDecayRate)->SetInt(CIndex(0), settings.GetDecayRate());
    CParm* peakHold = Parm(kParmPeakHoldTime);
    peakHold->SetDouble(CIndex(0), settings.GetPeakHoldInfinite() ? peakHold->GetDoubleMax(CIndex(0))
                                                                   : settings.GetPeakHoldTime());
}

void CMainWindow::hideAllWindows()
{
    for (const auto& [token, bridge] : m_meterBridges)
        bridge->hide();
    m_timecodeWindow->hide();
    m_routingScreen->hide();
    m_firmwareWindow->hide();
    hide();
}

void CMainWindow::setCurrentMixer(tToken token)
{
    m_currentMixer = token;
    m_cardList->setMixerToken(token);
    // The status line names the console shown.
    m_mixerInfoBox->refreshConnectionStatus();
}

QString CMainWindow::hostFolder() const
{
    return m_hostBrowser->listView()->currentPath();
}

void CMainWindow::warnMidiDevicesChanged()
{
    if (!m_deviceChangeBox)
        m_deviceChangeBox = new QMessageBox(
            QMessageBox::NoIcon, QStringLiteral("WARNING"),
            QStringLiteral("One or more MIDI device is gone or added. \nPlease close application and launch again."),
            QMessageBox::Ok, this);
    if (!m_deviceChangeBox->isVisible())
        m_deviceChangeBox->show();
}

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
    if (mtcPort >= 0 && mtcPort < midi.GetInputDeviceCount() && registry.TokenOfInputDevice(mtcPort) == kNoToken)
        m_preferenceWindow->selectMtcPort(mtcPort);
    m_preferenceWindow->transportPopup()->RefillMixerList();
    m_preferenceWindow->fillMtcPortList();

    const tToken transportTarget = registry.FindByIdTag(CSettings().GetTransportTarget());
    m_preferenceWindow->setTransportTarget(transportTarget);
    m_timecodeWindow->SetTargetMixer(transportTarget);

    if (!m_menu) {
        m_menu = new CMenu(this);
        setMenuBar(m_menu);
        applyMinimumSize();
    }
    m_mixerInfoBox->refreshConnectionStatus();

    // The first console is the firmware window's and the updater's target;
    // the updater hands it to its transfer receiver when it has one.
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    m_firmwareWindow->setTargetMixer(tokens.empty() ? kNoToken : tokens.front());
}

// The focus rule of Rename, Delete and the memo entry.
CMainWindow::EFocus CMainWindow::focusedList() const
{
    const QWidget* focus = focusWidget();
    if (!focus)
        return EFocus::kNone;
    if (focus == m_cardList)
        return EFocus::kCardList;
    if (focus == m_hostBrowser->listView())
        return EFocus::kHostList;
    return EFocus::kNone;
}

void CMainWindow::renameRequested()
{
    switch (focusedList()) {
    case EFocus::kCardList: m_cardList->renameSelectedProject(); break;
    case EFocus::kHostList: m_hostBrowser->renameSelectedItem(); break;
    case EFocus::kNone: break;
    }
}

void CMainWindow::deleteRequested()
{
    switch (focusedList()) {
    case EFocus::kCardList: m_cardList->deleteSelectedProject(); break;
    case EFocus::kHostList: m_hostBrowser->deleteSelectedFiles(); break;
    case EFocus::kNone: break;
    }
}

void CMainWindow::EditSelectedProjectMemo()
{
    switch (focusedList()) {
    case EFocus::kCardList: m_cardList->fetchProjectMemo(); break;
    case EFocus::kHostList: m_hostBrowser->editSelectedMemo(); break;
    case EFocus::kNone: break;
    }
}

void CMainWindow::TransportTargetMixerSelected(tToken token)
{
    m_timecodeWindow->SetTargetMixer(token);
}

// Nothing calls this: the firmware updater reboots the console itself.
void CMainWindow::RebootMixerFromBootloader()
{
    GetFirmwareUpdater().RebootFromBootLoader();
}

void CMainWindow::closeWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        active->close();
}

void CMainWindow::displayAboutBox()
{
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
    connect(box, &QObject::destroyed, this, [this, box] {
        if (m_aboutBox == box)
            m_aboutBox = nullptr;
    });
    box->show();
}

void CMainWindow::showAndActivate(QWidget& window)
{
    if (QApplication::activeWindow() != &window)
        window.activateWindow();
}

void CMainWindow::displayMainWindow()
{
    activateWindow();
}

void CMainWindow::displayTimecodePanel()
{
    m_timecodeWindow->show();
    showAndActivate(*m_timecodeWindow);
}

void CMainWindow::displayMeterBridge(int token)
{
    const auto found = m_meterBridges.find(token);
    if (found == m_meterBridges.end())
        return;
    found->second->show();
    showAndActivate(*found->second);
}

void CMainWindow::displayRoutingScreen()
{
    m_routingScreen->show();
    m_routingScreen->raise();
    showAndActivate(*m_routingScreen);
}

void CMainWindow::displayFirmwarePanel()
{
    m_firmwareWindow->updateFirmwareInfo();
    m_firmwareWindow->move(pos() + QPoint(50, 50));
    m_firmwareWindow->show();
}

void CMainWindow::displayFirmwarePanelAndOpenPanel()
{
    displayFirmwarePanel();
    m_firmwareWindow->openFile();
}

QString CMainWindow::ScreenShotFileName(const QString& name)
{
    if (name.endsWith(kPngSuffix, Qt::CaseInsensitive))
        return name;
    return name + kPngSuffix;
}

void CMainWindow::takeScreenShot()
{
    const QString caption =
        tr("Screen shot: ") + QString::fromStdU16String(GetMixerRegistry().DisplayNameOf(m_currentMixer));
    const QString name = m_prompt->SaveFileName(caption, hostFolder(), QStringLiteral("PNG Files (*png)"));
    if (name.isEmpty())
        return;
    if (!m_screenShotReceiver) {
        m_screenShotReceiver = std::make_unique<CScreenShotReceiver>(m_progressWidget, kEventQueueId);
        m_screenShotReceiver->SetAutoHideSource([this] { return m_hideProgress; });
    }
    m_screenShotReceiver->SetTarget(m_currentMixer);
    m_screenShotReceiver->StartCapture(ScreenShotFileName(name));
}

void CMainWindow::displayPreferencePanel()
{
    m_preferenceWindow->setFixedSize(m_preferenceWindow->sizeHint());
    m_preferenceWindow->prepareToShow();
    m_preferenceWindow->move(pos() + QPoint(50, 50));
    m_preferenceWindow->show();
}

void CMainWindow::quitRequested()
{
    saveSettings();
    if (!confirmQuit())
        exitApplication();
}

void CMainWindow::doNothing() {}

// A backup starts only on a console with nothing else running: a job started
// over another would take its replies.
bool CMainWindow::isCurrentMixerIdle() const
{
    if (m_currentMixer == kNoToken)
        return false;
    const CProjectManagerData* data = GetProjectManager().DataForMixer(m_currentMixer);
    return data && data->State() == CProjectManagerData::kIdle && !data->IsBusy();
}

void CMainWindow::backupProjectNames(const QStringList& names)
{
    // No names would leave the console in its backup state with nothing to wait for.
    if (names.isEmpty() || !isCurrentMixerIdle())
        return;
    GetProjectManager().BackupProjects(m_currentMixer, names, hostFolder());
}

void CMainWindow::backupProject()
{
    QStringList names;
    for (const QTreeWidgetItem* row : m_cardList->selectedProjectItems())
        names << row->text(0);
    backupProjectNames(names);
}

void CMainWindow::restoreProject()
{
    CArchiveTransfers& transfers = m_hostBrowser->listView()->transfers();
    if (!transfers.IsMixerReady(m_currentMixer))
        return;
    // Each row's own path: the list's current path also follows pressed folder rows.
    QStringList paths;
    for (const CHostListItem* row : m_hostBrowser->listView()->selectedRows())
        if (const QString path = row->fullPath(); path.endsWith(QStringLiteral(".opi"), Qt::CaseInsensitive))
            paths.append(path);
    if (!paths.isEmpty())
        transfers.RestoreProjects(m_currentMixer, paths);
}

void CMainWindow::backupAllProject()
{
    // Every row but the first, the root row that names the card.
    QStringList names;
    const QList<QTreeWidgetItem*> rows = m_cardList->selectedProjectItems(true);
    for (qsizetype i = 1; i < rows.size(); ++i)
        names << rows[i]->text(0);
    backupProjectNames(names);
}

void CMainWindow::customEvent(QEvent* event)
{
    const auto* project = dynamic_cast<const CProjectEvent*>(event);
    if (!project)
        return;
    switch (project->GetKind()) {
    case CProjectEvent::kArchiveListChanged: m_hostBrowser->refresh(); break;
    case CProjectEvent::kMtcInput: m_timecodeWindow->SetMtcInputEnabled(project->GetValue() != 0); break;
    default: break;
    }
}

void CMainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5)
        m_hostBrowser->refresh();
    QMainWindow::keyPressEvent(event);
}

void CMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    saveSettings();
    if (confirmQuit()) {
        event->ignore();
        return;
    }
    event->accept();
    // A shown bridge or timecode window has no parent: the last window is
    // not closing, so this close ends the program itself.
    exitApplication();
}

void CMainWindow::setSaveSize(bool save)
{
    m_saveSize = save;
    m_preferenceWindow->setSaveSizeBox(save);
}

void CMainWindow::setSplash(bool splash)
{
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
    constexpr int kOnlyPort = 0;
    const bool enabled = m_preferenceWindow->isMtcInEnabled();
    settings.SetMtcPortEnabled(enabled, kOnlyPort);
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
    const bool known = device >= 0 && device < midi.GetInputDeviceCount() &&
                       QString::fromStdU16String(midi.GetInputDeviceName(device)) == name;
    bool enabled = false;
    if (known) {
        GetMixerRegistry().SetMtcInPort(device);
        m_preferenceWindow->selectMtcPort(device);
        enabled = settings.GetMtcPortEnabled(kOnlyPort);
    }
    m_preferenceWindow->setMtcInEnabled(enabled);
}
